/*
 * Draws the small controls of the navigation screen by hand with QPainter and keeps their look in
 * one shared style value. Setters compare incoming content with what is shown and ask for a
 * repaint or a new layout where it differs, so frequent refreshes stay cheap. Press feedback and
 * the completion card are driven by QVariantAnimation: each new value requests a repaint, and the
 * paint code works the scale and opacity out of the current value. The wrapping row uses one
 * routine for both measuring and placing its children. The completion overlay blurs its backdrop
 * when it is set, then reuses that image in every frame.
 */
#include "modules/movexa/navigation_modal/navigation_screen_widgets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/navigation_painters.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/quillon_blur.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/tellumo_loading_indicator.h"

namespace tellumo::app {

namespace {

const NavigationScreenStyle kStyle;

// Starts from the widget's own font, so family and other traits carry over. Pixel sizes in Qt are
// whole numbers, so a fractional size is rounded to the nearest one.
QFont widgetsFont(const QWidget* widget, double pixelSize, QFont::Weight weight) {
  QFont font = widget->font();
  font.setPixelSize(int(std::lround(pixelSize)));
  font.setWeight(weight);
  return font;
}

}  // namespace

// --- TopNavButton ---------------------------------------------------------------------------

TopNavButton::TopNavButton(QuillonGlyph icon, std::function<void()> action, bool light,
                           QWidget* parent)
    : QWidget(parent), _light(light) {
  setFixedSize(kStyle.topButtonSize, kStyle.topButtonSize);
  auto* glyph = new driverui::Glyph(
      {.glyph = icon, .color = driverui::tint(light, 0.45), .size = kStyle.topIconSize});
  glyph->setFixedSize(kStyle.topButtonSize, kStyle.topButtonSize);
  _glyph = glyph;
  QuillonTapOptions options;
  options.onTap = std::move(action);
  auto* tap = new QuillonTap(glyph, std::move(options), this);
  // setFixedSize() has already resized the button, so rect() is the full 36 by 36 here. The size
  // never changes afterwards, which is why no resize handler has to move the tap area.
  tap->setGeometry(rect());
  setCursor(Qt::PointingHandCursor);
}

// The cast holds because the constructor is the one place that assigns _glyph, and it stores a
// driverui::Glyph. Changing a copy of the style keeps the tint and icon size as they were.
void TopNavButton::setGlyph(QuillonGlyph icon) {
  auto* glyph = static_cast<driverui::Glyph*>(_glyph);
  if (glyph->style().glyph == icon) return;
  driverui::GlyphStyle style = glyph->style();
  style.glyph = icon;
  glyph->setStyle(style);
}

// --- NavCloseButton -------------------------------------------------------------------------

NavCloseButton::NavCloseButton(std::function<void()> action, QWidget* parent)
    : QWidget(parent), _action(std::move(action)) {
  setFixedSize(kStyle.topButtonSize, kStyle.topButtonSize);
  setCursor(Qt::PointingHandCursor);
  // Runs linearly from 0 (at rest) to 1 (fully pressed); the easing is applied in currentScale().
  // Both end values must be doubles, or the interpolation would step between whole numbers.
  _ctrl = new QVariantAnimation(this);
  _ctrl->setStartValue(0.0);
  _ctrl->setEndValue(1.0);
  _ctrl->setDuration(kStyle.closePressMs);
  connect(_ctrl, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

// Maps progress to size: 0 gives 1.0, 1 gives 0.76, and halfway the eased value is 0.5, so 1 -
// 0.24 * 0.5 = 0.88.
double NavCloseButton::currentScale() const {
  const double t = QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(_ctrl->currentValue().toDouble());
  return 1.0 + (kStyle.closePressedScale - 1.0) * t;
}

void NavCloseButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = currentScale();
  const QPointF c = QRectF(rect()).center();
  // Moving the centre to the origin and back makes the circle shrink around its middle instead of
  // towards the top left corner.
  p.translate(c);
  p.scale(s, s);
  p.translate(-c);
  p.setPen(Qt::NoPen);
  p.setBrush(kStyle.closeRed);
  p.drawEllipse(QRectF(rect()));
  const double half = kStyle.closeCrossSize / 2;
  paintQuillonGlyph(p, QuillonGlyph::Close, QRectF(c.x() - half, c.y() - half, 2 * half, 2 * half),
                    Qt::white, 2.4);
}

void NavCloseButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  _pressed = true;
  _inside = true;
  // If the button is still growing back, the running animation turns round where it is and start()
  // does nothing; from rest it begins at full size.
  _ctrl->setDirection(QAbstractAnimation::Forward);
  _ctrl->start();
}

void NavCloseButton::mouseMoveEvent(QMouseEvent* event) {
  if (!_pressed) return;
  // Qt keeps sending moves to the pressed widget after the pointer has left it, so this test can
  // turn false and later true again.
  const bool inside = rect().contains(event->position().toPoint());
  // Acts only when the pointer crosses the edge; moves that stay on one side leave the animation
  // alone.
  if (inside == _inside) return;
  _inside = inside;
  // Dragged off: the press is cancelled and the button grows back.
  _ctrl->setDirection(inside ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
  if (_ctrl->state() != QAbstractAnimation::Running) _ctrl->start();
}

void NavCloseButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !_pressed) return;
  _pressed = false;
  // Firing depends on where the pointer last was: a release after dragging off does nothing, while
  // dragging back in arms the button again.
  const bool fire = _inside;
  _ctrl->setDirection(QAbstractAnimation::Backward);
  if (_ctrl->state() != QAbstractAnimation::Running) _ctrl->start();
  // The callback runs last, once the press state is reset, and no member is used after it returns.
  if (fire && _action) _action();
}

