// The cards of the stop sheets: the scan-phase status, the waiting time with its charges, the
// loading timer and the vehicle section to load into (or unload from).
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/navigation_stop_rules.h"
#include "modules/movexa/navigation_modal/pickup_sheet.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

const QColor kGreen(0x2E, 0xB8, 0x5C);
const QColor kRed(0xE5, 0x39, 0x35);
const QColor kOrange(0xFB, 0x8C, 0x00);
const QColor kBlue(0x1E, 0x88, 0xE5);

// A rounded box filled with a soft gradient from `from` to `to`.
class TintBox : public QWidget {
 public:
  explicit TintBox(QWidget* parent = nullptr) : QWidget(parent) {}
  // The border takes the `from` colour at 2.2 times the fill's alpha, so a fill of 0.10 gets a
  // border of 0.22 and the edge stays visible on a soft tint.
  void setTint(QColor from, QColor to, double alpha) {
    _from = ui::withAlpha(from, alpha);
    _to = ui::withAlpha(to, alpha);
    _border = ui::withAlpha(from, alpha * 2.2);
    update();
  }
  double radius = 14;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(rect().topLeft(), rect().bottomRight());
    fill.setColorAt(0, _from);
    fill.setColorAt(1, _to);
    p.setPen(QPen(_border, 1));
    p.setBrush(fill);
    // A pen one pixel wide is centred on its path. Moving the path in by half a pixel keeps the
    // whole stroke inside the widget; on the bare rectangle the outer half would be cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  }

 private:
  QColor _from, _to, _border;
};

// A thin bar: the track over the full width and the filled part on top. `value` is expected in [0,
// 1], the range in which WaitingFigures keeps its progress.
class ProgressLine final : public QWidget {
 public:
  ProgressLine() { setFixedHeight(6); }
  void set(double value, QColor color, QColor track) {
    _value = value, _color = color, _track = track;
    update();
  }
  [[nodiscard]] double value() const { return _value; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_track);
    p.drawRoundedRect(rect(), 3, 3);
    // At zero the bare track remains.
    if (_value <= 0) return;
    p.setBrush(_color);
    // A bar 200 wide with a value of 0.25 is filled for 50.
    p.drawRoundedRect(QRectF(0, 0, width() * _value, height()), 3, 3);
  }

 private:
  double _value = 0;
  QColor _color, _track;
};

ui::Text* cardText(const QString& text, double size, int weight, QColor color, const char* name) {
  auto* label = new ui::Text(text, size, weight, color);
  // Lines wrap rather than widen a narrow side sheet.
  label->setWordWrap(true);
  if (name) label->setObjectName(QString::fromLatin1(name));
  return label;
}

// Shows the waiting time in one of two looks: free time counting down in green, or chargeable time
// counting up in red. The constructor lays out empty labels and refresh writes what changes, so
// both looks use the same widgets.
class WaitingTimeCard final : public TickingStopCard {
 public:
  WaitingTimeCard(NavigationModalState* owner, bool light)
      : TickingStopCard(owner, owner->_cardRefreshIntervalMs), _light(light) {
    setObjectName(QStringLiteral("waiting_card"));
    const AppLocalizations& l10n = owner->_l10n();
    _box = new TintBox(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_box);
    auto* column = new QVBoxLayout(_box);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);

