/*
 * Shows the two auction counts, an open/close pill and three groups of filter chips on a sheet
 * that can be dragged up and down. Taps and drags only leave as signals; the sheet changes its
 * open state, filters and counts when its setters are called, so the owner must answer a signal by
 * calling them. The labels and chips come from the current language: a language change throws the
 * whole chip section away, builds it again and then restores the marks and visibility from the
 * stored state.
 */
#include "modules/movexa/pages/movexa_maps_page/map_filter_sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "modules/movexa/pages/movexa_maps_page/map_sheet_chip.h"
#include "modules/movexa/pages/movexa_maps_page/map_sheet_rules.h"
#include "shared/constants/wagon_types.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_localizations_scope.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_icons.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

constexpr double kFilterSheetRadius = 24;
constexpr int kFilterSheetPadding = 20;

bool filterSheetIsLight(const QWidget* w) { return AppSettings::instance().isLightMode(w); }

QColor filterSheetForeground(const QWidget* w) {
  return filterSheetIsLight(w) ? QColor(Qt::black) : QColor(Qt::white);
}

QuillonTextStyle filterSheetCountStyle(const QWidget* w) {
  return {.pixelSize = 22, .weight = 800, .letterSpacing = -0.5, .color = filterSheetForeground(w)};
}

QuillonTextStyle filterSheetMutedStyle(const QWidget* w) {
  return {.pixelSize = 12,
          .weight = 500,
          .color = QuillonTheme::withAlpha(filterSheetForeground(w), 0.5)};
}

QuillonTextStyle filterSheetCaptionStyle(const QWidget* w) {
  return {.pixelSize = 11,
          .weight = 700,
          .letterSpacing = 0.8,
          .color = QuillonTheme::withAlpha(filterSheetForeground(w), 0.5)};
}

// The open/close pill: slider lines and "Filter" while closed, a cross and "Close" while open.
class MapFilterToggle final : public QWidget {
 public:
  explicit MapFilterToggle(QWidget* parent) : QWidget(parent) {
    // The fixed policy holds the pill to its size hint, so it is as wide as its label needs.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  void setOpen(bool open, QString label) {
    _open = open;
    _label = std::move(label);
    // The size hint depends on the label, so the layout has to measure again; the repaint alone
    // would keep the old width.
    updateGeometry();
    update();
  }
  [[nodiscard]] QString label() const { return _label; }
  [[nodiscard]] QSize sizeHint() const override {
    // The 56 pixels are 36 before the text for the icon, 8 spare and 12 after it, which matches
    // the text rectangle in paintEvent.
    return {QFontMetrics(labelFont()).horizontalAdvance(_label) + 56, 36};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fg = filterSheetForeground(this);
    const QColor ground = filterSheetIsLight(this) ? QColor(Qt::white) : QColor(Qt::black);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    // Open inverts the pill: a solid foreground fill with ink in the ground colour, against a
    // faint fill with foreground ink while closed.
    painter.setBrush(_open ? fg : QuillonTheme::withAlpha(fg, 0.08));
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const QColor ink = _open ? ground : QuillonTheme::withAlpha(fg, 0.7);
    const QRectF icon(14, (height() - 16) / 2.0, 16, 16);
    if (_open) {
      paintQuillonGlyph(painter, QuillonGlyph::Close, icon, ink);
    } else {
      // Three slider lines with their knobs.
      painter.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
      const double knobs[] = {0.7, 0.3, 0.55};
      for (int i = 0; i < 3; ++i) {
        const double y = icon.top() + 3 + i * 5;
        painter.drawLine(QPointF(icon.left() + 1, y), QPointF(icon.right() - 1, y));
        painter.setBrush(ink);
        painter.drawEllipse(QPointF(icon.left() + icon.width() * knobs[i], y), 2.2, 2.2);
      }
    }
    painter.setPen(ink);
    painter.setFont(labelFont());
    painter.drawText(QRectF(36, 0, width() - 48, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     _label);
  }

 private:
  // Shared by sizeHint and paintEvent, so that the text is measured in the font it is drawn with.
  [[nodiscard]] QFont labelFont() const {
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    return font;
  }
  bool _open = false;
  QString _label;
};

// A blue dot between the two counts.
class MapFilterStatDot final : public QWidget {
 public:
  explicit MapFilterStatDot(QWidget* parent) : QWidget(parent) { setFixedSize(6, 6); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QuillonTheme::withAlpha(filterSheetForeground(this), 0.25));
    painter.drawEllipse(rect());
  }
};

