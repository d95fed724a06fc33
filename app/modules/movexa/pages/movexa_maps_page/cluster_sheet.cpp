/*
 * Shows the orders of one map cluster as a scrolling list of hand-painted cards. The sheet's
 * constructor walks the orders, asks the auction rules whether each has an auction, and builds one
 * row per order with its position as the index. A row reads its record once, into bounded texts
 * and flags, and painting works from those alone. The painted lines and the height calculation
 * follow the same steps, so a change to one needs the same change in the other.
 */
#include "modules/movexa/pages/movexa_maps_page/cluster_sheet.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "modules/movexa/pages/movexa_maps_page/map_cluster_rules.h"
#include "modules/movexa/pages/movexa_maps_page/map_order_rules.h"
#include "modules/movexa/pages/movexa_maps_page/map_sheet_parts.h"
#include "shared/services/app_localizations.h"
#include "shared/utils/shown_text.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_icons.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

const QColor kClusterSheetRed(0xFF, 0x3B, 0x30);

// Gives an empty text for null, booleans, objects and arrays, so callers can treat an empty result
// as "missing" and move on to their next choice.
QString clusterSheetText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_number()) return movexamap::idText(value);
  return {};
}

// Starts from the widget's own font, so the family is inherited. Text has to be measured with the
// same size and weight it is painted with, or the elision and the row height go wrong.
QFont clusterSheetFont(const QWidget* w, int pixels, int weight, bool struck = false) {
  QFont font = w->font();
  font.setPixelSize(pixels);
  font.setWeight(QFont::Weight(weight));
  font.setStrikeOut(struck);
  return font;
}

