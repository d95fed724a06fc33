#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "shared/services/app_localizations.h"

class QWidget;

namespace tellumo::app {

// Provides an AppLocalizations to a widget and everything inside it. The scope is a child
// object of its host widget and dies with it; AppLocalizations::of() finds the nearest one
// by walking up the parent widgets, so views never pass the object around by hand.
class LocalizationScope final : public QObject {
  Q_OBJECT

 public:
  LocalizationScope(QWidget* host, AppLocalizations localizations);

  [[nodiscard]] const AppLocalizations& localizations() const { return _localizations; }
  // Replaces the object in place, so pointers from of() stay valid, and tells the views.
  void setLocalizations(AppLocalizations localizations);

  // The scope attached to `widget` or to the nearest of its ancestors, or null.
  [[nodiscard]] static LocalizationScope* nearest(const QWidget* widget);
  // Keeps `owner` on the nearest scope: when that scope is another than `current`, `current`
  // moves to it and `onChange` runs now and on every change of its texts. Views call it when
  // their parent changes and when shown: built before they had a place in the tree, they may
  // show another language's texts.
  static void follow(QWidget* owner, QPointer<LocalizationScope>& current,
                     std::function<void()> onChange);

 signals:
  // The locale changed: views below the host rebuild their texts.
  void localizationsChanged();

 private:
  AppLocalizations _localizations;
};

}  // namespace tellumo::app