// Adding the two lines to the layout makes them children of the column, although they were created
// with another parent.
QWidget* filterSheetStatColumn(QuillonTextLine* count, QuillonTextLine* label, QWidget* parent) {
  auto* column = new QWidget(parent);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(count);
  layout->addWidget(label);
  return column;
}

// A row of chips wider than the sheet; the wheel scrolls it sideways.
class MapFilterChipStrip final : public QWidget {
 public:
  MapFilterChipStrip(const QList<MapSheetChip*>& chips, QWidget* parent)
      : QWidget(parent), _chips(chips) {
    for (MapSheetChip* chip : _chips) chip->setParent(this);
    // The first chip sets the height for the whole strip; without chips the strip takes no height.
    setFixedHeight(chips.isEmpty() ? 0 : chips.first()->sizeHint().height());
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }
  void wheelEvent(QWheelEvent* event) override {
    const QPoint delta = event->angleDelta();
    // A sideways delta is preferred, and a plain vertical wheel is used when there is none.
    scrollBy(delta.x() != 0 ? delta.x() : delta.y());
    event->accept();
  }

 private:
  [[nodiscard]] int contentWidth() const {
    // Each chip below adds a gap of 8 after itself, so the last one's is taken off in advance.
    // Chips of 60 and 80 give 32 + 68 + 88 = 188, which is 20 + 60 + 8 + 80 + 20.
    int w = 2 * kFilterSheetPadding - 8;
    for (MapSheetChip* chip : _chips) w += chip->sizeHint().width() + 8;
    return w;
  }
  void scrollBy(int delta) {
    // Half of the wheel delta is used, so a notch of 120 moves the chips by 60 pixels. The inner
    // max keeps the upper limit from going below 0 when the chips fit, as clamp needs ordered
    // limits.
    _offset = std::clamp(_offset - delta / 2, 0, std::max(0, contentWidth() - width()));
    place();
  }
  void place() {
    // Clamped again because a resize also lands here: with 500 pixels of chips, an offset of 200
    // is the end at width 300, but at width 400 the end is 100.
    _offset = std::clamp(_offset, 0, std::max(0, contentWidth() - width()));
    int x = kFilterSheetPadding - _offset;
    for (MapSheetChip* chip : _chips) {
      const QSize size = chip->sizeHint();
      chip->setGeometry(x, 0, size.width(), size.height());
      x += size.width() + 8;
    }
  }

  QList<MapSheetChip*> _chips;
  int _offset = 0;
};

// Here the row carries the side padding. The wagon strip adds its own instead, so that its chips
// can scroll right up to the sheet's edge.
QWidget* filterSheetWrapRow(const QList<MapSheetChip*>& chips, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(kFilterSheetPadding, 0, kFilterSheetPadding, 0);
  auto* wrap = new MapChipWrap(row);
  for (MapSheetChip* chip : chips) wrap->addChip(chip);
  layout->addWidget(wrap);
  return row;
}

}  // namespace