// One painted card per order: few rows, but each with several lines of mixed looks.
class ClusterOrderRow final : public MapSheetIndexRow {
 public:
  // The order must be a JSON object, since its members are read by key. Nothing of it is kept
  // afterwards except the derived texts and flags.
  ClusterOrderRow(const Json& order, bool hasAuction, int index, QWidget* parent)
      : MapSheetIndexRow(index, &QuillonHaptics::lightImpact, Press::leftButton, parent),
        _hasAuction(hasAuction) {
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(parent);
    const QString available = l10n.tr(QStringLiteral("available"));
    // Set before the strike-through flag below, which depends on it.
    _emergency = movexamap::orderIsEmergency(order);
    setTapEnabled(ClusterSheet::rowEnabled(order, available));
    const Json status = order.value("acceptance_status", Json());
    // Compares the raw status, not its translation. A missing status is null and so counts as not
    // available: the row is struck through unless it is an emergency.
    _struck = !(status == Json("available")) && !_emergency;
    const Json priority = order.value("priority", Json());
    _priority = clusterSheetText(priority);
    // "id" steps in only when "order_id" is absent or null; an empty "order_id" is still used as
    // it is.
    Json number = order.value("order_id", Json());
    if (number.is_null()) number = order.value("id", Json());
    // Label and number are joined without a separator, so any gap between them must come from the
    // translated label.
    _title = shown_text::bounded(l10n.tr(QStringLiteral("orderNumber")) + clusterSheetText(number),
                                 shown_text::kLine);
    _auctionText = l10n.tr(QStringLiteral("auction"));
    const Json customer = order.value("customer", Json());
    // The customer's name comes first, then the order's username, then a fixed "Unknown" that is
    // not translated. An empty text at one step counts as missing and leads to the next.
    QString name = customer.is_object() ? clusterSheetText(customer.value("name", Json())) : "";
    if (name.isEmpty()) name = clusterSheetText(order.value("username", Json()));
    if (name.isEmpty()) name = QStringLiteral("Unknown");
    // Each text is painted on a line or two: the rest of a record's text is never shown.
    _customer = shown_text::bounded(
        l10n.tr(QStringLiteral("customerLabel")) + QStringLiteral(": ") + name, shown_text::kLine);
    const Json items = order.value("items", Json());
    if (items.is_array() && !items.empty()) {
      QStringList parts;
      for (const Json& item : items) {
        // Entries that are no objects are skipped, and a missing quantity counts as one: "Steel"
        // with quantity "2" and "Pipe" without any give "Steel x2, Pipe x1".
        if (!item.is_object()) continue;
        const Json quantity = item.value("quantity", Json());
        parts << clusterSheetText(item.value("name", Json())) + QStringLiteral(" x") +
                     (quantity.is_null() ? QStringLiteral("1") : clusterSheetText(quantity));
      }
      _items = shown_text::bounded(
          l10n.tr(QStringLiteral("items")) + QStringLiteral(": ") + parts.join(", "),
          shown_text::kLine);
    }
    const Json delivery = order.value("delivery", Json());
    // Without a delivery object the text stays empty and the card gets no delivery line. With one,
    // each missing half is filled with the translated "unknown"; the country replaces the city
    // only when that is empty.
    if (delivery.is_object()) {
      const QString unknown = l10n.tr(QStringLiteral("unknown"));
      QString address = clusterSheetText(delivery.value("address", Json()));
      QString place = clusterSheetText(delivery.value("city", Json()));
      if (place.isEmpty()) place = clusterSheetText(delivery.value("country", Json()));
      _delivery =
          shown_text::bounded((address.isEmpty() ? unknown : address) + QStringLiteral(", ") +
                                  (place.isEmpty() ? unknown : place),
                              shown_text::kLine);
    }
    setCursor(tapEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The 12 extra pixels are the gap below the card. This runs before the layout has given the
    // row its width, so long items reserve two lines here even if they later fit on one.
    setMinimumHeight(contentHeight() + 12);
  }

  [[nodiscard]] QSize sizeHint() const override { return {400, contentHeight() + 12}; }

 protected:
  // Moves y down line by line; each step has its counterpart in contentHeight(), which reserved
  // the room.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!tapEnabled()) painter.setOpacity(0.5);
    const bool light = QuillonTheme::isLight(this);
    const QColor text = light ? QColor(0, 0, 0, 222) : QColor(Qt::white);
    // The card ends 12 pixels above the widget's bottom. This is what separates the cards, as the
    // list's layout has no spacing of its own.
    QRectF card(0, 0, width(), height() - 12);
    shrinkWhilePressed(painter, card);
    QColor shadow = _emergency ? kClusterSheetRed : QColor(Qt::black);
    shadow.setAlphaF(_emergency ? 0.12 : 0.04);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    // Drawn before the card, one pixel wider on both sides and three lower at the bottom, so that
    // an edge stays visible around it.
    painter.drawRoundedRect(card.adjusted(-1, 1, 1, 3), 21, 21);
    QColor ground = _emergency ? kClusterSheetRed : (light ? QColor(Qt::white) : QColor(Qt::black));
    ground.setAlphaF(_emergency ? 0.08 : 0.8);
    painter.setBrush(ground);
    painter.drawRoundedRect(card, 20, 20);

    // The leading tile: green, orange or red by priority.
    const QRectF tile(16, 16, 36, 36);
    // Green covers each priority other than the exact lower-case texts tested below, a missing one
    // included.
    QColor from(0x66, 0xBB, 0x6A), to(0x43, 0xA0, 0x47);
    if (_priority == QLatin1String("urgent")) {
      from = QColor(0xEF, 0x53, 0x50);
      to = QColor(0xE5, 0x39, 0x35);
    } else if (_priority == QLatin1String("high")) {
      from = QColor(0xFF, 0xA7, 0x26);
      to = QColor(0xFB, 0x8C, 0x00);
    }
    QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.setBrush(gradient);
    painter.drawRoundedRect(tile, 18, 18);
    paintQuillonGlyph(painter, QuillonGlyph::Box, tile.adjusted(10, 10, -10, -10), Qt::white);

    // The tile ends at 52, so text starts at 64 and is width() - 80 wide: 320 pixels in a row of
    // 400. lineWidth() must give the same result.
    const double x = tile.right() + 12;
    const double w = width() - x - 16;
    double y = 16;
    const QColor titleInk = _emergency ? kClusterSheetRed : text;
    painter.setPen(titleInk);
    // The font is set before the elision, because the painter's metrics belong to its current
    // font.
    painter.setFont(clusterSheetFont(this, 16, 700, _struck));
    painter.drawText(QRectF(x, y, w, 22), Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(_title, Qt::ElideRight, int(w)));
    y += 24;
    if (_hasAuction) {
      const QColor amber(0xFF, 0xB3, 0x00);
      paintQuillonGlyph(painter, QuillonGlyph::Gavel, QRectF(x, y + 2, 12, 12), amber);
      painter.setPen(amber);
      painter.setFont(clusterSheetFont(this, 11, 700));
      painter.drawText(QRectF(x + 16, y, w - 16, 16), Qt::AlignLeft | Qt::AlignVCenter,
                       _auctionText);
      y += 18;
    }
    painter.setPen(_emergency ? kClusterSheetRed : QuillonTheme::withAlpha(text, 0.7));
    painter.setFont(clusterSheetFont(this, 12, 400, _struck));
    painter.drawText(QRectF(x, y, w, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(_customer, Qt::ElideRight, int(w)));
    y += 20;
    // Items and delivery are not struck through, so the font is set anew. It must match the one
    // itemsHeight() measures with.
    painter.setFont(clusterSheetFont(this, 12, 400));
    painter.setPen(QuillonTheme::withAlpha(text, 0.6));
    if (!_items.isEmpty()) {
      const QRectF box(x, y, w, itemsHeight(w));
      painter.drawText(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                       elidedItems(painter.fontMetrics(), w));
      y += box.height() + 4;
    }
    if (!_delivery.isEmpty()) {
      paintQuillonGlyph(painter, QuillonGlyph::Pin, QRectF(x, y + 2, 14, 14),
                        QColor(0x1E, 0x88, 0xE5));
      painter.drawText(QRectF(x + 18, y, w - 18, 18), Qt::AlignLeft | Qt::AlignVCenter,
                       painter.fontMetrics().elidedText(_delivery, Qt::ElideRight, int(w - 18)));
    }
  }

 private:
  // The text width as painted, with a floor of 100 for a row that has no real width yet.
  [[nodiscard]] double lineWidth() const { return std::max(100, width() - 80); }
  // Reserves one line or two, never more; elidedItems() cuts the text to fit. It makes its own
  // metrics because it is also called outside painting.
  [[nodiscard]] double itemsHeight(double w) const {
    const QFontMetrics metrics(clusterSheetFont(this, 12, 400));
    return metrics.horizontalAdvance(_items) > w ? 2 * metrics.lineSpacing()
                                                 : metrics.lineSpacing();
  }
  // At most two lines, the second cut with an ellipsis.
  [[nodiscard]] QString elidedItems(const QFontMetrics& metrics, double w) const {
    // Wrapping at words can leave the end of the first line unused, so the text gets 20 pixels
    // less than two full lines. With w at 320, up to 620 pixels are shown whole and longer texts
    // are cut to that.
    if (metrics.horizontalAdvance(_items) <= 2 * w - 20) return _items;
    return metrics.elidedText(_items, Qt::ElideRight, int(2 * w - 20));
  }
  [[nodiscard]] int contentHeight() const {
    // Top margin, title, customer line and bottom margin make 76. An auction line and a delivery
    // line bring it to 112, and the widget to 124 with its gap.
    double h = 16 + 24 + 20 + 16;
    if (_hasAuction) h += 18;
    if (!_items.isEmpty()) h += itemsHeight(lineWidth()) + 4;
    if (!_delivery.isEmpty()) h += 18;
    // 68 is the 36 pixel tile with 16 above and below it.
    return std::max(68, int(h));
  }

  bool _hasAuction;
  bool _emergency = false;
  // Affects the title and customer lines only.
  bool _struck = false;
  // An empty _items or _delivery means the line is neither painted nor counted in the height.
  QString _priority, _title, _auctionText, _customer, _items, _delivery;
};

// The header's icon. It asks for the theme's text colour at each paint, so a repaint picks up a
// changed theme.
class ClusterSheetGlyph final : public QWidget {
 public:
  explicit ClusterSheetGlyph(QWidget* parent) : QWidget(parent) { setFixedSize(22, 22); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintQuillonGlyph(p, QuillonGlyph::Persons, QRectF(rect()), QuillonTheme::textColor(this));
  }
};

}  // namespace

