/*
 * Builds two sheets for choosing a loading section and confirming that an order fits it.
 * CapacitySheet first turns a finished CapacityCheck into display texts, stores them in its
 * members and then lays out widgets from them, so the texts have to be set before the layout
 * begins. It does no capacity arithmetic of its own beyond rounding and unit conversion. Its two
 * buttons close the surrounding sheet with a JSON result whose `action` tells the caller what
 * comes next. SectionListSheet builds one row per section, and the row's index is the section's
 * position in the list it was given.
 */
#include "modules/movexa/pages/movexa_maps_page/capacity_sheet.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

#include "modules/movexa/pages/movexa_maps_page/map_sheet_parts.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_icons.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_text_line.h"

namespace tellumo::app {

namespace {

// Green and red carry the verdict through its box, fill figure, bar and text. Blue marks the
// chosen section and the information box, which say nothing about fitting.
const QColor kCapacityGreen(0x34, 0xC7, 0x59);
const QColor kCapacityRed(0xFF, 0x3B, 0x30);
const QColor kCapacityBlue(0x0A, 0x84, 0xFF);

// Shared by the amount cards and the rows that are not chosen, so both stand out from the sheet in
// the same way.
QColor capacitySurface(bool light) {
  return light ? QColor(0xF2, 0xF2, 0xF7) : QColor(0x1C, 0x1C, 0x1E);
}

// A text that wraps onto further lines instead of being cut: the figures must stay readable in
// a narrow sheet.
driverui::Text* capacityWrapped(const QString& text, double size, int weight, QColor color) {
  auto* label = new driverui::Text(text, size, weight, color);
  label->setWordWrap(true);
  return label;
}

// A rounded, tinted box around a column of the sheet, with an optional leading glyph row.
class CapacityBox final : public QWidget {
 public:
  // The default outline is fully transparent, which paintEvent takes as no outline at all.
  CapacityBox(QColor ground, QColor outline = QColor(Qt::transparent))
      : _ground(ground), _outline(outline) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Testing the alpha avoids stroking an invisible line around boxes that have no outline.
    painter.setPen(_outline.alpha() ? QPen(_outline, 1) : Qt::NoPen);
    painter.setBrush(_ground);
    // The half-pixel inset keeps the one-pixel outline inside the widget, where it would otherwise
    // be cut at the edges.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  }

 private:
  QColor _ground;
  QColor _outline;
};

// A square icon of fixed size, so layouts cannot stretch it. With a tile colour it gets a rounded
// ground, and the glyph shrinks to make room within the same size.
class CapacityGlyph final : public QWidget {
 public:
  CapacityGlyph(QuillonGlyph glyph, QColor color, int size = 20, QColor tile = Qt::transparent)
      : _glyph(glyph), _color(color), _tile(tile) {
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF box(rect());
    if (_tile.alpha()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(_tile);
      painter.drawRoundedRect(box, 6, 6);
      // Four pixels come off each side: in a 24 pixel widget the glyph is drawn 16 wide on its
      // tile. Without a tile it fills the whole box.
      box.adjust(4, 4, -4, -4);
    }
    paintQuillonGlyph(painter, _glyph, box, _color, kQuillonIconStroke);
  }

 private:
  QuillonGlyph _glyph;
  QColor _color;
  QColor _tile;
};

// The fill bar: 6 high on a faint track.
class CapacityBar final : public QWidget {
 public:
  // `fraction` is 1 for a full section. The fill can reach 999 per cent, thus 9.99 here, and the
  // clamp stops the bar at its full width.
  CapacityBar(double fraction, QColor color, bool light)
      : _fraction(std::clamp(fraction, 0.0, 1.0)), _color(color), _light(light) {
    setFixedHeight(6);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The track is painted first and over the full width, so the part not filled stays visible.
    painter.setBrush(driverui::tint(_light, 0.08));
    painter.drawRoundedRect(QRectF(rect()), 3, 3);
    painter.setBrush(_color);
    // The width is worked out on each paint, so the bar follows a resized sheet: 0.5 of 300 pixels
    // gives 150.
    painter.drawRoundedRect(QRectF(0, 0, width() * _fraction, height()), 3, 3);
  }