MapFilterSheet::MapFilterSheet(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("map_filter_sheet"));
  // paintEvent covers just the rounded shape, so Qt must not fill the corners around it.
  setAttribute(Qt::WA_NoSystemBackground);
  _content = new QWidget(this);
  auto* layout = new QVBoxLayout(_content);
  layout->setContentsMargins(0, 10, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(new DragHandle(_content));

  auto* stats = new QWidget(_content);
  auto* statsLayout = new QHBoxLayout(stats);
  statsLayout->setContentsMargins(kFilterSheetPadding, 12, kFilterSheetPadding, 16);
  statsLayout->setSpacing(14);
  _availableCount = new QuillonTextLine(QStringLiteral("0"), filterSheetCountStyle, stats);
  _activeCount = new QuillonTextLine(QStringLiteral("0"), filterSheetCountStyle, stats);
  _availableLabel = new QuillonTextLine(QString(), filterSheetMutedStyle, stats);
  _activeLabel = new QuillonTextLine(QString(), filterSheetMutedStyle, stats);
  statsLayout->addWidget(filterSheetStatColumn(_availableCount, _availableLabel, stats));
  statsLayout->addWidget(new MapFilterStatDot(stats), 0, Qt::AlignVCenter);
  statsLayout->addWidget(filterSheetStatColumn(_activeCount, _activeLabel, stats));
  statsLayout->addStretch(1);
  // A tap only reports itself; the pill changes once the owner calls setExpanded.
  _toggle =
      new QuillonTap(new MapFilterToggle(stats), {.onTap = [this] { emit toggleTapped(); }}, stats);
  statsLayout->addWidget(_toggle, 0, Qt::AlignVCenter);
  layout->addWidget(stats);

  // An empty placeholder that marks the place in the layout; applyTexts swaps it for the real
  // sections.
  _sections = new QWidget(_content);
  layout->addWidget(_sections);
  // The content is laid out at the open height: what it does not fill stays below it, so the
  // closed sheet shows its top rows rather than the middle of a stretched column.
  layout->addStretch(1);
  // Comes last because it writes to the labels and the toggle and replaces the placeholder, which
  // must all exist by now.
  applyTexts();
}

// paintEvent picks its colours from the light or dark mode, so a palette change needs a repaint. A
// new parent can bring another language scope, so the sheet follows again.
void MapFilterSheet::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) update();
  if (event->type() == QEvent::ParentChange) followLanguage();
}

void MapFilterSheet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  followLanguage();
}

// Hands over applyTexts as the callback, which makes every language change rebuild the chips.
void MapFilterSheet::followLanguage() {
  LocalizationScope::follow(this, _scope, [this] { applyTexts(); });
}

void MapFilterSheet::applyTexts() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  _availableLabel->setText(l10n.tr(QStringLiteral("available")));
  _activeLabel->setText(l10n.tr(QStringLiteral("active")));
  updateToggle();
  // The chips carry translated labels and wagon names: the sections are made again.
  auto* sections = new QWidget(_content);
  // Replace before deleting: a deleted widget drops out of the layout, and the new one would have
  // no place to take over above the stretch.
  static_cast<QBoxLayout*>(_content->layout())->replaceWidget(_sections, sections);
  delete _sections;
  _sections = sections;
  // These chips were children of the deleted sections, so the lists now hold dangling pointers.
  // They and the ids must be empty before buildSections appends, or the indexes would no longer
  // line up.
  _priceChips.clear();
  _wagonChips.clear();
  _incotermChips.clear();
  _wagonIds.clear();
  buildSections();
  // The new widget knows nothing of the open state, so a rebuild while closed has to hide it
  // again.
  _sections->setVisible(_expanded);
}