// An emergency order stays open to taps even when it is taken. The row's constructor passes the
// translated word for "available" and takes both tapping and dimming from this result.
bool ClusterSheet::rowEnabled(const Json& order, const QString& availableText) {
  return !movexamap::isOrderTaken(order, availableText) || movexamap::orderIsEmergency(order);
}

// Neither the orders nor the auctions are kept: the rows copy what they show, so later changes to
// the data do not reach an open sheet.
ClusterSheet::ClusterSheet(Json orders, const Json& merged, int screenHeight, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("cluster_sheet"));
  // A fixed three quarters of the screen, 600 for a height of 800, however few orders there are;
  // longer lists scroll inside it.
  setFixedHeight(int(0.75 * screenHeight));
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(parent);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(new DragHandle(this));
  auto* header = new QHBoxLayout();
  header->setSpacing(10);
  header->addWidget(new ClusterSheetGlyph(this), 0, Qt::AlignTop);
  auto* titles = new QVBoxLayout();
  titles->setSpacing(2);
  titles->addWidget(new QuillonTextLine(
      l10n.tr(QStringLiteral("clusteredOrders")),
      [](const QWidget* w) {
        return QuillonTextStyle{22, 700, -0.4, QuillonTheme::textColor(w)};
      },
      this));
  // Not translated, and the same plural for one order.
  titles->addWidget(new QuillonTextLine(
      QString::number(orders.size()) + QStringLiteral(" orders in this area"),
      [](const QWidget* w) {
        return QuillonTextStyle{13, 500, {}, QuillonTheme::hintColor(w, 0.5)};
      },
      this));
  header->addLayout(titles, 1);
  column->addLayout(header);
  column->addSpacing(12);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // Makes the list follow the viewport's width, which is the width the rows elide their texts to.
  // There is no horizontal scroll bar to reach anything wider.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("background: transparent;"));
  applyQuillonScrollBars(scroll);
  auto* list = new QWidget;
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  // Counts each order, including those that cannot be tapped, so a row's index is also the order's
  // position in the list passed in.
  int index = 0;
  for (const Json& order : orders) {
    const bool hasAuction =
        movexamap::auctionForOrder(merged, movexamap::orderLookupId(order)).has_value();
    auto* row = new ClusterOrderRow(order, hasAuction, index++, list);
    _rows << row;
    rows->addWidget(row);
  }
  // Takes up the spare height, so a few rows stay at the top instead of being spread over the
  // viewport.
  rows->addStretch(1);
  // The scroll area takes ownership of the list here, and with it of the rows; _rows only points
  // at them. The layout is filled first so that the area sees the list's real size.
  scroll->setWidget(list);
  column->addWidget(scroll, 1);
}

}  // namespace tellumo::app

#include "moc_cluster_sheet.cpp"
