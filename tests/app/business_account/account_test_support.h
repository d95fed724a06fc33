#pragma once
// Finding and working the Account tab's controls by object name.
#include <QDir>
#include <QString>
#include <QTest>
#include <QWidget>

#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/desktop_sheet_stack.h"
#include "shared/widgets/quillon_bottom_sheet_side.h"

namespace tellumo::test::account {

// Every sheet open now, side sheets and panel tabs alike.
inline QList<QWidget*> openSheetContents() {
  QList<QWidget*> all;
  for (app::SideSheetRoute* route : app::SideSheetRoute::openSheets()) all << route;
  for (const auto& entry : app::TellumoDesktopSheetStackController::instance().entries()) {
    if (entry->content) all << entry->content.data();
  }
  return all;
}

// The named control, or the named sheet itself, in whichever sheet is open; null when none holds it.
inline QWidget* openSheetWith(const char* name) {
  for (QWidget* sheet : openSheetContents()) {
    if (sheet->objectName() == QLatin1String(name)) return sheet;
    if (auto* found = sheet->findChild<QWidget*>(QString::fromLatin1(name))) return found;
  }
  return nullptr;
}

// Where a picture of the tab for a person to look at goes: the build folder's screenshots.
inline QString shotPath(const char* folder, const QString& name) {
  const QString dir = qEnvironmentVariable("TELLUMO_BUILD_DIR", QDir::tempPath()) +
                      QStringLiteral("/screenshots/") + QString::fromLatin1(folder);
  QDir().mkpath(dir);
  return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

inline void press(QWidget* root, const char* name) {
  auto* button = root ? root->findChild<app::QuillonButton*>(QString::fromLatin1(name)) : nullptr;
  QVERIFY2(button, name);
  QVERIFY2(button->options().onPressed, name);
  button->options().onPressed();
}

// A card or a tap area, whichever carries the name.
inline void tap(QWidget* root, const QString& name) {
  QWidget* host = root ? root->findChild<QWidget*>(name) : nullptr;
  if (auto* card = qobject_cast<app::QuillonCard*>(host)) {
    card->options().onTap();
    return;
  }
  auto* tapper = qobject_cast<app::QuillonTap*>(host);
  QVERIFY2(tapper, qPrintable(name));
  tapper->options().onTap();
}

inline QString lineText(const QWidget* root, const char* name) {
  auto* line = root ? root->findChild<app::QuillonTextLine*>(QString::fromLatin1(name)) : nullptr;
  return line ? line->text() : QString();
}

}  // namespace tellumo::test::account
