/*
 * Supplies the building blocks of the registration pages: a themed label, a scrolling step page,
 * and small custom-painted marks for availability, code digits and a check box. The painted
 * widgets hold plain state that their setters change; a setter asks for a repaint, and painting
 * derives everything from that state. The digit box and the check box also steer an animated level
 * between 0 and 1, whose changes trigger repaints and blend the colours. Ink colours are looked up
 * from the theme while painting, but the label stores its colour in its palette and has to renew
 * it.
 */
#include "auth/pages/register/register_widgets.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "shared/widgets/quillon_activity_spinner.h"
#include "shared/widgets/quillon_animated_value.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

const QColor kFreeColor(0xFF19AF00u);
const QColor kTakenColor(0xFFC80000u);

QColor widgetInk(const QWidget* w, double alpha = 1.0) {
  return QuillonTheme::withAlpha(QuillonTheme::textColor(w), alpha);
}

}  // namespace

RegisterLabel::RegisterLabel(const QString& text, double pixelSize, int weight, double opacity,
                             QWidget* parent)
    : QLabel(parent), _opacity(opacity) {
  // Set before the text, so that markup characters in it are shown as they are and not read as
  // rich text.
  setTextFormat(Qt::PlainText);
  setText(text);
  // The size follows the text scale of the page's tree.
  QuillonTextStyle{pixelSize, weight, std::nullopt, QColor()}.applyTo(this);
  applyColor();
}

void RegisterLabel::applyColor() {
  QPalette p = palette();
  // Softer tones stay readable on the theme's ground (4.5:1).
  p.setColor(QPalette::WindowText,
             QuillonTheme::readableOn(widgetInk(this, _opacity), QuillonTheme::surfaceColor(this)));
  setPalette(p);
}

void RegisterLabel::changeEvent(QEvent* event) {
  // Moved into the page: the theme of the new surroundings decides the colour.
  if (event->type() == QEvent::ParentChange) applyColor();
  QLabel::changeEvent(event);
}

void RegisterLabel::showEvent(QShowEvent* event) {
  // Looks the colour up again on each showing, which catches a theme that changed while the label
  // was hidden.
  applyColor();
  QLabel::showEvent(event);
}

void RegisterLabel::setElideRight(bool elide) {
  _elide = elide;
  setWordWrap(false);
  // The minimum width differs with eliding, so the layout has to ask for it again.
  updateGeometry();
  update();
}

QSize RegisterLabel::minimumSizeHint() const {
  const QSize hint = QLabel::minimumSizeHint();
  // A minimum width of 0 lets the layout squeeze the label below its text width; the height stays
  // so the line is not cut.
  return _elide ? QSize(0, hint.height()) : hint;
}

// The text is shortened for the current width on each paint, so text() still returns it in full.
void RegisterLabel::paintEvent(QPaintEvent* event) {
  if (!_elide) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter p(this);
  p.setFont(font());
  p.setPen(palette().color(QPalette::WindowText));
  const QRect area = contentsRect();
  p.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine,
             fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

RegisterStepPage::RegisterStepPage(QuillonGlyph icon, const QString& title, const QString& subtitle,
                                   QWidget* controls, bool light, QWidget* parent)
    : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  applyQuillonScrollBars(scroll);
  scroll->setFrameShape(QFrame::NoFrame);
  // Ties the body's width to the viewport, so wrapped text reflows and nothing needs to scroll
  // sideways.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll);

  auto* body = new QWidget();
  body->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(32, 40, 32, 24);
  column->setSpacing(0);

  auto* tile = new QLabel(body);
  tile->setFixedSize(52, 52);
  const QColor foreground = light ? Qt::black : Qt::white;
  // The pixmap has 104 x 104 pixels at a ratio of 2, so the drawing below works in 52 units and
  // stays sharp on dense screens.
  QPixmap pm(52 * 2, 52 * 2);
  pm.setDevicePixelRatio(2);
  pm.fill(Qt::transparent);
  {
    // The painter lives in its own block so that it has finished before the pixmap is handed to
    // the label.
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, 52, 52), 14, 14);
    p.fillPath(path, QuillonTheme::withAlpha(foreground, 0.07));
    // A margin of 13 on both sides of the 26 icon adds up to the tile's 52.
    quillonIcon(icon, foreground).paint(&p, QRect(13, 13, 26, 26));
  }
  tile->setPixmap(pm);
  column->addWidget(tile, 0, Qt::AlignLeft);
  column->addSpacing(24);

  _title = new RegisterLabel(title, 28, 700, 1.0, body);
  _title->setObjectName(QStringLiteral("step_title"));
  QuillonTextStyle{28, 700, -0.5, QColor()}.applyTo(_title);
  column->addWidget(_title);
  column->addSpacing(4);
  _subtitle = new RegisterLabel(subtitle, 14, 400, 0.4, body);
  _subtitle->setWordWrap(true);
  column->addWidget(_subtitle);
  column->addSpacing(36);
  column->addWidget(controls);
  // On a tall page the spare height collects here, below the controls.
  column->addStretch(1);
  scroll->setWidget(body);
}