 private:
  double _fraction;
  QColor _color;
  bool _light;
};

// The card is returned without a parent and belongs to the caller until a layout with a parent
// widget takes it in. Labels and glyph become children of the card through its column.
QWidget* capacityAmountCard(bool light, QuillonGlyph glyph, const QString& title,
                            const QString& amount) {
  auto* card = new CapacityBox(capacitySurface(light));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(6);
  auto* head = new QHBoxLayout;
  head->setSpacing(6);
  head->addWidget(new CapacityGlyph(glyph, driverui::tint(light, 0.6), 18));
  // The stretch gives the title the width left beside the glyph.
  head->addWidget(fixedTextLine(title, 13, 500, driverui::tint(light, 0.6)), 1);
  column->addLayout(head);
  column->addWidget(fixedTextLine(amount, 20, 700, driverui::foreground(light)));
  return card;
}

// One section of the list: number badge, name, share; highlighted when chosen.
class SectionRow final : public MapSheetIndexRow {
 public:
  // `index` counts from zero and is kept by the base class, which also receives the haptic call
  // and the kind of press to accept.
  SectionRow(int index, QString name, QString detail, bool selected, bool light)
      : MapSheetIndexRow(index, &QuillonHaptics::mediumImpact, Press::anyButton),
        _name(std::move(name)),
        _detail(std::move(detail)),
        _selected(selected),
        _light(light) {
    // paintEvent places badge, texts and check mark at fixed heights chosen for 64 pixels, so a
    // change here has to be carried over there.
    setFixedHeight(64);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF card(rect());
    shrinkWhilePressed(painter, card);
    QColor tint = kCapacityBlue;
    tint.setAlphaF(0.1);
    painter.setPen(Qt::NoPen);
    // A chosen row gets the blue at a tenth of its strength, so the text on it stays readable in
    // the ordinary foreground colour.
    painter.setBrush(_selected ? tint : capacitySurface(_light));
    painter.drawRoundedRect(card, 14, 14);
    // 14 pixels above and below the 36 pixel badge add up to the row's 64. The texts start at 62,
    // which is 12 pixels to the right of the badge.
    const QRectF badge(14, 14, 36, 36);
    if (_selected) {
      painter.setBrush(kCapacityBlue);
    } else {
      painter.setBrush(driverui::tint(_light, 0.08));
    }
    painter.drawRoundedRect(badge, 8, 8);
    QFont font = this->font();
    font.setPixelSize(15);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(_selected ? QColor(Qt::white) : driverui::foreground(_light));
    // People count sections from one, so index 0 is shown as 1.
    painter.drawText(badge, Qt::AlignCenter, QString::number(index() + 1));
    painter.setPen(driverui::foreground(_light));
    // Still in the bold font set for the badge number. The width ends 48 pixels before the right
    // edge, which leaves 10 pixels to the check mark that starts 38 before it. That room is kept
    // in rows without a mark too, so the texts line up in all rows.
    painter.drawText(QRectF(62, 12, width() - 110, 22), Qt::AlignLeft | Qt::AlignVCenter, _name);
    // The same font object is changed and has to be set on the painter again, because the painter
    // works with its own copy.
    font.setPixelSize(13);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    painter.setPen(driverui::tint(_light, 0.6));
    painter.drawText(QRectF(62, 34, width() - 110, 18), Qt::AlignLeft | Qt::AlignVCenter, _detail);
    if (_selected) {
      paintQuillonGlyph(painter, QuillonGlyph::CheckCircleFilled,
                        QRectF(width() - 38, 20, 24, 24), kCapacityBlue);
    }
  }

