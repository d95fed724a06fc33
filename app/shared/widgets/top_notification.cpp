#include "shared/widgets/top_notification.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "shared/services/app_localizations.h"
#include "shared/theme/theme_context.h"
#include "shared/widgets/top_notification_widget.h"

namespace tellumo::app {

namespace {

constexpr int kRetryMs = 50;

// One banner for the whole application. `serial` names the current banner, so that late
// timers, exits and destructions of a banner that was replaced leave the new one alone.
struct BannerState {
  QPointer<TopNotificationWidget> current;
  bool visible = false;
  bool hiding = false;
  bool canDismiss = false;  // the banner is on screen and can run its exit
  quint64 serial = 0;
  QString latestMessage;  // the newest banner shown since the last reset, kept after it leaves
};

BannerState& bannerState() {
  static BannerState s;
  return s;
}

double gTimeScale = 1.0;

int scaled(std::chrono::milliseconds ms) {
  return static_cast<int>(static_cast<double>(ms.count()) * gTimeScale);
}

QWidget* overlayOf(QWidget* context) {
  for (QWidget* w = context; w; w = w->parentWidget()) {
    if (w->property(TopNotification::kOverlayHostProperty).toBool()) return w;
  }
  return context ? context->window() : nullptr;
}

QString defaultTitle(const QWidget* context, NotificationType type) {
  const AppLocalizations* l10n = AppLocalizations::of(context);
  switch (type) {
    case NotificationType::success:
      return l10n ? l10n->success() : QStringLiteral("Success");
    case NotificationType::error:
      return l10n ? l10n->errorTitle() : QStringLiteral("Error");
    case NotificationType::warning:
      return l10n ? l10n->warningTitle() : QStringLiteral("Warning");
    case NotificationType::info:
      break;
  }
  return QStringLiteral("Information");
}

void toIdle() {
  auto& s = bannerState();
  s.current = nullptr;
  s.visible = false;
  s.hiding = false;
  s.canDismiss = false;
}

void removeCurrent() {
  auto& s = bannerState();
  if (auto banner = s.current) {
    banner->hide();
    banner->deleteLater();
  }
  toIdle();
}

void forceRemove() { removeCurrent(); }

void onDismissComplete(quint64 serial) {
  if (bannerState().serial != serial) return;
  removeCurrent();
}

}  // namespace

void TopNotification::show(QWidget* context, const QString& message, NotificationType type,
                           std::chrono::milliseconds duration, std::optional<QString> title) {
  auto& s = bannerState();
  if (s.hiding) {
    // An exit started by hide() is running (400 ms); the new banner follows it.
    s.latestMessage = message;
    QPointer<QWidget> guard(context);
    QTimer::singleShot(scaled(std::chrono::milliseconds(kRetryMs)), QCoreApplication::instance(),
                       [guard, message, type, duration, title] {
                         if (guard) show(guard, message, type, duration, title);
                       });
    return;
  }
  if (s.visible && s.current) forceRemove();

  QWidget* overlay = overlayOf(context);
  if (!overlay) return;
  const QString shownTitle = title.value_or(defaultTitle(context, type));
  auto* banner = new TopNotificationWidget(message, type, shownTitle, overlay);
  // Banners lie over the root view: they take its font and text scale like the page below.
  ThemeContext::adoptRootTheme(banner, context);
  const quint64 serial = ++s.serial;
  s.latestMessage = message;
  s.current = banner;
  s.visible = true;
  s.hiding = false;
  s.canDismiss = false;

  auto* app = QCoreApplication::instance();
  QObject::connect(banner, &TopNotificationWidget::started, app, [serial] {
    if (bannerState().serial == serial) bannerState().canDismiss = true;
  });
  QObject::connect(banner, &TopNotificationWidget::dismissed, app,
                   [serial] { onDismissComplete(serial); });
  // A banner whose view or overlay goes away, even in the middle of its exit, must not hold
  // later banners back: the service returns to idle.
  QObject::connect(banner, &QObject::destroyed, app, [serial] {
    if (bannerState().serial == serial) toIdle();
  });
  QTimer::singleShot(scaled(duration), app, [serial] {
    const auto& now = bannerState();
    if (now.serial == serial && now.current && now.visible) hide();
  });

  banner->show();
  banner->bringToFront();
}

void TopNotification::success(QWidget* context, const QString& message,
                              std::optional<QString> title) {
  show(context, message, NotificationType::success, kDefaultDuration, std::move(title));
}

void TopNotification::error(QWidget* context, const QString& message,
                            std::optional<QString> title) {
  show(context, message, NotificationType::error, kDefaultDuration, std::move(title));
}

void TopNotification::warning(QWidget* context, const QString& message,
                              std::optional<QString> title) {
  show(context, message, NotificationType::warning, kDefaultDuration, std::move(title));
}

void TopNotification::info(QWidget* context, const QString& message) {
  show(context, message, NotificationType::info);
}

void TopNotification::hide() {
  auto& s = bannerState();
  if (!s.current || !s.visible || s.hiding) return;
  if (!s.canDismiss) {
    forceRemove();
    return;
  }
  s.hiding = true;
  s.canDismiss = false;
  s.current->dismiss();
}

void TopNotification::keepOnTop() {
  if (auto banner = bannerState().current) banner->bringToFront();
}

TopNotification::State TopNotification::state() {
  const auto& s = bannerState();
  if (!s.current && !s.visible) return State::Idle;
  return s.hiding ? State::Hiding : State::Visible;
}

TopNotificationWidget* TopNotification::currentBanner() { return bannerState().current; }

void TopNotification::setTimeScaleForTesting(double scale) { gTimeScale = std::max(0.0, scale); }

double TopNotification::timeScale() { return gTimeScale; }

QString TopNotification::latestMessageForTesting() { return bannerState().latestMessage; }

void TopNotification::resetForTesting() {
  ++bannerState().serial;
  bannerState().latestMessage.clear();
  removeCurrent();
}

}  // namespace tellumo::app