void RegisterStepPage::setSubtitle(const QString& text) { _subtitle->setText(text); }

AvailabilityIndicator::AvailabilityIndicator(QWidget* parent)
    : QWidget(parent), _spin(new QTimer(this)) {
  _spin->setInterval(80);
  connect(_spin, &QTimer::timeout, this, [this] {
    // Eight steps of 0.125 make one turn, so at 80 ms each it takes 640 ms.
    _phase = std::fmod(_phase + 0.125, 1.0);
    update();
  });
  // Clicks go through to whatever lies beneath the mark.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// While a check runs, the spinner hides the stored availability; it appears with the next call
// that passes false for checking.
void AvailabilityIndicator::setState(Availability availability, bool checking) {
  _availability = availability;
  _checking = checking;
  if (checking) {
    _spin->start();
  } else {
    _spin->stop();
  }
  update();
}

void AvailabilityIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // 14 px from the right edge of the field, centred vertically.
  const QPointF centre(width() - 14 - 9, height() / 2.0);
  if (_checking) {
    p.setPen(QPen(widgetInk(this, 0.4), 1.5, Qt::SolidLine, Qt::RoundCap));
    // Angles count in sixteenths of a degree and negative ones run clockwise: phase 0.125 starts
    // at -720, which is 45 degrees on. The arc spans three quarters of a circle. The shift of 1 px
    // puts its right edge level with that of the disc, whose radius is 9 instead of 8.
    p.drawArc(QRectF(centre.x() - 8 + 1, centre.y() - 8, 16, 16),
              static_cast<int>(-_phase * 360 * 16), 270 * 16);
    return;
  }
  if (_availability == Availability::Undetermined) return;
  const bool free = _availability == Availability::Free;
  p.setPen(Qt::NoPen);
  p.setBrush(free ? kFreeColor : kTakenColor);
  p.drawEllipse(centre, 9, 9);
  quillonIcon(free ? QuillonGlyph::Check : QuillonGlyph::Close, Qt::white)
      .paint(&p, QRectF(centre.x() - 6, centre.y() - 6, 12, 12).toRect());
}

RegisterCodeBox::RegisterCodeBox(QWidget* parent)
    : QWidget(parent), _level(new QuillonAnimatedValue(0, 150, QEasingCurve::InOutCubic, this)) {
  setFixedSize(40, 50);
  connect(_level, &QuillonAnimatedValue::changed, this, qOverload<>(&QWidget::update));
}

// Digit and active flag change at once; only the highlight fades, over 150 ms.
void RegisterCodeBox::setDigit(const QString& digit, bool active) {
  _digit = digit;
  _active = active;
  _level->setTarget(active ? 1 : 0);
  update();
}

void RegisterCodeBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double t = _level->value();
  const double border = 1.0 + 0.5 * t;
  // The pen straddles the outline, so the box shrinks by half the border to keep the stroke inside
  // the widget: 0.5 px when inactive and 0.75 px when fully active.
  const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
  p.setBrush(widgetInk(this, 0.05 + 0.05 * t));
  p.setPen(QPen(widgetInk(this, 0.12 + 0.48 * t), border));
  p.drawRoundedRect(box, 10, 10);
  QFont f = font();
  f.setPixelSize(22);
  f.setWeight(QFont::Bold);
  p.setFont(f);
  p.setPen(widgetInk(this));
  p.drawText(rect(), Qt::AlignCenter, _digit);
}

RegisterCheckBox::RegisterCheckBox(QWidget* parent)
    : QWidget(parent), _level(new QuillonAnimatedValue(0, 180, QEasingCurve::InOutCubic, this)) {
  setFixedSize(24, 24);
  // The box does not react to clicks itself; its owner has to call setChecked.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(_level, &QuillonAnimatedValue::changed, this, qOverload<>(&QWidget::update));
}

void RegisterCheckBox::setChecked(bool checked) {
  _checked = checked;
  _level->setTarget(checked ? 1 : 0);
  update();
}

void RegisterCheckBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double t = _level->value();
  const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
  p.setPen(QPen(widgetInk(this, 0.25 + 0.75 * t), 1.5));
  // At level 0 the fill is fully transparent and just the pale border shows; at 1 both are full
  // ink.
  p.setBrush(widgetInk(this, t));
  p.drawRoundedRect(box, 6, 6);
  if (t > 0) {
    // White on the black fill of the light theme, black on the white fill of the dark one.
    QColor mark = QuillonTheme::isLight(this) ? Qt::white : Qt::black;
    // The mark fades in together with the fill behind it.
    mark.setAlphaF(t);
    quillonIcon(QuillonGlyph::Check, mark).paint(&p, QRect(5, 5, 14, 14));
  }
}

}  // namespace tellumo::app

#include "moc_register_widgets.cpp"