    auto* header = ui::row(10);
    _glyph = new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Clock, kGreen, 20, ui::tint(light, 0.06), 36, 10});
    header->addWidget(_glyph);
    auto* titles = ui::column(2);
    _title = cardText(QString(), 15, 700, ui::foreground(light), "waiting_title");
    _line = cardText(QString(), 12, 500, ui::tint(light, 0.6), "waiting_line");
    titles->addWidget(_title);
    titles->addWidget(_line);
    header->addLayout(titles, 1);
    // An empty holder that keeps the pill's place in the header; refresh puts a newly made pill
    // into it whenever the amount changes.
    _pill = new QWidget;
    _pill->setObjectName(QStringLiteral("waiting_charge_pill"));
    _pillRow = ui::row(0);
    _pill->setLayout(_pillRow);
    header->addWidget(_pill, 0, Qt::AlignTop);
    column->addLayout(header);

    auto* figures = ui::row(12);
    auto* left = ui::column(2);
    _elapsed = cardText(QString(), 26, 800, ui::foreground(light), "waiting_elapsed");
    left->addWidget(_elapsed);
    left->addWidget(cardText(l10n.tr(QStringLiteral("timeElapsed")), 11, 600,
                             ui::tint(light, 0.55), "waiting_elapsed_label"));
    auto* right = ui::column(2);
    _remaining = cardText(QString(), 26, 800, kGreen, "waiting_remaining");
    _remaining->setAlignment(Qt::AlignRight);
    _remainingLabel = cardText(QString(), 11, 600, ui::tint(light, 0.55), "waiting_remaining_label");
    _remainingLabel->setAlignment(Qt::AlignRight);
    right->addWidget(_remaining);
    right->addWidget(_remainingLabel);
    figures->addLayout(left, 1);
    figures->addLayout(right, 1);
    column->addLayout(figures);

    _progress = new ProgressLine;
    _progress->setObjectName(QStringLiteral("waiting_progress"));
    column->addWidget(_progress);

    _warning = ui::box(ui::row(6));
    _warning->setObjectName(QStringLiteral("waiting_warning"));
    // The cast relies on the box keeping the row it was just given as its layout.
    static_cast<QHBoxLayout*>(_warning->layout())
        ->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Warning, kOrange, 16}));
    static_cast<QHBoxLayout*>(_warning->layout())
        ->addWidget(cardText(l10n.tr(QStringLiteral("freeTimeExpiringSoon")), 12, 700, kOrange,
                             nullptr),
                    1);
    column->addWidget(_warning);
    // Called at this point because the labels exist and the object is already a WaitingTimeCard;
    // in the base constructor refresh would still be pure virtual.
    refresh();
  }

  void refresh() override {
    NavigationModalState* s = state();
    // Once the screen is gone the card keeps its last figures until its sheet removes it.
    if (!s) return;
    const AppLocalizations& l10n = s->_l10n();
    // With 30 free minutes and 1700 seconds elapsed, 100 seconds remain and the warning shows. At
    // 1925 seconds the free 1800 are used up and the card shows "+2m 5s", the 125 seconds beyond
    // them. At exactly 1800 nothing remains and the charge look already applies.
    const navstops::WaitingFigures f =
        navstops::waitingFigures(s->_waitingFreeMinutes, s->_waitingElapsedSeconds);
    const bool over = f.overFree;
    if (over) {
      _box->setTint(kRed, kOrange, 0.10);
      _title->setText(l10n.tr(QStringLiteral("waitingCharges")));
      _line->setText(AppSettings::instance().formatCurrency(s->_waitingRatePerHour) +
                     QStringLiteral(" / hr"));
      // `remaining` is zero or below in this branch, so the time beyond the free part is worked
      // out from the other two figures and gets a plus sign.
      _remaining->setText(u'+' + NavigationModalState::_formatWaitingTime(f.elapsed - f.freeSeconds));
      _remaining->setColor(kRed);
      _remainingLabel->setText(l10n.tr(QStringLiteral("chargeable")));
      _elapsed->setColor(kRed);
    } else {
      _box->setTint(kGreen, kBlue, 0.10);
      _title->setText(l10n.tr(QStringLiteral("freeWaiting")));
      _line->setText(QString::number(s->_waitingFreeMinutes) + QStringLiteral(" min free"));
      _remaining->setText(NavigationModalState::_formatWaitingTime(f.remaining));
      _remaining->setColor(kGreen);
      _remainingLabel->setText(l10n.tr(QStringLiteral("freeRemaining")));
      // The colour has to be set back here as well: the same label turns red in the other branch,
      // and the state may return to free time while the card lives.
      _elapsed->setColor(ui::foreground(_light));
    }
    _glyph->setStyle(ui::GlyphStyle{QuillonGlyph::Clock, over ? kRed : kGreen, 20,
                                    ui::tint(_light, 0.06), 36, 10});
    _elapsed->setText(NavigationModalState::_formatWaitingTime(f.elapsed));
    // The free time can be over while the amount is still zero; the pill waits for a real charge.
    const bool charged = over && s->_totalWaitingCharges > 0;
    const QString pillText =
        u'+' + AppSettings::instance().formatCurrency(s->_totalWaitingCharges);
    // Rebuilds the pill just when its visibility or text differs, and not on every tick.
    // isVisibleTo asks about the pill itself, where isVisible would be false whenever the card or
    // its sheet is hidden. The first refresh gets through in either case, as `_pillText` is still
    // empty and the new text begins with a plus.
    if (charged != _pill->isVisibleTo(this) || pillText != _pillText) {
      while (QLayoutItem* item = _pillRow->takeAt(0)) {
        // The widget is deleted apart from its item, because deleting a layout item leaves the
        // widget alive.
        delete item->widget();
        delete item;
      }
      if (charged) _pillRow->addWidget(ui::pill(pillText, Qt::white, kRed, 12, 700));
      _pill->setVisible(charged);
      _pillText = pillText;
    }
    _progress->set(f.progress, over ? kRed : kGreen, ui::tint(_light, 0.08));
    // The warning needs remaining time above zero, so it is not shown together with the charge
    // look.
    _warning->setVisible(f.expiringSoon);
  }

 private:
  bool _light;
  TintBox* _box;
  ui::Glyph* _glyph;
  ui::Text* _title;
  ui::Text* _line;
  QWidget* _pill;
  QHBoxLayout* _pillRow;
  QString _pillText;
  ui::Text* _elapsed;
  ui::Text* _remaining;
  ui::Text* _remainingLabel;
  ProgressLine* _progress;
  QWidget* _warning;
};