// Fills the current _sections, which must be new and without a layout, and appends to chip lists
// that must be empty. Chips are added in the order in which updateSelection later walks them.
void MapFilterSheet::buildSections() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* outer = new QVBoxLayout(_sections);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* separator = new QWidget(_sections);
  separator->setFixedHeight(1);
  // The separator only reserves one pixel of height. paintEvent finds it by this name and draws
  // the line at its place.
  separator->setObjectName(QStringLiteral("map_filter_separator"));
  outer->addWidget(separator);

  auto* body = new QWidget(_sections);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 16, 0, 24);
  column->setSpacing(10);
  // Captions go straight into the column, so each call must come just before the chips it heads.
  const auto caption = [&](const QString& text) {
    auto* row = new QWidget(body);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(kFilterSheetPadding, 6, kFilterSheetPadding, 0);
    layout->addWidget(new QuillonTextLine(text.toUpper(), filterSheetCaptionStyle, row));
    column->addWidget(row);
  };

  caption(l10n.tr(QStringLiteral("PRICE")));
  for (const movexamap::PriceBand& band : movexamap::priceBands(l10n.tr("allLabel"))) {
    // The band is copied into the callback, since the loop variable is gone by the time of a tap.
    _priceChips << new MapSheetChip(band.label, false,
                                    [this, band] { emit priceChosen(band.min, band.max); });
  }
  column->addWidget(filterSheetWrapRow(_priceChips, body));

  caption(l10n.tr(QStringLiteral("vehicleType")));
  // Ids run parallel to the wagon chips, one entry for each. Index 0 has no id and means no wagon
  // filter.
  _wagonIds << std::nullopt;
  _wagonChips << new MapSheetChip(l10n.tr("allLabel"), false,
                                  [this] { emit wagonTypeChosen(std::nullopt); });
  for (const WagonTypeRecord& record : WagonTypesCatalog::localized(&l10n)) {
    const QString id = record.id;
    _wagonIds << id;
    _wagonChips << new MapSheetChip(record.name, false, [this, id] { emit wagonTypeChosen(id); });
  }
  column->addWidget(new MapFilterChipStrip(_wagonChips, body));

  caption(l10n.tr(QStringLiteral("INCOTERM")));
  for (const QString& text : movexamap::incotermChips()) {
    // The text "All" stands for no filter and is not translated, because updateSelection looks for
    // the same text on the label.
    const std::optional<QString> value =
        text == QLatin1String("All") ? std::nullopt : std::optional<QString>(text);
    _incotermChips << new MapSheetChip(text, false, [this, value] { emit incotermChosen(value); });
  }
  column->addWidget(filterSheetWrapRow(_incotermChips, body));
  column->addStretch(1);
  outer->addWidget(body, 1);
  // The chips were all made unselected, so the marks are set again from the stored filters.
  updateSelection();
}

void MapFilterSheet::setCounts(int available, int active) {
  _availableCount->setText(QString::number(available));
  _activeCount->setText(QString::number(active));
}

QString MapFilterSheet::availableText() const { return _availableCount->text(); }
QString MapFilterSheet::activeText() const { return _activeCount->text(); }

// Price chips first, then wagon, then incoterm. The pointers last until the next applyTexts, which
// deletes the chips.
QList<MapSheetChip*> MapFilterSheet::chips() const {
  return _priceChips + _wagonChips + _incotermChips;
}

void MapFilterSheet::setExpanded(bool expanded) {
  // A repeated call with the same state costs no new label or layout.
  if (_expanded == expanded) return;
  _expanded = expanded;
  updateToggle();
  _sections->setVisible(expanded);
}

void MapFilterSheet::updateToggle() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // The casts rely on the constructor having wrapped a MapFilterToggle in a QuillonTap; a change
  // there must be made here too.
  auto* toggle = static_cast<MapFilterToggle*>(static_cast<QuillonTap*>(_toggle)->child());
  toggle->setOpen(_expanded,
                  l10n.tr(_expanded ? QStringLiteral("Close") : QStringLiteral("Filter")));
  // "Filter" and "Close" differ in width, and it is the wrapper that sits in the row's layout, so
  // it must ask for a new measurement as well.
  _toggle->updateGeometry();
}

// Only moves the marks and emits nothing, so an owner can call it in answer to a chip's signal
// without a loop.
void MapFilterSheet::setFilters(const Filters& filters) {
  _filters = filters;
  updateSelection();
}

void MapFilterSheet::updateSelection() {
  // Only the limits are compared, so the label can stay empty. Band i belongs to chip i because
  // buildSections made the chips from the same function in the same order.
  const auto bands = movexamap::priceBands(QString());
  for (int i = 0; i < _priceChips.size(); ++i) {
    // The comparison is exact, so the filters must carry the very values a chip emitted. A range
    // that equals no band leaves every price chip unmarked.
    _priceChips[i]->setSelected(bands[i].min == _filters.minPrice &&
                                bands[i].max == _filters.maxPrice);
  }
  for (int i = 0; i < _wagonChips.size(); ++i) {
    // Two empty optionals are equal, which marks the first chip when no wagon type is set.
    _wagonChips[i]->setSelected(_wagonIds[i] == _filters.wagonType);
  }
  for (MapSheetChip* chip : _incotermChips) {
    chip->setSelected(_filters.incoterm ? chip->label() == *_filters.incoterm
                                        : chip->label() == QLatin1String("All"));
  }
}