// --- MetricPill -----------------------------------------------------------------------------

MetricPill::MetricPill(const QString& label, const QColor& color, bool muted, QuillonGlyph icon,
                       QWidget* parent)
    : QWidget(parent), _label(label), _color(color), _icon(icon) {
  // Muting is stored in the colour's own alpha, so icon, text and fill all pick it up, and color()
  // returns the faded colour.
  if (muted) _color.setAlphaF(0.45f);
  setFont(widgetsFont(this, kStyle.pillTextSize, QFont::Bold));
  QFont f = font();
  f.setLetterSpacing(QFont::AbsoluteSpacing, -0.1);
  setFont(f);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MetricPill::setLabel(const QString& label) {
  if (label == _label) return;
  // Measured before the label is replaced. A ticking figure that keeps its width only repaints; a
  // new width also makes the row place its pills again. The height depends on the font alone, so
  // it needs no check.
  const int before = sizeHint().width();
  _label = label;
  if (sizeHint().width() != before) updateGeometry();
  update();
}

void MetricPill::setColor(const QColor& color, bool muted) {
  // The alpha is applied before comparing because _color already contains it; comparing the raw
  // colour would make a muted pill look changed on every call.
  QColor next = color;
  if (muted) next.setAlphaF(0.45f);
  if (next == _color) return;
  _color = next;
  update();
}

// Must mirror paintEvent(): the same font, padding and 4-pixel icon gap. A label 50 wide with an
// icon needs 50 + 20 + 13 + 4 = 87.
QSize MetricPill::sizeHint() const {
  const QFontMetrics fm(font());
  int width = fm.horizontalAdvance(_label) + kStyle.pillPadding.left() + kStyle.pillPadding.right();
  if (_icon != QuillonGlyph::None) width += int(kStyle.pillIconSize) + 4;
  return {width, fm.height() + kStyle.pillPadding.top() + kStyle.pillPadding.bottom()};
}

void MetricPill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = _color;
  // Multiplies instead of setting 0.10 outright, so a muted pill's fill fades too: 0.45 * 0.10 =
  // 0.045.
  fill.setAlphaF(_color.alphaF() * 0.10f);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(rect()), kStyle.pillRadius, kStyle.pillRadius);
  double x = kStyle.pillPadding.left();
  if (_icon != QuillonGlyph::None) {
    const double size = kStyle.pillIconSize;
    paintQuillonGlyph(p, _icon, QRectF(x, (height() - size) / 2, size, size), _color);
    x += size + 4;
  }
  p.setPen(_color);
  p.setFont(font());
  // The text starts at 10, or at 27 after an icon, and its box runs to the pill's right edge,
  // leaving the right padding as slack.
  p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, _label);
}