 private:
  QString _name;
  QString _detail;
  bool _selected;
  bool _light;
};

// Both sheets use this title row, so their icon size and spacing stay alike. Like the amount card,
// it has no parent until the sheet's layout takes it in.
QWidget* capacityHeader(bool light, QuillonGlyph glyph, const QString& title) {
  auto* header = new QWidget;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(new CapacityGlyph(glyph, driverui::foreground(light), 26));
  row->addWidget(fixedTextLine(title, 20, 700, driverui::foreground(light)), 1);
  return header;
}

}  // namespace

// `c` is read during construction and not kept: a changed section or vehicle needs a new sheet.
// The captures of the button handlers are limited to `this`, so nothing refers to `c` once the
// constructor has returned.
CapacitySheet::CapacitySheet(const movexamap::CapacityCheck& c, bool light, bool imperial,
                             QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("capacitySheet"));
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const AppSettings& settings = AppSettings::instance();
  // Adapts the settings' number format to the signature that formatQuantity expects: decimals
  // first, then the value.
  const movexamap::NumberFormat number = [&settings](int d, double v) {
    return settings.formatNumber(d, v);
  };
  // Amounts meant for the driver go through this helper, so value and unit are converted together
  // and cannot drift apart. In metric display 1500 ml becomes "1.5" in the driver's number format,
  // followed by "L".
  const auto shown = [&](double amount, const QString& unit) {
    const movexamap::WeightInUnit converted = movexamap::convertToUserUnit(unit, amount, imperial);
    return movexamap::formatQuantity(converted.value, number) + u' ' + converted.unit;
  };
  // The share is that of the section within the vehicle, for example "Rear (50%)", and not how
  // full the section is.
  _subtitle = c.sectionName + QStringLiteral(" (") + QString::number(c.share) + QStringLiteral("%)");
  _orderText = shown(c.orderAmount, c.orderUnit);
  _sectionText = shown(c.capacity, c.capacityUnit);
  _verdict = c.fits ? QString::fromUtf8("✓ Order fits in this section")
                    : QString::fromUtf8("✗ Order does not fit in this section");
  // The difference has no sign, so the words after it must say whether it is room left or an
  // excess.
  _differenceText = shown(c.difference, c.capacityUnit) +
                    (c.fits ? QStringLiteral(" remaining capacity") : QStringLiteral(" over capacity"));
  // Rounded for display alone: a fill of 100.4 reads 100% although the order does not fit. The
  // verdict comes from `fits` and not from this figure.
  _fillText = QString::number(std::llround(c.fill)) + u'%';
  // When order and capacity use different unit texts, this line shows the stored amounts next to
  // the converted ones. In metric display, 500 l against 2 m³ reads "500 l → 500 L  ·  2 m³ → 2
  // m³" after the prefix.
  if (c.unitChanged) {
    _conversionText = QStringLiteral("Auto-converted: ") + movexamap::formatQuantity(c.orderAmount, number) +
                      u' ' + c.orderUnit + QString::fromUtf8(" → ") + _orderText +
                      QString::fromUtf8("  ·  ") + movexamap::formatQuantity(c.capacity, number) +
                      u' ' + c.capacityUnit + QString::fromUtf8(" → ") + _sectionText;
  }
  // Tests the whole vehicle's figure and not the section's. A vehicle with no value in the other
  // dimension leaves the text empty, and the information box further down is then not built.
  if (c.vehicleOther > 0) _otherText = shown(c.other, c.otherUnit) + QStringLiteral(" in this section");

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(20, 0, 20, 20);
  outer->setSpacing(10);
  outer->addWidget(new DragHandle, 0, Qt::AlignHCenter);
  outer->addWidget(capacityHeader(light, QuillonGlyph::Box, l10n.tr(QStringLiteral("confirmCapacity"))));
  outer->addWidget(fixedTextLine(_subtitle, 14, 500, driverui::tint(light, 0.6)));