// Sets the height the content is laid out at, apart from the sheet's own. With 420 here and a
// sheet of 120, the lower 300 pixels are cut off, and dragging the sheet up uncovers rows that are
// already in place.
void MapFilterSheet::setContentHeight(int height) {
  _contentHeight = height;
  _content->setGeometry(0, 0, width(), std::max(height, this->height()));
}

void MapFilterSheet::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The larger of the two heights is used, so a sheet pulled beyond the content height still gives
  // its content the full area.
  _content->setGeometry(0, 0, width(), std::max(_contentHeight, height()));
}

void MapFilterSheet::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool light = filterSheetIsLight(this);
  QPainterPath path;
  // The box reaches 24 pixels below the widget, so the rounded bottom corners and the bottom
  // outline fall outside and the sheet looks joined to the edge below.
  const QRectF box(0, 0, width(), height() + kFilterSheetRadius);
  path.addRoundedRect(box, kFilterSheetRadius, kFilterSheetRadius);
  painter.fillPath(path, light ? QColor(Qt::white) : QColor(0x12, 0x12, 0x12));
  painter.setPen(QPen(QuillonTheme::withAlpha(light ? Qt::black : Qt::white, 0.08), 1));
  painter.drawPath(path);
  if (_expanded) {
    const QWidget* separator = _sections->findChild<QWidget*>("map_filter_separator");
    if (separator) {
      // The separator lies two widgets deeper, so its position is converted to the sheet's
      // coordinates before the inset line is drawn.
      const QPoint at = separator->mapTo(this, QPoint(0, 0));
      painter.fillRect(QRect(kFilterSheetPadding, at.y(), width() - 2 * kFilterSheetPadding, 1),
                       QuillonTheme::withAlpha(light ? Qt::black : Qt::white, 0.08));
    }
  }
}

// Vertical drags move the sheet; horizontal ones are taken and dropped, so neither the map nor
// the driver frame sees them.
void MapFilterSheet::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  _pressAt = event->position();
  _lastY = event->scenePosition().y();
  _dragging = false;
  _horizontal = false;
  event->accept();
}

void MapFilterSheet::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  // Without a left press there is nothing to measure from. Once a gesture counts as horizontal, it
  // stays so until the release, even if it turns vertical.
  if (!_pressAt || _horizontal) return;
  const QPointF delta = event->position() - *_pressAt;
  if (!_dragging) {
    // Up to this distance the direction is open: (4, 5) waits, (3, 7) starts a drag and (8, 7) is
    // horizontal. A tie such as (7, 7) counts as vertical.
    if (std::abs(delta.x()) < 6 && std::abs(delta.y()) < 6) return;
    if (std::abs(delta.x()) > std::abs(delta.y())) {
      _horizontal = true;
      return;
    }
    _dragging = true;
    emit dragStarted();
  }
  // Window coordinates: the sheet itself moves under the pointer.
  const double y = event->scenePosition().y();
  // Sends the step since the last event, negative when moving up. _lastY still holds the press
  // position at first, so the threshold distance is not lost: a press at 500 followed by moves to
  // 492 and 489 sends -8 and then -3.
  emit dragMoved(y - _lastY);
  _lastY = y;
}

void MapFilterSheet::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // Only a gesture that sent dragStarted sends dragEnded, so a plain click or a horizontal swipe
  // ends silently.
  if (_dragging) emit dragEnded();
  _pressAt.reset();
  _dragging = false;
  _horizontal = false;
}

}  // namespace tellumo::app

#include "moc_map_filter_sheet.cpp"
