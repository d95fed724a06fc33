#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QScrollArea;

namespace tellumo::app {

class AppLocalizations;

// The app-settings sheet of both account pages. Both show appearance, navigation, localization,
// units and the legal links; the driver's also the sections its page builds (driver switches,
// waiting terms, permissions, navigation data). What the sides store and how their option
// sheets close differs:
// - the seller's Text Size is `selected_text_size`, its currency list is longer, its date
//   format can go back to "System", its section headers carry icons, and every use of an option
//   sheet closes this sheet as well;
// - the driver's sheet follows every settings change while it is open.
class AppSettingsSheet final : public QWidget {
  Q_OBJECT

 public:
  enum class Side { driver, seller };

  // What only the opening page knows. Sections left empty are not shown.
  struct Hooks {
    std::function<QWidget*(bool light)> driverSection;
    std::function<QWidget*(bool light)> waitingSection;
    std::function<QWidget*(bool light)> permissionsSection;
    std::function<QWidget*(bool light)> dataSection;
    // The Motion Dock switch.
    std::function<bool()> motionDock;
    std::function<void(bool)> setMotionDock;
    // Opens a legal or help page.
    std::function<void(const QString& url)> openLink;
  };

  AppSettingsSheet(QWidget* page, Side side, Hooks hooks);

  [[nodiscard]] Side side() const { return _side; }
  [[nodiscard]] QSize sizeHint() const override;
  // Builds the content again from the settings and the page.
  void build();

 private:
  [[nodiscard]] const AppLocalizations& t() const;
  QWidget* section(const QString& title, int icon, const QList<QWidget*>& rows, bool light,
                   const QString& name);
  QWidget* appearance(bool light);
  QWidget* navigation(bool light);
  QWidget* localization(bool light);
  QWidget* units(bool light);
  QWidget* legal(bool light);
  // The sheet to close with an option sheet: this one on the seller's side, none on the driver's.
  [[nodiscard]] QPointer<QWidget> closedWithOptions();

  QPointer<QWidget> _page;
  Side _side;
  Hooks _hooks;
  QScrollArea* _scroll;
};

}  // namespace tellumo::app
