/*
 * Paints and animates the small widgets of an assistant chat: a welcome block, an entering bubble,
 * text revealed bit by bit, a grow-in effect and several pulsing indicators. Each widget owns its
 * animation or timer, whose ticks store a progress value and request a repaint or a new placement;
 * painting then only reads that value. Motion begins in the show event, so nothing runs for a
 * widget that was never shown. The one piece of state shared between them is the asset directory
 * override, which must be set before a logo is loaded to have an effect on it.
 */
#include "modules/movexa/pages/movexa_messages_page/nubo_ai_controls.h"

#include <QDir>
#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "shared/services/app_localizations.h"
#include "shared/widgets/frame_scheduler.h"
#include "shared/widgets/quillon_transform_effect.h"
#include "tellumo/engine/engine.h"

namespace tellumo::app {

namespace {

// A function-local static is built on first use, so the override does not depend on the
// initialisation order of other globals.
QString& nuboAssetsOverride() {
  static QString directory;
  return directory;
}

const QColor kNuboViolet(0xFF6C63FFu);
const QColor kNuboTeal(0xFF3ECFCFu);

// Picks black on a light window and white on a dark one, by whether the palette's window lightness
// (0 to 255) is above 127, so the colour follows the palette at the moment of painting.
QColor nuboMonochrome(const QWidget* widget, double alpha) {
  QColor c = widget->palette().color(QPalette::Window).lightness() > 127 ? QColor(Qt::black)
                                                                         : QColor(Qt::white);
  c.setAlphaF(alpha);
  return c;
}

// Lays `text` out in `width`; the height it takes.
int nuboTextHeight(const QString& text, const QFont& font, int width) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  const QFontMetricsF metrics(font);
  // The 1.4 line pitch must stay equal to the one in nuboDrawText, or text would be drawn taller
  // or shorter than the height reserved for it.
  const double lineHeight = metrics.height() * 1.4;
  int lines = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    ++lines;
  }
  layout.endLayout();
  // Empty text still takes one line, and a fraction is rounded up so the last line is not cut: two
  // lines of an 18 px font give 2 × 25.2 = 50.4, hence 51.
  return int(std::ceil(std::max(1, lines) * lineHeight));
}

void nuboDrawText(QPainter& painter, const QString& text, const QFont& font, const QRectF& box) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  const QFontMetricsF metrics(font);
  const double lineHeight = metrics.height() * 1.4;
  // Half of the extra leading goes above the first line, which centres each line in its pitch: for
  // an 18 px font, (25.2 - 18) / 2 = 3.6 px.
  double y = box.top() + (lineHeight - metrics.height()) / 2;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(box.width());
    // Line positions are relative to the layout's origin, because draw() adds the box's top left
    // corner afterwards.
    line.setPosition(QPointF(0, y - box.top()));
    y += lineHeight;
  }
  layout.endLayout();
  layout.draw(&painter, box.topLeft());
}

}  // namespace

void setNuboAssetsDirectoryForTesting(const QString& directory) {
  nuboAssetsOverride() = directory;
}

// The override wins over the engine's directory; with neither, the bare relative file name is
// tried. A file that cannot be loaded gives a null pixmap.
QPixmap nuboLogo(bool isLight) {
  QString directory = nuboAssetsOverride();
  if (directory.isEmpty()) {
    if (auto* engine = FrameScheduler::engine()) directory = engine->assetsDirectory();
  }
  const QString file =
      isLight ? QStringLiteral("logo/nubo_light.png") : QStringLiteral("logo/nubo_dark.png");
  return QPixmap(directory.isEmpty() ? file : QDir(directory).filePath(file));
}

// ---- welcome