// Shows the loading time and counts nothing itself: the seconds come from the screen's state, so
// closing and reopening the sheet does not restart the clock.
class LoadingTimerCard final : public TickingStopCard {
 public:
  explicit LoadingTimerCard(NavigationModalState* owner)
      : TickingStopCard(owner, owner->_cardRefreshIntervalMs) {
    setObjectName(QStringLiteral("loading_card"));
    auto* box = new TintBox(this);
    // The fill is opaque and the same in both themes, which is why the texts are plain white and
    // the card takes no `light` argument.
    box->setTint(QColor(0x1B, 0x5E, 0x20), QColor(0x2E, 0x7D, 0x32), 1.0);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    row->addWidget(new ui::Glyph(
        ui::GlyphStyle{QuillonGlyph::Box, Qt::white, 22, ui::withAlpha(Qt::white, 0.15), 40, 12}));
    auto* texts = ui::column(2);
    texts->addWidget(cardText(QStringLiteral("Loading timer running"), 12, 600,
                              ui::withAlpha(Qt::white, 0.8), nullptr));
    _time = cardText(QString(), 28, 800, Qt::white, "loading_time");
    texts->addWidget(_time);
    row->addLayout(texts, 1);
    row->addWidget(ui::pill(owner->_l10n().tr(QStringLiteral("checkoutScan")), QColor(0x1B, 0x5E, 0x20),
                            Qt::white, 12, 700),
                   0, Qt::AlignVCenter);
    // Gives the time label its text before the card is first shown.
    refresh();
  }

  void refresh() override {
    // Without a screen the last time stays on the card.
    if (NavigationModalState* s = state()) {
      _time->setText(navstops::formatLoadingClock(s->_loadingElapsedSeconds));
    }
  }

 private:
  ui::Text* _time;
};

