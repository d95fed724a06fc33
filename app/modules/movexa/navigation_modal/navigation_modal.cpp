#include "modules/movexa/navigation_modal/navigation_modal.h"

#include <QVBoxLayout>

#include "modules/movexa/pages/movexa_home_page/driver_ui.h"
#include "shared/navigation/navigator.h"
#include "shared/services/app_localizations.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_button.h"

namespace tellumo::app {

namespace {
QPointer<NavigationModal>& navigationModalCurrent() {
  static QPointer<NavigationModal> current;
  return current;
}

QString navigationModalId(const Json& record) {
  const Json* id = json::first(record, {"order_id", "id"});
  return id ? json::text(*id).value_or(QString()) : QString();
}
}  // namespace

NavigationModal::NavigationModal(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("navigation_modal"));
  setAutoFillBackground(true);
  navigationModalCurrent() = this;
}

NavigationModal::~NavigationModal() { emit removed(); }

void NavigationModal::build(bool light) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, light ? Qt::white : Qt::black);
  setPalette(pal);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(32, 32, 32, 32);
  layout->setSpacing(12);
  layout->addStretch(1);
  auto* icon = new driverui::Glyph({.glyph = QuillonGlyph::NavigationArrow,
                                    .color = Qt::white,
                                    .size = 28,
                                    .tile = QColor(0xFF34C759),
                                    .tileSize = 64,
                                    .tileRadius = 32},
                                   this);
  layout->addWidget(icon, 0, Qt::AlignHCenter);
  auto* title = new driverui::Text(l10n.tr(QStringLiteral("navigation")), 22, 700,
                                   driverui::foreground(light), this);
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  QStringList ids;
  if (batchOrders.empty()) {
    if (order) ids << navigationModalId(*order);
  } else {
    for (const auto& record : batchOrders) ids << navigationModalId(*record);
  }
  auto* orders =
      new driverui::Text(l10n.tr(QStringLiteral("orderNumber")) + ids.join(QStringLiteral(", #")),
                         16, 500, driverui::tint(light, 0.7), this);
  orders->setObjectName(QStringLiteral("navigation_modal_orders"));
  orders->setAlignment(Qt::AlignCenter);
  layout->addWidget(orders);
  auto* close = new QuillonButton({.label = l10n.tr(QStringLiteral("close")),
                                   .onPressed = [this] { this->close(); },
                                   .isSecondary = true,
                                   .width = 220.0},
                                  this);
  close->setObjectName(QStringLiteral("navigation_modal_close"));
  layout->addSpacing(12);
  layout->addWidget(close, 0, Qt::AlignHCenter);
  layout->addStretch(1);
}

void NavigationModal::close() {
  if (Navigator* navigator = Navigator::of(this); navigator && navigator->currentPage() == this) {
    navigator->pop();
    return;
  }
  hide();
  deleteLater();
}

NavigationModal* NavigationModal::current() { return navigationModalCurrent().data(); }

void NavigationModal::startForTesting() {
  if (onNavigationStarted) onNavigationStarted();
}

void NavigationModal::completeForTesting() {
  if (onNavigationCompleted) onNavigationCompleted();
}

}  // namespace tellumo::app