// --- NavigationWrapRow ----------------------------------------------------------------------

NavigationWrapRow::NavigationWrapRow(QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// Walks the children and returns the height they need at this width; with apply it also moves
// them. Sharing one pass keeps the measured height and the real layout in step. Order follows
// children(), so raise() or lower() on a pill would reorder the row.
int NavigationWrapRow::place(int width, bool apply) const {
  constexpr int gap = 8;
  int x = 0;
  int y = 0;
  int rowHeight = 0;
  for (QObject* object : children()) {
    auto* child = qobject_cast<QWidget*>(object);
    // isHidden() rather than !isVisible(): pills in a row that is not on screen yet must still be
    // counted when measuring.
    if (!child || child->isHidden()) continue;
    const QSize size = child->sizeHint();
    // With width 200 and pills 90, 80 and 70 wide, the second starts at 98 and ends at 178; the
    // third would start at 186 and end at 256, so it wraps. The x > 0 test lets a pill wider than
    // the row keep its own line without an empty one above it.
    if (x > 0 && x + size.width() > width) {
      x = 0;
      y += rowHeight + gap;
      rowHeight = 0;
    }
    if (apply) child->setGeometry(x, y, size.width(), size.height());
    x += size.width() + gap;
    rowHeight = std::max(rowHeight, size.height());
  }
  // With no visible child the row takes no height at all.
  return rowHeight == 0 ? 0 : y + rowHeight;
}

int NavigationWrapRow::heightForWidth(int width) const { return place(width, false); }

QSize NavigationWrapRow::sizeHint() const { return {width(), heightForWidth(std::max(1, width()))}; }

// A zero minimum lets the parent make the row narrower than its pills, which then wrap.
QSize NavigationWrapRow::minimumSizeHint() const { return {0, 0}; }

// For callers that show, hide or change pills: places them at once, then tells the parent layout
// that the height may differ.
void NavigationWrapRow::relayout() {
  place(width(), true);
  updateGeometry();
}

void NavigationWrapRow::resizeEvent(QResizeEvent*) { place(width(), true); }

bool NavigationWrapRow::event(QEvent* event) {
  // The row has no QLayout, so a child's updateGeometry() arrives here as a LayoutRequest. This
  // places the pills within the current size; relayout() is what also asks the parent for a new
  // height.
  if (event->type() == QEvent::LayoutRequest) place(width(), true);
  return QWidget::event(event);
}

// --- InstructionCard ------------------------------------------------------------------------

namespace {

// The icon tile: the glyph in the phase colour on a 16 % tint of it.
class InstructionTile final : public QWidget {
 public:
  explicit InstructionTile(QWidget* parent) : QWidget(parent) {
    setFixedSize(kStyle.iconTile, kStyle.iconTile);
  }
  void set(const QColor& color, QuillonGlyph glyph) {
    if (color == _color && glyph == _glyph) return;
    _color = color;
    _glyph = glyph;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = _color;
    tint.setAlphaF(0.16f);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(QRectF(rect()), kStyle.iconTileRadius, kStyle.iconTileRadius);
    if (_glyph != QuillonGlyph::None) {
      // Centres the glyph by fixed numbers: 11 + 24 + 11 = 46, the tile's side. A change to
      // iconTile needs a change here.
      paintQuillonGlyph(p, _glyph, QRectF(11, 11, 24, 24), _color);
    }
  }

 private:
  QColor _color;
  QuillonGlyph _glyph = QuillonGlyph::None;
};

}  // namespace

InstructionCard::InstructionCard(bool light, QWidget* parent) : QWidget(parent), _light(light) {
  setObjectName(QStringLiteral("navigation_instruction_card"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(8);
  auto* top = driverui::row(12);
  // A plain box without a layout, so tile and spinner can overlap. The spinner is created second
  // and therefore lies on top.
  auto* tileBox = new QWidget;
  tileBox->setFixedSize(kStyle.iconTile, kStyle.iconTile);
  _tile = new InstructionTile(tileBox);
  _spinner = new TellumoLoadingIndicator(22, tileBox);
  _spinner->move((kStyle.iconTile - _spinner->width()) / 2, (kStyle.iconTile - _spinner->height()) / 2);
  _spinner->hide();
  top->addWidget(tileBox, 0, Qt::AlignTop);
  auto* texts = driverui::column(2);
  texts->addWidget(new driverui::Text(QStringLiteral("NEXT"), 11, 700, driverui::tint(light, 0.55)));
  _headline = new driverui::Text(QString(), 22, 800, driverui::foreground(light));
  _headline->setObjectName(QStringLiteral("navigation_headline"));
  _headline->setWordWrap(true);
  // Caps the headline at two lines plus 4 pixels of slack, so a long street name cannot push the
  // card taller. The instruction text below is capped likewise.
  _headline->setMaximumHeight(_headline->fontMetrics().lineSpacing() * 2 + 4);
  texts->addWidget(_headline);
  top->addLayout(texts, 1);
  _distance = new driverui::Text(QString(), 24, 900, Qt::black);
  _distance->setObjectName(QStringLiteral("navigation_distance"));
  top->addWidget(_distance, 0, Qt::AlignVCenter);
  column->addLayout(top);
  _subline = new driverui::Text(QString(), 13, 500, driverui::tint(light, 0.62));
  _subline->setObjectName(QStringLiteral("navigation_subline"));
  column->addWidget(_subline);
  _text = new driverui::Text(QString(), 14, 500, driverui::tint(light, 0.78));
  _text->setObjectName(QStringLiteral("navigation_instruction_text"));
  _text->setWordWrap(true);
  _text->setMaximumHeight(_text->fontMetrics().lineSpacing() * 2 + 4);
  column->addWidget(_text);
}

void InstructionCard::setContent(const Content& content) {
  // Must be read before _content is overwritten. The initial colour is invalid, so the first valid
  // one counts as a change and replaces the distance's black.
  const bool colorChanged = content.phaseColor != _content.phaseColor;
  _content = content;
  static_cast<InstructionTile*>(_tile)->set(content.phaseColor,
                                            content.loading ? QuillonGlyph::None : content.glyph);
  _spinner->setVisible(content.loading);
  if (_headline->text() != content.headline) _headline->setText(content.headline);
  if (_subline->text() != content.subline) _subline->setText(content.subline);
  if (_distance->text() != content.distance) _distance->setText(content.distance);
  // Hiding the empty label takes it out of the layout and gives its width to the headline.
  _distance->setVisible(!content.distance.isEmpty());
  if (colorChanged) _distance->setColor(content.phaseColor);
  if (_text->text() != content.text) _text->setText(content.text);
  _text->setVisible(!content.text.isEmpty());
}

void InstructionCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The inset leaves room for the shadow, the same shape drawn 2 lower: the card ends 3 above the
  // widget's bottom and the shadow 1 above it.
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -3);
  QPainterPath path;
  path.addRoundedRect(box, kStyle.cardRadius, kStyle.cardRadius);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, _light ? 22 : 60));
  p.drawPath(path.translated(0, 2));
  p.setBrush(_light ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x2C, 0x2C, 0x2E));
  p.drawPath(path);
}

