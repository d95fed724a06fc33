// Sheets and banners lie over the root view, outside its tree: they still take its colours, font
// family and text scale, when they open and whenever the root view's theme changes.
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include "support/test_main.h"

#include "shared/services/preference_store.h"
#include "shared/theme/theme_context.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_maximized.h"
#include "shared/widgets/quillon_bottom_sheet_side.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/top_notification.h"
#include "shared/widgets/top_notification_widget.h"
#include "sheet_test_support.h"

using namespace tellumo::app;
using tellumo::test::TestWindow;

namespace {

QPalette rootThemePalette(bool dark) {
  QPalette palette;
  const QColor ground = dark ? QColor(Qt::black) : QColor(Qt::white);
  const QColor ink = dark ? QColor(Qt::white) : QColor(Qt::black);
  for (auto role : {QPalette::Window, QPalette::Base}) palette.setColor(role, ground);
  for (auto role : {QPalette::WindowText, QPalette::Text}) palette.setColor(role, ink);
  return palette;
}

QFont rootThemeFont(double scale) {
  QFont font = QApplication::font();
  // Any family the window does not use; it need not be installed to be inherited.
  font.setFamily(QStringLiteral("Poppins"));
  font.setPointSizeF(QApplication::font().pointSizeF() * scale);
  return font;
}

// A sheet's content as the screens build it: a label whose size is set when it is built, and a
// kit button.
class ThemedSheetContent final : public QWidget {
 public:
  ThemedSheetContent() {
    auto* layout = new QVBoxLayout(this);
    label = new QLabel(QStringLiteral("Delivery window"), this);
    QuillonTextStyle{14, 600, std::nullopt, QColor()}.applyTo(label);
    button = new QuillonButton({.label = QStringLiteral("Choose")}, this);
    layout->addWidget(label);
    layout->addWidget(button);
  }
  QLabel* label = nullptr;
  QuillonButton* button = nullptr;
};

}  // namespace

class TestSheetRootTheme : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void sheetTakesTheRootTheme();
  void bannerTakesTheRootTheme();
  void withoutARootTheWindowDecides();

 private:
  std::unique_ptr<QTemporaryDir> _prefs;
  std::unique_ptr<TestWindow> _window;
};

void TestSheetRootTheme::init() {
  // A light window whose page is the root view; no sheet or banner left from before.
  SideSheetRoute::setAnimationScaleForTesting(0);
  TopNotification::resetForTesting();
  _prefs = std::make_unique<QTemporaryDir>();
  PreferenceStore::setDirectoryForTesting(_prefs->path());
  SheetMaximizedState::resetForTesting();
  _window = std::make_unique<TestWindow>(false);
  _window->show();
  QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
}

void TestSheetRootTheme::cleanup() {
  TopNotification::resetForTesting();
  _window.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  PreferenceStore::setDirectoryForTesting(QString());
}

void TestSheetRootTheme::sheetTakesTheRootTheme() {
  QWidget* root = _window->page;
  ThemeContext::applyRootTheme(root, rootThemePalette(true), rootThemeFont(1.3), 1.3);
  auto* content = new ThemedSheetContent();
  (void)QuillonBottomSheet::show(content, root);
  QTRY_VERIFY(content->isVisible());
  // Not a child of the root view, yet themed by it.
  QVERIFY(!root->isAncestorOf(content));
  QVERIFY(ThemeContext::isDark(content));
  QCOMPARE(ThemeContext::textScaleOf(content), 1.3);
  QCOMPARE(content->label->font().family(), root->font().family());
  QCOMPARE(content->label->font().pixelSize(), 18);  // 14 × 1.3
  QCOMPARE(content->label->font().weight(), QFont::DemiBold);
  QCOMPARE(content->button->labelFont().family(), root->font().family());
  QCOMPARE(content->button->labelFont().pixelSize(), 20);  // 15 × 1.3
  QCOMPARE(QuillonTheme::textColor(content->button), QColor(Qt::white));

  // The setting changes while the sheet is open: the sheet follows with the page.
  ThemeContext::applyRootTheme(root, rootThemePalette(false), rootThemeFont(1.0), 1.0);
  QVERIFY(!ThemeContext::isDark(content));
  QCOMPARE(content->label->font().pixelSize(), 14);
  QCOMPARE(content->label->font().weight(), QFont::DemiBold);
  QCOMPARE(content->button->labelFont().pixelSize(), 15);
}

void TestSheetRootTheme::bannerTakesTheRootTheme() {
  QWidget* root = _window->page;
  ThemeContext::applyRootTheme(root, rootThemePalette(true), rootThemeFont(1.3), 1.3);
  TopNotification::error(root, QStringLiteral("Connection error"));
  TopNotificationWidget* banner = TopNotification::currentBanner();
  QVERIFY(banner);
  QVERIFY(!root->isAncestorOf(banner));
  QCOMPARE(ThemeContext::textScaleOf(banner), 1.3);
  QCOMPARE(banner->font().family(), root->font().family());

  // A banner raised from inside a sheet finds the root view through the sheet.
  TopNotification::resetForTesting();
  auto* content = new ThemedSheetContent();
  (void)QuillonBottomSheet::show(content, root);
  QTRY_VERIFY(content->isVisible());
  TopNotification::info(content->label, QStringLiteral("Saved"));
  QVERIFY(TopNotification::currentBanner());
  QCOMPARE(ThemeContext::textScaleOf(TopNotification::currentBanner()), 1.3);
}

void TestSheetRootTheme::withoutARootTheWindowDecides() {
  // A page that is no root view: the sheet keeps what the window gives it, as before.
  auto* content = new ThemedSheetContent();
  (void)QuillonBottomSheet::show(content, _window->page);
  QTRY_VERIFY(content->isVisible());
  QVERIFY(!ThemeContext::isDark(content));
  QCOMPARE(ThemeContext::textScaleOf(content), 1.0);
  QCOMPARE(content->label->font().pixelSize(), 14);
  QCOMPARE(ThemeContext::rootOf(content), nullptr);
}

TELLUMO_TEST_MAIN(TestSheetRootTheme)
#include "test_sheet_root_theme.moc"
