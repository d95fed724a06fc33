#pragma once
// What the money suites of the Account tab share: finding open sheets in both presentations,
// their texts and buttons, file modes and the text of a PDF file.
#include <sys/stat.h>

#include <QFile>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QTest>

#include <QHBoxLayout>
#include <memory>

#include "account_test_support.h"
#include "business_test_support.h"
#include "modules/business/pages/business_account/business_account_page.h"
#include "shared/widgets/desktop_sheet_stack.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_side.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_swipe_action.h"
#include "shared/widgets/quillon_text_line.h"

namespace tellumo::test {

using namespace tellumo::app;

// The sheet and control helpers are the Account tab's own.
using account::lineText;
using account::openSheetContents;
using account::openSheetWith;
using account::press;

inline mode_t modeOf(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// The text of the only page of a PDF file, as a viewer reads it.
inline QString pdfText(const QString& path) {
  QPdfDocument document;
  if (document.load(path) != QPdfDocument::Error::None || document.pageCount() != 1) return {};
  return document.getAllText(0).text();
}

inline void swipeAction(QWidget* root, const QString& name) {
  auto* row = root ? root->findChild<QuillonSwipeAction*>(name) : nullptr;
  QVERIFY2(row, qPrintable(name));
  QVERIFY(row->options().trailing && row->options().trailing->onTrigger);
  row->options().trailing->onTrigger();
}

// The Account tab in a new window, with the sheet panel beside it when `withPanel`, once its
// profile, group and money loads have ended.
inline BusinessAccountPage* openMoneyAccount(std::unique_ptr<BusinessWindow>& window,
                                             bool withPanel = false) {
  window = std::make_unique<BusinessWindow>();
  auto* frame = new QWidget();
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(0, 0, 0, 0);
  auto* page = new BusinessAccountPage();
  row->addWidget(page, 1);
  if (withPanel) row->addWidget(QuillonBottomSheet::buildDesktopPanelHost(false, 480));
  window->host(frame);
  [&] {
    if (withPanel) QTRY_VERIFY(TellumoDesktopSheetStackController::instance().isPanelAttached());
    QTRY_COMPARE_WITH_TIMEOUT(page->profileLoadsFinished(), 1, 20000);
    // Past the client's 60 s request time-out: on a loaded machine one of the three loads has
    // been seen to wait that long for an answer, and it still has to finish.
    QTRY_COMPARE_WITH_TIMEOUT(page->moneyLoadsFinished(), 3, 75000);
    QTRY_COMPARE_WITH_TIMEOUT(page->groupLoadsFinished(), 1, 20000);
  }();
  return page;
}

// Taps the Settings section's "Payment Settings" row; the sheet once it stands, else null.
inline QWidget* openPaymentSheet(BusinessAccountPage* page) {
  auto* row = page->findChild<QuillonListTile*>(QStringLiteral("payment_settings_row"));
  if (!row || !row->isTappable()) return nullptr;
  QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
  QWidget* sheet = nullptr;
  [&] { QTRY_VERIFY_WITH_TIMEOUT((sheet = openSheetWith("payment_settings_sheet")), 20000); }();
  return sheet;
}

}  // namespace tellumo::test