// --- NavigationProgressBar ------------------------------------------------------------------

NavigationProgressBar::NavigationProgressBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("navigation_progress"));
  setFixedHeight(3);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The value is a fraction of the width: 0.25 on a bar 400 wide fills 100. It is not clamped here.
void NavigationProgressBar::setProgress(double value, const QColor& fill) {
  if (value == _value && fill == _fill) return;
  _value = value;
  _fill = fill;
  update();
}

void NavigationProgressBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const double r = height() / 2.0;
  p.setBrush(QColor(0, 0, 0, 51));
  p.drawRoundedRect(QRectF(rect()), r, r);
  // At zero or below, the track stands alone.
  if (_value <= 0) return;
  p.setBrush(_fill);
  p.drawRoundedRect(QRectF(0, 0, width() * _value, height()), r, r);
}

// --- CompletionOverlay ----------------------------------------------------------------------

QImage blurredImage(const QImage& picture, double radius) {
  if (picture.isNull()) return {};
  // Down and up again, twice, with smoothing: a cheap blur of about `radius` pixels.
  const double factor = std::max(2.0, radius / 2);
  // For radius 20 the factor is 10: a 720 by 600 picture shrinks to 72 by 60, then 37 by 31, then
  // returns to full size. The lower bound of 1 keeps tiny pictures from scaling to an empty image.
  const QSize small(std::max(1, int(picture.width() / factor)),
                    std::max(1, int(picture.height() / factor)));
  QImage image = picture.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  image = image.scaled(small / 2 + QSize(1, 1), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image.scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

CompletionOverlay::CompletionOverlay(NavigationModalState* state, QWidget* parent)
    : QWidget(parent), _state(state) {
  setObjectName(QStringLiteral("navigation_completion"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (state && state->_completionController) {
    // Each step of the controller repaints the overlay. Passing this as context ends the
    // connection when the overlay is destroyed.
    connect(state->_completionController, &QVariantAnimation::valueChanged, this,
            [this] { update(); });
  }
}

void CompletionOverlay::setBackdrop(const QImage& picture) {
  // Blurring here, not in paintEvent(), keeps the scaling out of each animation frame. A null
  // picture stays null, and the card is then painted without it.
  _backdrop = blurredImage(picture, 20);
  update();
}

QSize CompletionOverlay::sizeHint() const { return {360, 300}; }

void CompletionOverlay::paintEvent(QPaintEvent*) {
  if (!_state) return;
  // One progress value feeds four separate curves, so scale, fade, check mark and confetti each
  // keep their own timing. Only the fade is clamped, since opacity must lie between 0 and 1.
  const double t = NavigationModalState::progressOf(_state->_completionController);
  const double scale = NavigationModalState::_completionScaleAnimation.at(t);
  const double fade = std::clamp(NavigationModalState::_completionFadeAnimation.at(t), 0.0, 1.0);
  const double check = NavigationModalState::_checkmarkAnimation.at(t);
  const double confetti = NavigationModalState::_confettiAnimation.at(t);
  if (fade <= 0 || scale <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(fade);
  const QPointF centre = QRectF(rect()).center();
  p.translate(centre);
  p.scale(scale, scale);
  p.translate(-centre);

  // Confetti behind the card: twelve pieces flying out from (120, 120).
  static const QColor kConfetti[] = {QColor(0xFF, 0xEB, 0x3B), QColor(0xFF, 0x98, 0x00),
                                     QColor(0xE9, 0x1E, 0x63), QColor(0x9C, 0x27, 0xB0),
                                     QColor(0x21, 0x96, 0xF3), QColor(0x4C, 0xAF, 0x50)};
  // Places a 240 by 240 field so that its point (120, 120) falls on the widget's centre.
  const QPointF origin = centre - QPointF(120, 120);
  for (int i = 0; i < 12; ++i) {
    // One piece every 30 degrees, in radians. At confetti 0.5 piece 3 points straight down: top is
    // 50 - 10 + 120 = 160, where the 10 is a lift that grows with the flight.
    const double a = i * 30 * 3.14159 / 180;
    const double left = std::cos(a) * (confetti * 100) + 120;
    const double top = std::sin(a) * (confetti * 100) - confetti * 20 + 120;
    p.save();
    // setOpacity() replaces the earlier value instead of multiplying it, so the overall fade has
    // to be included again.
    p.setOpacity(fade * std::clamp(1 - confetti, 0.0, 1.0));
    p.translate(origin + QPointF(left + 4, top + 4));
    p.rotate((confetti * 4 + a) * 180 / 3.14159);
    p.setPen(Qt::NoPen);
    p.setBrush(kConfetti[i % 6]);
    p.drawRoundedRect(QRectF(-4, -4, 8, 8), 20, 20, Qt::RelativeSize);
    p.restore();
  }

  // The card: the blurred map, a green-to-blue wash, a green glow.
  const QRectF card = QRectF(rect()).adjusted(8, 8, -8, -8);
  QPainterPath shape;
  shape.addRoundedRect(card, 28, 28);
  // Painted before the clip is set, so the glow can spread beyond the card into the 8-pixel
  // margin.
  paintBlurred(p, shape, QColor(0x19, 0xC9, 0x5C, 90), 16);
  p.save();
  // Cuts the square backdrop to the rounded corners. The restore below lifts the clip before the
  // mark and texts are drawn.
  p.setClipPath(shape);
  if (!_backdrop.isNull()) p.drawImage(card, _backdrop);
  QLinearGradient wash(card.topLeft(), card.bottomRight());
  wash.setColorAt(0, QColor(0x19, 0xC9, 0x5C, 77));
  wash.setColorAt(1, QColor(0x2B, 0x8C, 0xFF, 51));
  p.fillPath(shape, wash);
  p.restore();

  const double mark = 100;
  QRectF markBox(centre.x() - mark / 2, card.top() + 48, mark, mark);
  p.save();
  // The painter draws from its own origin, so the origin is moved to the mark's corner for this
  // call.
  p.translate(markBox.topLeft());
  CheckmarkPainter(check).paint(p, QSizeF(mark, mark));
  p.restore();
  // Draws the text eight times in translucent black, then once in white on top. The downward
  // offset of 2.5 makes the rim heavier below.
  const auto shadowed = [&p](const QRectF& box, const QString& text, const QFont& font) {
    p.setFont(font);
    // White letters over a light map: a dark rim on every side keeps them readable.
    p.setPen(QColor(0, 0, 0, 150));
    for (const QPointF offset : {QPointF(-1.5, 0), QPointF(1.5, 0), QPointF(0, -1.5),
                                 QPointF(0, 2.5), QPointF(-1, -1), QPointF(1, -1),
                                 QPointF(-1, 1.5), QPointF(1, 1.5)}) {
      p.drawText(box.translated(offset), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    }
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
  };
  QFont title = widgetsFont(this, 32, QFont::ExtraBold);
  title.setFamily(QStringLiteral("Poppins"));
  const QRectF titleBox(card.left() + 24, markBox.bottom() + 16, card.width() - 48, 90);
  shadowed(titleBox, QStringLiteral("🎉 Delivery Completed!"), title);
  QFont subtitle = widgetsFont(this, 18, QFont::Normal);
  subtitle.setFamily(QStringLiteral("Poppins"));
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // Placed 1.3 title lines below the title's top, not below its 90-high box, which would leave a
  // wide gap: a 40-high font puts it 52 lower.
  const QRectF subBox(card.left() + 24, titleBox.top() + QFontMetrics(title).height() * 1.3,
                      card.width() - 48, 60);
  shadowed(subBox, l10n.tr(QStringLiteral("thankYouForUsingTellumo")), subtitle);
}

}  // namespace tellumo::app

#include "moc_navigation_screen_widgets.cpp"
