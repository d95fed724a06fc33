// The accepting driver in the details sheet, with the live-tracking card of the last position.
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "modules/business/pages/orders_page/driver_live_rules.h"
#include "modules/business/pages/orders_page/order_details_sheet.h"
#include "modules/business/pages/orders_page/orders_page.h"
#include "modules/business/pages/orders_page/orders_widgets.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_section_header.h"
#include "shared/widgets/tellumo_loading_indicator.h"

namespace tellumo::app {

namespace {

const QColor kDriverGreen(0xFF43A047);
const QColor kDriverBlue(0xFF1E88E5);

// The red dot that breathes with the page's pulse.
class DriverPulseDot final : public QWidget {
 public:
  // The pulse may be null, in which case the dot stays still at full scale. Passing this as the
  // connection's context ends it with the dot, which matters because each redraw of the tracking
  // card creates a new dot while the page's animation lives on.
  explicit DriverPulseDot(QVariantAnimation* pulse) {
    setFixedSize(18, 18);
    if (pulse) {
      connect(pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _scale = value.toDouble();
        update();
      });
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFFE53935));
    // At scale 1.0 the dot is 14 pixels wide inside the 18 pixel widget. Above 9/7, about 1.28,
    // the circle would be cut off at the widget's edge.
    const double r = 7 * _scale;
    p.drawEllipse(QPointF(width() / 2.0, height() / 2.0), r, r);
  }

 private:
  double _scale = 1.0;
};

// The card adds no padding of its own, so the inset comes from the margins that the caller gives
// the content.
QWidget* driverSectionCard(QWidget* content, QColor color, const char* name) {
  auto* card = new QuillonCard(
      content, QuillonCardOptions{.padding = QMargins(), .color = color, .borderRadius = 18});
  card->setObjectName(QString::fromLatin1(name));
  return card;
}

// The value goes in as the title and its label as the subtitle, so the data is the main line of
// the row.
QWidget* driverInfoRow(QuillonGlyph glyph, const QString& label, const QString& value,
                       const char* name) {
  auto* tile = new QuillonListTile(
      QuillonListTileOptions{.title = value,
                             .subtitle = label,
                             .leadingIcon = QuillonIcon{glyph, std::nullopt, kDriverGreen}});
  tile->setObjectName(QString::fromLatin1(name));
  return tile;
}

}  // namespace

// Returns at once with a loading card and leaves the real content to fillDriverSection, whose task
// is not awaited. The coroutine starts running inside that call, so the loading card has to be in
// the column first: a load that finishes without suspending clears the column before this method
// returns.
QWidget* OrderDetailsSheet::buildDriverSection(const QString& orderId) {
  auto* section = new QWidget();
  section->setObjectName(QStringLiteral("driver_section"));
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  auto* loading = new QWidget();
  QHBoxLayout* row = ordersRow(loading, 12, QMargins(16, 14, 16, 14));
  row->addWidget(new TellumoLoadingIndicator(20));
  row->addWidget(
      ordersText(QStringLiteral("Loading driver information..."), 14, 600, 1.0, QColor(Qt::white)),
      1);
  column->addWidget(driverSectionCard(loading, kDriverBlue, "driver_loading"));
  fillDriverSection(QPointer<QWidget>(section), orderId);
  return section;
}

// Both parameters are taken by value because the coroutine outlives the caller's arguments once it
// suspends. The QPointer also lets it notice that the section was destroyed in the meantime.
QCoro::Task<void> OrderDetailsSheet::fillDriverSection(QPointer<QWidget> section, QString orderId) {
  QPointer self(this);
  if (!_page) co_return;
  QPointer<OrdersPage> page = _page;
  const std::optional<Json> record = co_await page->_loadDriverAcceptanceInfo(orderId);
  // The sheet or the section may have been destroyed during the wait. No member may be touched
  // after the co_await until this check has passed.
  if (!self || !section) co_return;
  QLayout* column = section->layout();
  // takeAt releases only the layout item, while the widget stays a child of the section, so each
  // needs its own deletion. deleteLater lets events already under way in the old widget finish.
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* old = item->widget()) old->deleteLater();
    delete item;
  }
  // Without a record the section still says that a driver accepted, but with no details, and the
  // early return means that tracking is not started.
  if (!record) {
    // The page can disappear while the sheet stays open, so the texts are then looked up through
    // the sheet itself.
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(_page ? (QWidget*)_page : this);
    auto* none = new QWidget();
    QHBoxLayout* row = ordersRow(none, 12, QMargins(16, 14, 16, 14));
    row->addWidget(new OrdersGlyph(QuillonGlyph::Car, 20, 1.0, QColor(Qt::white)));
    row->addWidget(ordersText(l10n.driverAcceptedThisOrder(), 14, 600, 1.0, QColor(Qt::white)), 1);
    column->addWidget(driverSectionCard(none, kDriverBlue, "driver_none"));
    co_return;
  }
  column->addWidget(buildDriverAcceptanceSection(*record));
  refreshContactSection(record);
  if (orderId.isEmpty()) co_return;
  // After the frame that shows the driver, as the section asks for its tracking.
  QTimer::singleShot(0, this, [self, orderId] {
    // The page is checked again because it may have gone between queuing the timer and this call.
    if (!self || !self->_page) return;
    // The id is stored before tracking starts. buildLiveTrackingCard compares it with the page's
    // tracked order, so a position announced during the start would otherwise be turned away.
    self->_trackingOrderId = orderId;
    self->_page->_startLiveLocationTracking(orderId);
  });
}