NuboAnimatedWelcome::NuboAnimatedWelcome(QColor textColor, bool isLight, QWidget* parent)
    : QWidget(parent), _textColor(textColor), _isLight(isLight) {
  setObjectName(QStringLiteral("nubo_welcome"));
  const int durations[3] = {800, 500, 500};
  for (int i = 0; i < 3; ++i) {
    _ctrls[i] = new QVariantAnimation(this);
    _ctrls[i]->setStartValue(0.0);
    _ctrls[i]->setEndValue(1.0);
    _ctrls[i]->setDuration(durations[i]);
    connect(_ctrls[i], &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  }
  // Logo, gap, title, gap and a hint of 44 px, plus the 32 px margin above and below that
  // paintEvent keeps: 246 px in all.
  setMinimumHeight(80 + 20 + 30 + 8 + 44 + 64);
}

void NuboAnimatedWelcome::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_started) return;
  _started = true;
  QPointer<NuboAnimatedWelcome> self(this);
  // Staggers the starts at 60, 220 and 380 ms, so the logo, title and hint overlap but enter in
  // that order. The check at firing time keeps a hidden widget from animating.
  for (int i = 0; i < 3; ++i) {
    QTimer::singleShot(60 + 160 * i, this, [self, i] {
      if (self && self->isVisible()) self->_ctrls[i]->start();
    });
  }
}

void NuboAnimatedWelcome::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const auto value = [this](int i) { return _ctrls[i]->currentValue().toDouble(); };
  const QEasingCurve easeOut(QEasingCurve::OutCubic);
  const QEasingCurve elastic(QEasingCurve::OutElastic);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  QFont title = font();
  title.setPixelSize(22);
  title.setBold(true);
  QFont hint = font();
  hint.setPixelSize(15);
  const int contentWidth = std::max(40, width() - 64);
  // The hint is measured first because the whole block is centred vertically, and its height
  // depends on how the text wraps at this width.
  const int hintHeight = nuboTextHeight(l10n.askMeAnythingMovexa(), hint, contentWidth);
  const int titleHeight = QFontMetrics(title).height();
  const int total = 80 + 20 + titleHeight + 8 + hintHeight;
  // Centres the block but keeps 32 px above it: a 182 px block in 400 px starts at 109, and in a
  // widget too low for it at 32.
  double y = std::max(32.0, (height() - total) / 2.0);

  // Logo: fades and grows with an overshoot, no slide.
  const double logoT = value(0);
  p.save();
  p.setOpacity(easeOut.valueForProgress(logoT));
  // Runs from 0.4 to 1; the elastic curve passes 1 on the way, which gives the overshoot. Opacity
  // uses the other curve, as it must not exceed 1.
  const double scale = 0.4 + 0.6 * elastic.valueForProgress(logoT);
  const QPointF centre(width() / 2.0, y + 40);
  // With the origin at the logo's centre, the scale and the round clip both work about its middle.
  p.translate(centre);
  p.scale(scale, scale);
  QPainterPath circle;
  circle.addEllipse(QRectF(-40, -40, 80, 80));
  p.setClipPath(circle);
  p.drawPixmap(QRectF(-40, -40, 80, 80), nuboLogo(_isLight), QRectF());
  p.restore();
  y += 80 + 20;

  const double titleT = easeOut.valueForProgress(value(1));
  p.setOpacity(titleT);
  p.setFont(title);
  p.setPen(_textColor);
  // The title rises into place while it fades in: a 30 px title starts 0.18 × 30 = 5.4 px low and
  // ends with no offset. The hint below moves the same way.
  p.drawText(QRectF(32, y + (1 - titleT) * 0.18 * titleHeight, width() - 64, titleHeight),
             Qt::AlignHCenter | Qt::AlignTop, l10n.hiImNuboAi());
  y += titleHeight + 8;

  const double hintT = easeOut.valueForProgress(value(2));
  p.setOpacity(hintT);
  QColor hintColor = _textColor;
  hintColor.setAlphaF(0.5);
  p.setPen(hintColor);
  p.setFont(hint);
  p.drawText(QRectF(32, y + (1 - hintT) * 0.18 * hintHeight, contentWidth, hintHeight + 4),
             Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, l10n.askMeAnythingMovexa());
}