  // Cards, verdict and information go into this body, which scrolls. Header and buttons are added
  // to `outer` directly and stay in view on a low screen.
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 6, 0, 0);
  column->setSpacing(12);
  auto* cards = new QHBoxLayout;
  cards->setSpacing(10);
  // Equal stretch factors give both cards half the width, whatever the length of their amounts.
  cards->addWidget(capacityAmountCard(light, QuillonGlyph::Box, l10n.tr(QStringLiteral("order")), _orderText), 1);
  cards->addWidget(capacityAmountCard(light, QuillonGlyph::Grid, l10n.tr(QStringLiteral("section")), _sectionText), 1);
  column->addLayout(cards);

  const QColor verdictColor = c.fits ? kCapacityGreen : kCapacityRed;
  // Copies are made because setAlphaF changes the colour in place, and the full-strength colour is
  // still needed for the texts and the bar.
  QColor verdictGround = verdictColor;
  verdictGround.setAlphaF(0.08);
  QColor verdictOutline = verdictColor;
  verdictOutline.setAlphaF(0.3);
  auto* verdict = new CapacityBox(verdictGround, verdictOutline);
  auto* verdictColumn = new QVBoxLayout(verdict);
  verdictColumn->setContentsMargins(16, 14, 16, 14);
  verdictColumn->setSpacing(10);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  QColor sparkTile = QColor(0xAF, 0x52, 0xDE);
  top->addWidget(new CapacityGlyph(QuillonGlyph::Sparkle, Qt::white, 24, sparkTile));
  top->addWidget(fixedTextLine(QStringLiteral("NuboAI"), 13, 700, driverui::tint(light, 0.7)), 1);
  top->addWidget(fixedTextLine(_fillText, 15, 700, verdictColor));
  verdictColumn->addLayout(top);
  // The bar takes a fraction and the check holds per cent, so 88 is passed as 0.88.
  verdictColumn->addWidget(new CapacityBar(c.fill / 100.0, verdictColor, light));
  verdictColumn->addWidget(capacityWrapped(_verdict, 16, 700, verdictColor));
  verdictColumn->addWidget(capacityWrapped(_differenceText, 14, 500, driverui::tint(light, 0.8)));
  if (!_conversionText.isEmpty()) {
    auto* conversion = new QHBoxLayout;
    conversion->setSpacing(6);
    // Aligned to the top so that the arrow stays beside the first line when the text wraps.
    conversion->addWidget(
        new CapacityGlyph(QuillonGlyph::ArrowsLeftRight, driverui::tint(light, 0.5), 14), 0,
        Qt::AlignTop);
    conversion->addWidget(capacityWrapped(_conversionText, 12, 400, driverui::tint(light, 0.6)), 1);
    verdictColumn->addLayout(conversion);
  }
  column->addWidget(verdict);

  if (!_otherText.isEmpty()) {
    QColor infoGround = kCapacityBlue;
    infoGround.setAlphaF(0.07);
    auto* info = new CapacityBox(infoGround);
    auto* infoColumn = new QVBoxLayout(info);
    infoColumn->setContentsMargins(16, 12, 16, 12);
    infoColumn->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    // The box describes the dimension the order was not checked in: weight for a volume order,
    // volume for a weight order. Glyph, heading and note each choose by the same flag and must
    // stay in step.
    head->addWidget(new CapacityGlyph(c.volumeOrder ? QuillonGlyph::Speedometer : QuillonGlyph::CubeBox,
                                      kCapacityBlue, 18));
    head->addWidget(fixedTextLine(QStringLiteral("Truck ") + (c.volumeOrder ? "Weight" : "Volume"), 14, 700, driverui::foreground(light)));
    head->addWidget(fixedTextLine(QStringLiteral("Info"), 11, 700, kCapacityBlue));
    head->addStretch(1);
    infoColumn->addLayout(head);
    infoColumn->addWidget(capacityWrapped(_otherText, 14, 600, driverui::tint(light, 0.8)));
    // Tells the driver that this figure took no part in the verdict: weight and volume cannot be
    // compared without knowing how dense the goods are.
    auto* note =
        capacityWrapped(QStringLiteral("Order unit is ") + c.orderUnit + QString::fromUtf8(" — ") +
                            (c.volumeOrder ? "weight" : "volume") +
                            QStringLiteral(" not checkable without density"),
                        12, 400, driverui::tint(light, 0.5));
    // font() gives read access alone, so the font is copied, changed and set again.
    QFont f = note->font();
    f.setItalic(true);
    note->setFont(f);
    infoColumn->addWidget(note);
    column->addWidget(info);
  }
  // Takes up spare height at the bottom, so the boxes keep their natural height in a tall sheet.
  column->addStretch(1);
  outer->addWidget(mapSheetScroll(body), 1);

  QuillonButtonOptions primary;
  // The button is offered for both verdicts, so the check advises but does not block. An order
  // that does not fit gets another label and orange in place of green.
  primary.label = c.fits ? l10n.tr(QStringLiteral("yesItFits")) : QStringLiteral("Proceed Anyway");
  primary.leadingIcon = QuillonIcon{QuillonGlyph::CheckCircleFilled};
  primary.backgroundColor = c.fits ? kCapacityGreen : QColor(0xFF, 0x95, 0x00);
  primary.foregroundColor = QColor(Qt::white);
  primary.width = std::numeric_limits<double>::infinity();
  primary.onPressed = [this] {
    QuillonHaptics::mediumImpact();
    // The scope is looked up at the press and not in the constructor, where the sheet may not yet
    // sit inside one. Without a scope nothing is closed. The result is the same whether or not the
    // order fits, so the caller cannot tell from it that a warning was passed over.
    if (auto* scope = QuillonBottomSheetScope::of(this)) scope->closeSheet(Json{{"action", "price"}});
  };
  _primary = new QuillonButton(primary);
  outer->addWidget(_primary);
  // The hint about splitting concerns orders that are too large, so it is left out when the order
  // fits.
  if (!c.fits) {
    auto* note = fixedTextLine(l10n.tr(QStringLiteral("Split orders are now handled in Orders")), 12, 400, driverui::tint(light, 0.5));
    note->setAlignment(Qt::AlignHCenter);
    outer->addWidget(note);
  }
  QuillonButtonOptions secondary;
  secondary.label = l10n.tr(QStringLiteral("selectDifferentSection"));
  secondary.isSecondary = true;
  secondary.backgroundColor = light ? QColor(0xF2, 0xF2, 0xF7) : QColor(0x2C, 0x2C, 0x2E);
  secondary.foregroundColor = driverui::foreground(light);
  secondary.width = std::numeric_limits<double>::infinity();
  secondary.onPressed = [this] {
    // Closes with a different `action`, by which the caller can tell a wish for another section
    // from going on to the price.
    if (auto* scope = QuillonBottomSheetScope::of(this)) scope->closeSheet(Json{{"action", "section"}});
  };
  _sectionButton = new QuillonButton(secondary);
  outer->addWidget(_sectionButton);
}