QWidget* OrderDetailsSheet::buildLiveTrackingCard() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(_page ? (QWidget*)_page : this);
  // The page holds one live position, which may belong to another order: with the page tracking
  // "B" and this sheet set to "A", no card is built. The empty check keeps two unset ids from
  // counting as a match. Callers must handle the null result.
  if (!_page || !_page->driverLiveLocation() || _page->trackedOrderId() != _trackingOrderId ||
      _trackingOrderId.isEmpty()) {
    return nullptr;
  }
  const Json& position = *_page->driverLiveLocation();
  auto* host = new QWidget();
  QVBoxLayout* column = ordersColumn(host, 0, QMargins(4, 8, 4, 8));
  auto* top = new QWidget();
  QHBoxLayout* row = ordersRow(top, 10, QMargins(12, 4, 12, 8));
  row->addWidget(new DriverPulseDot(_page->pulseAnimation()));
  auto* texts = new QWidget();
  QVBoxLayout* titles = ordersColumn(texts, 2);
  titles->addWidget(new QuillonTextLine(l10n.liveTracking(), [](const QWidget*) {
    return QuillonTextStyle{13, 700, 1.2, kDriverGreen};
  }));
  titles->addWidget(ordersText(l10n.driverIsEnRouteToPickup(), 13, 500, 0.6));
  row->addWidget(texts, 1);
  row->addWidget(new OrdersGlyph(QuillonGlyph::Pin, 20, 1.0, kDriverGreen));
  column->addWidget(top);
  // A missing or null key gives nullopt, which drops the row together with its divider. The lambda
  // refers to the page's position, so it must not be kept beyond this call.
  const auto member = [&position](const char* key) {
    const auto it = position.find(key);
    return it == position.end() || it->is_null() ? std::optional<QString>() : json::text(*it);
  };
  if (const auto distance = member("distance_to_pickup")) {
    column->addWidget(
        driverInfoRow(QuillonGlyph::Map, l10n.distanceToPickup(), *distance, "live_distance"));
    // The divider can follow directly because the last-updated row is added below in every case,
    // so it never ends the list.
    column->addWidget(new QuillonDivider(QuillonDividerOptions{}));
  }
  if (const auto arrival = member("estimated_arrival")) {
    column->addWidget(
        driverInfoRow(QuillonGlyph::Clock, l10n.estimatedArrival(), *arrival, "live_arrival"));
    column->addWidget(new QuillonDivider(QuillonDividerOptions{}));
  }
  // This row does not depend on the timestamp being present: a missing one reaches the formatter
  // as an empty string.
  column->addWidget(
      driverInfoRow(QuillonGlyph::Refresh, l10n.lastUpdated(),
                    orders::formatLocationTimestamp(member("timestamp").value_or(QString()),
                                                    Clock::now(), l10n.justNow()),
                    "live_updated"));
  return driverSectionCard(host, QuillonTheme::surfaceColor(this), "live_tracking_card");
}

void OrderDetailsSheet::refreshLiveTrackingCard() {
  // Until buildDriverAcceptanceSection has stored a host there is no layout to refill.
  if (!_liveCardHost) return;
  QLayout* column = _liveCardHost->layout();
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* old = item->widget()) old->deleteLater();
    delete item;
  }
  // The host is already empty here, so a null card makes the tracking area disappear, for example
  // once the page has no position any more.
  if (QWidget* card = buildLiveTrackingCard()) column->addWidget(card);
}