// ---- bubble entrance

NuboAnimatedBubble::NuboAnimatedBubble(QWidget* child, bool isUser, std::function<void()> onDone,
                                       QWidget* parent)
    : QWidget(parent), _child(child), _isUser(isUser), _onDone(std::move(onDone)) {
  // Reparenting hands the child to Qt's parent ownership, so it is deleted with the bubble.
  _child->setParent(this);
  _fade = new QGraphicsOpacityEffect(_child);
  // Starts fully transparent, so the child does not flash at its final place before the first
  // animation step.
  _fade->setOpacity(0);
  _child->setGraphicsEffect(_fade);
  _ctrl.setStartValue(0.0);
  _ctrl.setEndValue(1.0);
  _ctrl.setDuration(kDurationMs);
  // The easing sits on the animation itself, so valueChanged already delivers eased progress and
  // place() can use it as it is.
  _ctrl.setEasingCurve(QEasingCurve::OutCubic);
  connect(&_ctrl, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _progress = v.toDouble();
    place();
  });
  connect(&_ctrl, &QVariantAnimation::finished, this, [this] {
    _progress = 1;
    place();
    // The callback is moved into a local before it runs, so its lifetime no longer hangs on the
    // member.
    if (auto done = std::move(_onDone)) done();
  });
  // Together with the size hints forwarded below, this makes a layout treat the wrapper as it
  // would the child.
  setSizePolicy(_child->sizePolicy());
}

QSize NuboAnimatedBubble::sizeHint() const { return _child->sizeHint(); }
QSize NuboAnimatedBubble::minimumSizeHint() const { return _child->minimumSizeHint(); }
bool NuboAnimatedBubble::hasHeightForWidth() const { return _child->hasHeightForWidth(); }
int NuboAnimatedBubble::heightForWidth(int width) const { return _child->heightForWidth(width); }

void NuboAnimatedBubble::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Qt sends a show event each time the widget reappears; the flag lets the entrance play only for
  // the first.
  if (_started) return;
  _started = true;
  _ctrl.start();
}

void NuboAnimatedBubble::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

// Moves only the child, never the wrapper, so the surrounding layout stays still. At width 300 a
// user's bubble starts 36 px to the right, the other side's 36 px to the left; at half progress
// the shift is 18 px.
void NuboAnimatedBubble::place() {
  const double shift = (1 - _progress) * 0.12 * width() * (_isUser ? 1 : -1);
  _child->setGeometry(int(shift), 0, width(), height());
  _fade->setOpacity(_progress);
}

// ---- reveal

NuboTypewriterText::NuboTypewriterText(QString text, QFont font, QColor color,
                                       std::function<void()> onDone, QWidget* parent)
    : QWidget(parent),
      _text(std::move(text)),
      _font(std::move(font)),
      _color(color),
      _onDone(std::move(onDone)) {
  _timer.setInterval(kTickMs);
  // Qt's default coarse timer may shift its timeouts to save wake-ups, which would make so short
  // an interval uneven.
  _timer.setTimerType(Qt::PreciseTimer);
  connect(&_timer, &QTimer::timeout, this, &NuboTypewriterText::tick);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

QSize NuboTypewriterText::sizeHint() const {
  const QFontMetrics metrics(_font);
  // Asks for the unwrapped width plus 2 px of slack, at most 600: text 120 px wide asks for 122,
  // text 900 px wide asks for 600 and the height it wraps to there.
  const int width = std::min(metrics.horizontalAdvance(_text) + 2, 600);
  return {width, heightForWidth(width)};
}

int NuboTypewriterText::heightForWidth(int width) const {
  // Sized for the whole text from the start, so the bubble does not grow line by line.
  return nuboTextHeight(_text, _font, std::max(1, width));
}

void NuboTypewriterText::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_started) return;
  _started = true;
  _timer.start();
}

