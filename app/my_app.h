#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "shared/l10n/locale.h"
#include "shared/services/app_localizations_scope.h"
#include "shared/services/app_settings.h"
#include "shared/navigation/navigator.h"
#include "shared/theme/theme_context.h"
#include "start_screen.h"

namespace tellumo::app {

class DesktopScrollBehavior;

// The root view: a start screen while the settings load, then the themed application with the
// first screen and the named routes, re-themed after every settings change.
class MyApp final : public QWidget {
  Q_OBJECT

 public:
  // `settings`: the process-wide instance when null.
  explicit MyApp(AppSettings* settings = nullptr, QWidget* parent = nullptr);
  ~MyApp() override;

  // The settings handed to every view below a root (the process-wide ones outside a root).
  [[nodiscard]] static AppSettings& settingsOf(const QWidget* widget);
  // The file of an asset key such as "assets/images/tellumo_logo_light.png".
  [[nodiscard]] static QString assetPath(const QString& key);
  static void setAssetsDirectoryForTesting(const QString& directory);

  // The language the application shows: the wanted one when offered, else the first offered
  // locale of its language, else the first offered locale.
  [[nodiscard]] static Locale resolveLocale(const Locale& wanted);

  [[nodiscard]] bool isLoading() const { return _loading; }
  [[nodiscard]] AppSettings* settings() const { return _settings; }
  [[nodiscard]] QWidget* firstScreen() const { return _firstScreen; }
  [[nodiscard]] Navigator* navigator() const { return _navigator; }
  [[nodiscard]] StartScreen* startScreen() const { return _startScreen; }
  [[nodiscard]] QString title() const { return _title; }
  [[nodiscard]] Brightness brightness() const { return _brightness; }
  [[nodiscard]] double textScale() const { return _textScale; }
  [[nodiscard]] const Locale& locale() const { return _locale; }

  // The page of a named route, or null for a name outside the table.
  [[nodiscard]] QWidget* buildRoute(const RouteSettings& route) const;

 signals:
  // The loading state ended and the first screen shows.
  void loaded();
  // Themes, text scale and locale were applied again.
  void rebuilt();

 protected:
  bool event(QEvent* event) override;

 private:
  void _placeScope();
  QCoro::Task<void> _loadUserData();
  void _precacheLogos();
  [[nodiscard]] QWidget* _getInitialRoute() const;
  void _onSettingsChanged();
  void _finishLoading();
  void _applySettings();

  QPointer<AppSettings> _settings;
  bool _loading = true;
  QPointer<QWidget> _firstScreen;
  QPointer<StartScreen> _startScreen;
  QPointer<Navigator> _navigator;
  QPointer<LocalizationScope> _scope;
  DesktopScrollBehavior* _scrollBehavior = nullptr;
  QString _title;
  Brightness _brightness = Brightness::Light;
  double _textScale = 1.0;
  Locale _locale{QStringLiteral("en"), QStringLiteral("US")};
  bool _applying = false;
  bool _brightnessSent = false;
};

}  // namespace tellumo::app