QWidget* OrderDetailsSheet::buildDriverAcceptanceSection(const Json& record) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(_page ? (QWidget*)_page : this);
  auto* host = new QWidget();
  QVBoxLayout* column = ordersColumn(host, 12, QMargins(16, 16, 16, 16));
  const QString name = json::firstText(record, {"driver_name", "driverName"})
                           .value_or(QStringLiteral("Unknown Driver"));
  column->addWidget(new QuillonSectionHeader(QuillonSectionHeaderOptions{
      .title = name,
      .subtitle = l10n.movexaDriverAccepted(),
      .leading = new OrdersGlyph(QuillonGlyph::Car, 22, 1.0, QColor(Qt::white)),
      .titleStyle = QuillonTextStyle{17, 700, std::nullopt, QColor(Qt::white)}}));

  // Redrawn on each new position, without asking for the driver again.
  auto* liveHost = new QWidget();
  liveHost->setObjectName(QStringLiteral("live_card_host"));
  auto* liveColumn = new QVBoxLayout(liveHost);
  liveColumn->setContentsMargins(0, 0, 0, 0);
  _liveCardHost = liveHost;
  // A position that is already known for this order shows immediately. While _trackingOrderId is
  // still empty nothing is added, and the card arrives with a later change signal.
  if (QWidget* card = buildLiveTrackingCard()) liveColumn->addWidget(card);
  if (_page) {
    // The host is the context object, so the connection ends with it and a rebuilt section does
    // not leave the old one's connection behind.
    connect(_page, &OrdersPage::driverLiveLocationChanged, liveHost,
            [this] { refreshLiveTrackingCard(); });
  }
  column->addWidget(liveHost);

  // Rows are collected before they are laid out, so dividers fall only between rows that exist: a
  // driver with just a phone and a plate gets two rows and one divider.
  QList<QWidget*> rows;
  const auto add = [&rows](QuillonGlyph glyph, const QString& label, const QString& value,
                           const char* rowName) {
    // An empty value means that the field is unknown, and its row is left out. The calls below
    // rely on this instead of testing each field themselves.
    if (!value.isEmpty()) rows << driverInfoRow(glyph, label, value, rowName);
  };
  const auto text = [&record](std::initializer_list<std::string_view> keys) {
    return json::firstText(record, keys).value_or(QString());
  };
  add(QuillonGlyph::Phone, l10n.phone(), text({"driver_phone", "phone"}), "driver_phone");
  add(QuillonGlyph::Mail, l10n.email(), text({"driver_email", "email"}), "driver_email");
  add(QuillonGlyph::Lorry, l10n.vehicle(), text({"vehicle_info", "vehicle"}), "driver_vehicle");
  add(QuillonGlyph::CubeBox, l10n.vehicleSection(), text({"section_name"}), "driver_section_name");
  add(QuillonGlyph::Document, l10n.licensePlate(), orders::plateText(record), "driver_plate");
  const QString rating = text({"rating"});
  // A rating of 4.8 reads "4.8/5". An empty one has to stay empty, since the suffix alone would
  // get past the check in add and show "/5".
  add(QuillonGlyph::Star, l10n.ratingLabel(),
      rating.isEmpty() ? QString() : rating + QStringLiteral("/5"), "driver_rating");
  const QString accepted = text({"accepted_at", "acceptedAt", "acceptance_date"});
  // The formatter is called only with real text, and the date part follows the format chosen in
  // the app settings.
  add(QuillonGlyph::Calendar, l10n.acceptedAt(),
      accepted.isEmpty()
          ? QString()
          : orders::formatDateTime(
                accepted, [](const QDate& d) { return AppSettings::instance().formatDate(d); }),
      "driver_accepted_at");
  auto* rowsHost = new QWidget();
  QVBoxLayout* list = ordersColumn(rowsHost, 0, QMargins(4, 4, 4, 4));
  for (int i = 0; i < rows.size(); ++i) {
    if (i > 0) list->addWidget(new QuillonDivider(QuillonDividerOptions{}));
    list->addWidget(rows[i]);
  }
  column->addWidget(driverSectionCard(rowsHost, QuillonTheme::surfaceColor(this), "driver_rows"));
  return driverSectionCard(host, kDriverGreen, "driver_acceptance");
}

}  // namespace tellumo::app