// Dropping the callback here matters even before the first show: showEvent then still starts the
// timer, whose first tick finds the text complete and stops with nothing to call.
void NuboTypewriterText::showAll() {
  _timer.stop();
  _onDone = nullptr;
  _charCount = int(_text.size());
  update();
}

void NuboTypewriterText::tick() {
  if (!isVisible()) {
    _timer.stop();
    return;
  }
  // The clamp lets empty text finish on its first tick. A text of 100 characters takes 100 ticks,
  // about 1.4 s.
  _charCount = std::min<int>(_charCount + 1, int(_text.size()));
  update();
  // Listeners are told after the count has grown, and on the last tick before onDone runs.
  emit ticked();
  if (_charCount >= _text.size()) {
    _timer.stop();
    if (auto done = std::move(_onDone)) done();
  }
}

void NuboTypewriterText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(_color);
  // The full rectangle is used for a partial text: the height is already reserved, so lines fill
  // it from the top.
  nuboDrawText(p, shownText(), _font, QRectF(rect()));
}

// ---- growth

NuboGrowIn::NuboGrowIn(QWidget* target, double from, int durationMs, QEasingCurve curve)
    : QObject(target),
      _target(target),
      _from(from),
      _curve(std::move(curve)),
      _ctrl(new QVariantAnimation(this)),
      _scale(from) {
  // The target takes ownership of the effect. _effect is a QPointer, so it turns null as soon as
  // the effect is removed or replaced.
  _effect = new QuillonTransformEffect(target);
  target->setGraphicsEffect(_effect);
  _ctrl->setStartValue(0.0);
  _ctrl->setEndValue(1.0);
  _ctrl->setDuration(durationMs);
  connect(_ctrl, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    // Maps the curve's output onto the range from _from to 1: with _from at 0.8, a curve value of
    // 0.5 gives 0.9.
    _scale = _from + (1.0 - _from) * _curve.valueForProgress(v.toDouble());
    apply();
  });
  connect(_ctrl, &QVariantAnimation::finished, this, [this] {
    _scale = 1.0;
    // Nothing left to transform: the text is drawn directly again.
    if (_effect) _target->setGraphicsEffect(nullptr);
  });
  target->installEventFilter(this);
  // Sets the starting scale before any painting, so the target does not first appear at full size.
  apply();
  // A target that is already visible will send no show event for the filter to catch, so the
  // growth starts here.
  if (target->isVisible()) {
    _started = true;
    _ctrl->start();
  }
}

QTransform NuboGrowIn::drawnTransform() const {
  return _effect ? _effect->transform() : QTransform();
}

// Only observes: events are passed on to the target. A resize needs a new transform because the
// fixed point lies at half the target's height.
bool NuboGrowIn::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _target) {
    if (event->type() == QEvent::Resize) apply();
    if (event->type() == QEvent::Show && !_started) {
      _started = true;
      _ctrl->start();
    }
  }
  return QObject::eventFilter(watched, event);
}

void NuboGrowIn::apply() {
  if (!_effect) return;
  _effect->setTransform(
      QuillonTransformEffect::scaledAbout(_scale, QPointF(0, _target->height() / 2.0)));
}

// ---- dots and label

NuboAiDot::NuboAiDot(int delayMs, nubo::Mode mode, QWidget* parent)
    : QWidget(parent), _delayMs(delayMs), _mode(mode) {
  const int size = mode == nubo::Mode::driver ? 8 : 6;
  // Leaves 3 px on both sides of the dot, so neighbouring dots stay apart: 14 × 8 px for the
  // driver, 12 × 6 px for business.
  setFixedSize(size + 6, size);
  _ctrl.setStartValue(0.0);
  // Rising to 1 at the middle and back to 0 makes the end of a loop meet its start without a jump.
  _ctrl.setKeyValueAt(0.5, 1.0);
  _ctrl.setEndValue(0.0);
  _ctrl.setDuration(1200);
  _ctrl.setLoopCount(-1);
  connect(&_ctrl, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    // The sine is applied to the value rather than set on the animation, where it would shape the
    // whole loop instead of the rise and the fall separately.
    _value = QEasingCurve(QEasingCurve::InOutSine).valueForProgress(v.toDouble());
    update();
  });
}