// The load space from the cab backwards: a narrow cab block, then one block per section.
class SectionStrip final : public QWidget {
 public:
  // Keeps its own copy of the layout, so the strip does not depend on the order's record
  // afterwards; a changed section gets a new card with a new strip.
  SectionStrip(navstops::SectionLayout layout, bool light, QColor accent)
      : _layout(std::move(layout)), _light(light), _accent(accent) {
    setObjectName(QStringLiteral("section_strip"));
    setFixedHeight(80);
  }
  // The blocks' rectangles, in strip order (tests read the widths).
  [[nodiscard]] std::vector<QRectF> blockRects() const {
    // The cab takes 28 and a gap of 2, the blocks are 1 apart, and the rest is divided by share.
    // With a width of 332 and shares 1, 1 and 2 the room is 332 - 28 - 2 - 2 = 300: the blocks are
    // 75, 75 and 150 wide and start at 30, 106 and 182, so the last one ends at the right edge.
    std::vector<QRectF> rects;
    const double cab = 28;
    double total = 0;
    for (const navstops::SectionBlock& b : _layout.blocks) total += b.share;
    const double gaps = double(_layout.blocks.size()) - 1;
    // The lower bound keeps a strip narrower than the cab and gaps from producing negative widths.
    const double room = std::max(0.0, width() - cab - 2 - gaps);
    double x = cab + 2;
    for (const navstops::SectionBlock& b : _layout.blocks) {
      // Shares that add up to zero give blocks without width instead of a division by zero.
      const double w = total > 0 ? room * b.share / total : 0;
      rects.emplace_back(x, 0, w, height());
      x += w + 1;
    }
    return rects;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor plain = _light ? Qt::white : QColor(0x1C, 0x1C, 0x1E);
    const QColor line = ui::tint(_light, 0.12);
    QRectF cab(0, 0, 28, height());
    p.setPen(QPen(line, 1));
    p.setBrush(ui::tint(_light, 0.05));
    p.drawRoundedRect(cab.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    paintQuillonGlyph(p, QuillonGlyph::Box, QRectF(cab.center() - QPointF(8, 8), QSizeF(16, 16)),
                      ui::tint(_light, 0.25), kQuillonIconStroke);
    // Painting takes its rectangles from the same method that the tests read, so the two can't
    // drift apart.
    const std::vector<QRectF> rects = blockRects();
    for (std::size_t i = 0; i < rects.size(); ++i) {
      // A `chosen` of -1 matches no index, and then all blocks are drawn plain.
      const bool chosen = int(i) == _layout.chosen;
      p.setPen(QPen(chosen ? _accent.darker(115) : line, 1));
      p.setBrush(chosen ? _accent : plain);
      p.drawRoundedRect(rects[i].adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
      QFont f = font();
      f.setPixelSize(18);
      f.setWeight(QFont::Bold);
      p.setFont(f);
      p.setPen(chosen ? Qt::white : ui::tint(_light, 0.7));
      QRectF numberBox = rects[i];
      // The chosen block gives its number the upper 62 percent, 49.6 of the 80 in height, which
      // leaves room for the arrow below; a plain block centres the number over the full height.
      numberBox.setHeight(chosen ? height() * 0.62 : height());
      p.drawText(numberBox, Qt::AlignCenter, QString::number(i + 1));
      if (chosen) {
        // The arrow's centre lies at 59.2 of 80. It points down, from 55.2 at its flat side to
        // 64.2 at its tip, and so stays clear of the number's box.
        const QPointF c(rects[i].center().x(), height() * 0.74);
        QPainterPath arrow(c + QPointF(-6, -4));
        arrow.lineTo(c + QPointF(6, -4));
        arrow.lineTo(c + QPointF(0, 5));
        arrow.closeSubpath();
        p.fillPath(arrow, Qt::white);
      }
    }
  }

 private:
  navstops::SectionLayout _layout;
  bool _light;
  QColor _accent;
};

}  // namespace

// Prepares the timer without starting it; showing the card does that. refresh is not called here,
// since it is pure virtual until the derived constructor runs, so each card makes the first call
// itself.
TickingStopCard::TickingStopCard(NavigationModalState* state, int intervalMs, QWidget* parent)
    : QWidget(parent), _state(state) {
  _tick.setInterval(intervalMs);
  // The timer is a member and the card is the receiver, so no tick arrives after the card is
  // destroyed.
  connect(&_tick, &QTimer::timeout, this, [this] { refresh(); });
}

void TickingStopCard::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Read before the timer starts, because the first tick comes a whole interval later and the
  // figures may have moved on while the card was hidden.
  refresh();
  _tick.start();
}

void TickingStopCard::hideEvent(QHideEvent* event) {
  // A hidden card does no work; the next show event catches up and starts the timer again.
  _tick.stop();
  QWidget::hideEvent(event);
}

QString NavigationModalState::_formatWaitingTime(int seconds) {
  return navstops::formatWaitingTime(seconds);
}

QString NavigationModalState::_formatClock(const std::optional<QDateTime>& time) {
  return navstops::formatClock(time);
}