// `selected` is a position in `sections`, not an id; none, or a position outside the list, leaves
// all rows without a highlight. The elements must be objects, which vehicleSections ensures for
// the lists it returns.
SectionListSheet::SectionListSheet(const Json& sections, std::optional<int> selected, bool light,
                                   QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("sectionListSheet"));
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(20, 0, 20, 20);
  outer->setSpacing(12);
  outer->addWidget(new DragHandle, 0, Qt::AlignHCenter);
  outer->addWidget(capacityHeader(light, QuillonGlyph::Grid, l10n.tr(QStringLiteral("selectSection"))));
  // Anything but a filled list shows an empty state and returns early, so `_rows` stays empty and
  // no scroll area is made.
  if (!sections.is_array() || sections.empty()) {
    outer->addStretch(1);
    outer->addWidget(new CapacityGlyph(QuillonGlyph::Box, driverui::tint(light, 0.4), 48), 0, Qt::AlignHCenter);
    auto* empty = fixedTextLine(l10n.tr(QStringLiteral("noVehicleSectionsConfigured")), 15, 500, driverui::tint(light, 0.6));
    empty->setAlignment(Qt::AlignHCenter);
    outer->addWidget(empty);
    // Twice the stretch of the one above, which places icon and text at about a third of the free
    // height.
    outer->addStretch(2);
    return;
  }
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const Json& section = sections[i];
    // A missing or non-text name falls back to a numbered one: the third section becomes "Section
    // 3", matching the number in its badge. An empty text counts as a name and is shown as it is.
    const Json name = section.value("name", Json());
    const QString title = name.is_string() ? QString::fromStdString(name.get<std::string>())
                                           : QStringLiteral("Section ") + QString::number(i + 1);
    const QString detail = QString::number(movexamap::sectionListShare(section)) +
                           QStringLiteral("% ") + l10n.tr(QStringLiteral("capacity"));
    // The loop position serves as the row's index and is compared with `selected`, so both refer
    // to the same list. Leaving out or reordering entries here would make a press point to another
    // section.
    auto* row = new SectionRow(int(i), title, detail, selected && *selected == int(i), light);
    // `_rows` keeps the rows in list order for later access; the widgets themselves belong to
    // `body` through its layout.
    _rows << row;
    column->addWidget(row);
  }
  column->addStretch(1);
  // The list takes the height left under the header and scrolls within it, so many sections do not
  // push the sheet beyond its size.
  outer->addWidget(mapSheetScroll(body), 1);
}

}  // namespace tellumo::app

#include "moc_capacity_sheet.cpp"