void NuboAiDot::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_started) return;
  _started = true;
  QPointer<NuboAiDot> self(this);
  // The delay is what sets several dots out of phase with one another.
  QTimer::singleShot(_delayMs, this, [self] {
    if (self && self->isVisible()) self->_ctrl.start();
  });
}

void NuboAiDot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool driver = _mode == nubo::Mode::driver;
  QColor c = driver ? kNuboViolet : nuboMonochrome(this, 1.0);
  // The driver's dot pulses between 0.4 and 1 opacity, the business one between 0.25 and 0.75.
  c.setAlphaF(driver ? 0.4 + 0.6 * _value : 0.25 + 0.5 * _value);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  const double d = driver ? 8 : 6;
  p.drawEllipse(QRectF(3, 0, d, d));
}

NuboPulsingDot::NuboPulsingDot(nubo::Mode mode, QWidget* parent) : QWidget(parent), _mode(mode) {
  setFixedSize(12, 12);
  _ctrl.setStartValue(0.0);
  _ctrl.setKeyValueAt(0.5, 1.0);
  _ctrl.setEndValue(0.0);
  _ctrl.setDuration(1800);
  _ctrl.setLoopCount(-1);
  connect(&_ctrl, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    // Scales from 0.7 to 1.4, so the driver's 7 px dot ranges from 4.9 to 9.8 px and stays inside
    // the fixed 12 px square.
    _scale = 0.7 + 0.7 * QEasingCurve(QEasingCurve::InOutSine).valueForProgress(v.toDouble());
    update();
  });
}

void NuboPulsingDot::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_ctrl.state() != QAbstractAnimation::Running) _ctrl.start();
}

void NuboPulsingDot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool driver = _mode == nubo::Mode::driver;
  const double d = (driver ? 7 : 6) * _scale;
  p.setPen(Qt::NoPen);
  p.setBrush(driver ? kNuboTeal : nuboMonochrome(this, 0.55));
  p.drawEllipse(QRectF(6 - d / 2, 6 - d / 2, d, d));
}

NuboThinkingText::NuboThinkingText(bool isLight, QWidget* parent)
    : QWidget(parent), _isLight(isLight) {
  _ctrl.setStartValue(0.0);
  _ctrl.setKeyValueAt(0.5, 1.0);
  _ctrl.setEndValue(0.0);
  _ctrl.setDuration(1800);
  _ctrl.setLoopCount(-1);
  connect(&_ctrl, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _opacity = 0.45 + 0.55 * QEasingCurve(QEasingCurve::InOutSine).valueForProgress(v.toDouble());
    update();
  });
}

QSize NuboThinkingText::sizeHint() const {
  // Font, weight and text must match those in paintEvent, or the label would be cut off or leave a
  // gap.
  QFont f = font();
  f.setPixelSize(12);
  f.setWeight(QFont::Medium);
  const QFontMetrics m(f);
  return {m.horizontalAdvance(QStringLiteral("Nubo is thinking…")) + 4, m.height()};
}

void NuboThinkingText::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_ctrl.state() != QAbstractAnimation::Running) _ctrl.start();
}

void NuboThinkingText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QFont f = font();
  f.setPixelSize(12);
  f.setWeight(QFont::Medium);
  p.setFont(f);
  QColor c = _isLight ? QColor(Qt::black) : QColor(Qt::white);
  // The two factors multiply: with _opacity between 0.45 and 1, the text's alpha moves between
  // about 0.25 and 0.55.
  c.setAlphaF(0.55 * _opacity);
  p.setPen(c);
  p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Nubo is thinking…"));
}

}  // namespace tellumo::app

#include "moc_nubo_ai_controls.cpp"