// Used by the pickup and the delivery sheet; `forDelivery` decides whose times are shown. The
// phase and the times are read once, so the card does not follow a later scan: it has to be built
// again for that.
QWidget* NavigationModalState::_buildScanPhaseStatusCard(bool light, bool forDelivery) {
  const bool loading = _scanPhase == QLatin1String("loading");
  // Any phase other than "loading" is treated as the time before check-in.
  const QColor accent = loading ? kGreen : kOrange;
  auto* box = new TintBox;
  box->setObjectName(QStringLiteral("scan_status_card"));
  box->setTint(accent, accent, light ? 0.10 : 0.16);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(10);
  auto* top = ui::row(12);
  top->addWidget(new ui::Glyph(ui::GlyphStyle{loading ? QuillonGlyph::Seal : QuillonGlyph::Clock,
                                              accent, 20, ui::withAlpha(accent, 0.18), 36, 10}));
  auto* texts = ui::column(2);
  texts->addWidget(cardText(loading ? QStringLiteral("Next step: Scan check-out")
                                    : QStringLiteral("Next step: Scan check-in"),
                            15, 700, ui::foreground(light), "scan_status_title"));
  texts->addWidget(cardText(loading ? QStringLiteral("Timer is running.")
                                    : QStringLiteral("The timer starts after this."),
                            12, 500, ui::tint(light, 0.6), "scan_status_line"));
  top->addLayout(texts, 1);
  column->addLayout(top);
  auto* rule = new QWidget;
  rule->setFixedHeight(1);
  // The colour is written with its alpha. The plain name() would drop it and turn the faint rule
  // into a solid line.
  rule->setStyleSheet(QStringLiteral("background: %1;").arg(ui::tint(light, 0.1).name(QColor::HexArgb)));
  column->addWidget(rule);
  // References are enough, as both times are formatted before the method returns. A scan that has
  // not happened yet is shown as "--:--".
  const auto& in = forDelivery ? _buyerCheckInAt : _sellerCheckInAt;
  const auto& out = forDelivery ? _buyerCheckOutAt : _sellerCheckOutAt;
  auto* times = ui::row(8);
  times->addWidget(cardText(QStringLiteral("Check-in ") + _formatClock(in), 13, 600,
                            ui::tint(light, 0.75), "scan_status_check_in"));
  times->addStretch(1);
  times->addWidget(cardText(QStringLiteral("Check-out ") + _formatClock(out), 13, 600,
                            ui::tint(light, 0.75), "scan_status_check_out"));
  column->addLayout(times);
  return box;
}

// The card is returned without a parent; the layout it is added to takes it over. It refreshes
// itself from then on.
QWidget* NavigationModalState::_buildWaitingTimeCard(bool light) {
  return new WaitingTimeCard(this, light);
}

QWidget* NavigationModalState::_buildLoadingTimerCard() { return new LoadingTimerCard(this); }

// Makes the card that names the section and marks it in the strip. The labels carry the title,
// hint and accent, so another stop can use the same card with its own words; the pickup sheet
// passes none and gets the defaults.
QWidget* NavigationModalState::_buildVehicleSectionCard(const Json& record, bool light,
                                                        const VehicleSectionCardLabels& labels) {
  const AppLocalizations& l10n = _l10n();
  // The translated word is handed in because the layout rules work without a screen and its
  // translations.
  const navstops::SectionLayout layout = navstops::sectionLayout(record, l10n.tr(QStringLiteral("back")));
  // Callers must expect null: an order without a section to show gets no card.
  if (!layout.shown) return nullptr;
  auto* box = new TintBox;
  box->setObjectName(QStringLiteral("section_card"));
  box->setTint(kBlue, kBlue, light ? 0.06 : 0.12);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(12);
  auto* header = ui::row(12);
  header->addWidget(new ui::Glyph(
      ui::GlyphStyle{QuillonGlyph::CubeBox, kBlue, 20, ui::withAlpha(kBlue, 0.15), 36, 10}));
  auto* texts = ui::column(2);
  texts->addWidget(cardText(l10n.tr(labels.titleKey), 12, 600, ui::tint(light, 0.6), nullptr));
  texts->addWidget(cardText(layout.title, 16, 800, ui::foreground(light), "section_title"));
  header->addLayout(texts, 1);
  // The index counts from 0 and people count from 1, so index 1 is shown as "2", the same number
  // the strip paints on its second block. It is shown even when no block is marked.
  auto* number = cardText(QString::number(layout.index + 1), 16, 800, Qt::white, "section_number");
  number->setAlignment(Qt::AlignCenter);
  number->setFixedSize(36, 36);
  number->setStyleSheet(QStringLiteral("background: black; border-radius: 8px;"));
  header->addWidget(number);
  column->addLayout(header);
  column->addWidget(new SectionStrip(layout, light, labels.accent));
  auto* hint = ui::row(8);
  hint->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Info, labels.accent, 16}));
  hint->addWidget(cardText(l10n.tr(labels.hintKey), 12, 600, labels.accent, "section_hint"), 1);
  column->addLayout(hint);
  return box;
}

}  // namespace tellumo::app
