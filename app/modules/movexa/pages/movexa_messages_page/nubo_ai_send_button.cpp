/*
 * Shows a round send button whose arrow changes into a turning ring while a message is being sent.
 * A kit button draws the disc and handles presses, and a transparent child laid over it calls back
 * into paintContent for the arrow and ring. setSending is the single entry point for a change of
 * state: it swaps the press callback and starts three animations, for the crossfade, the shrinking
 * and the turning. The first and last repaint the face, while the shrinking changes a transform on
 * the kit button.
 */
#include "modules/movexa/pages/movexa_messages_page/nubo_ai_send_button.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_icons.h"
#include "shared/widgets/quillon_transform_effect.h"

namespace tellumo::app {

namespace {

// Drawn over the kit button's face; the button's own press scale applies to it too, and it
// repaints whenever the button does.
class NuboSendFace final : public QWidget {
 public:
  // Neither pointer is owned. The face is a child of the button, which in turn is a child of the
  // owner.
  NuboSendFace(const NuboSendButton* owner, QuillonButton* button)
      : QWidget(button), _owner(owner), _button(button) {
    // The face covers the whole button, so without this it would take the clicks meant for the
    // button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    // Follows the button's press scale, so that the content shrinks together with the disc.
    const double press = _button->currentScale();
    p.translate(centre);
    p.scale(press, press);
    _owner->paintContent(p, QPointF(0, 0));
  }

 private:
  const NuboSendButton* _owner;
  QuillonButton* _button;
};

}  // namespace

NuboSendButton::NuboSendButton(NuboSendButtonStyle style, std::function<void()> onPressed,
                               QWidget* parent)
    : QWidget(parent), _style(std::move(style)), _onPressed(std::move(onPressed)) {
  QuillonIconButtonOptions options;
  options.size = _style.size;
  options.backgroundColor = _style.background;
  options.foregroundColor = _style.ink;
  // The face draws the content; the kit button draws the disc, its tints and its press.
  _button = QuillonButton::icon(QuillonIcon{}, _onPressed, options, this);
  setFixedSize(_button->size());
  _face = new NuboSendFace(this, _button);
  _face->setGeometry(_button->rect());
  _effect = new QuillonTransformEffect(_button);
  // A graphics effect covers a widget and its children, so the disc and the face scale as one.
  _button->setGraphicsEffect(_effect);

  _switch = new QVariantAnimation(this);
  _switch->setStartValue(0.0);
  _switch->setEndValue(1.0);
  // Keeps the duration positive for a style with 0 ms; setSending then skips this animation and
  // sets the end value directly.
  _switch->setDuration(std::max(1, _style.switchMs));
  connect(_switch, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    const double target = _sending ? 1.0 : 0.0;
    // Blends from the value at the last change: starting at 0.4 towards 1, half way through gives
    // 0.7.
    _switchValue = _switchFrom + (target - _switchFrom) * v.toDouble();
    // The ring keeps turning while it fades out and is stopped only once it is invisible.
    if (_switchValue <= 0.0 && !_sending) _turn->stop();
    _face->update();
  });
  _shrink = new QVariantAnimation(this);
  _shrink->setStartValue(0.0);
  _shrink->setEndValue(1.0);
  _shrink->setDuration(std::max(1, _style.scaleMs));
  connect(_shrink, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    const double target = _sending ? _style.sendingScale : 1.0;
    applyScale(_scaleFrom +
               (target - _scaleFrom) * _style.scaleCurve.valueForProgress(v.toDouble()));
  });
  _turn = new QVariantAnimation(this);
  _turn->setStartValue(0.0);
  _turn->setEndValue(1.0);
  _turn->setDuration(std::max(1, _style.turnMs));
  _turn->setLoopCount(-1);
  // The turn stores no value of its own: each step repaints the face, and paintContent reads the
  // current angle.
  connect(_turn, &QVariantAnimation::valueChanged, _face, qOverload<>(&QWidget::update));
}

bool NuboSendButton::isRingTurning() const { return _turn->state() == QAbstractAnimation::Running; }

void NuboSendButton::setSending(bool sending) {
  // A repeated call with the same state must not restart the running animations.
  if (sending == _sending) return;
  _sending = sending;
  QuillonButtonOptions options = _button->options();
  // While sending, the button holds an empty callback, so a second press cannot send again;
  // _onPressed keeps the original to put back.
  options.onPressed = sending ? std::function<void()>() : _onPressed;
  _button->setOptions(options);
  // If sending resumes during the fade-out, the turn is still running and start() leaves it going
  // without a jump.
  if (sending) _turn->start();

  // Each change eases from where the last one stands.
  _switch->stop();
  _switchFrom = _switchValue;
  if (_style.switchMs > 0) {
    _switch->start();
  } else {
    // Without a crossfade no valueChanged step will come, so the final value, the stop and the
    // repaint are done here.
    _switchValue = sending ? 1.0 : 0.0;
    if (!sending) _turn->stop();
    _face->update();
  }
  _shrink->stop();
  _scaleFrom = _scale;
  const double target = sending ? _style.sendingScale : 1.0;
  // No animation is needed when the scale already stands at its target.
  if (_style.scaleMs > 0 && target != _scale) {
    _shrink->start();
  } else {
    applyScale(target);
  }
}

void NuboSendButton::applyScale(double scale) {
  _scale = scale;
  const QPointF centre(_button->width() / 2.0, _button->height() / 2.0);
  _effect->setTransform(QuillonTransformEffect::scaledAbout(scale, centre));
}

// Arrow and ring each use their share as both opacity and scale, so one shrinks away as it fades.
// A share of 0 is skipped, which also avoids painting with a scale of 0.
void NuboSendButton::paintContent(QPainter& painter, const QPointF& centre) const {
  const double arrow = arrowOpacity();
  const double ring = ringOpacity();
  if (arrow > 0.0) {
    painter.save();
    painter.setOpacity(painter.opacity() * arrow);
    painter.translate(centre);
    painter.scale(arrow, arrow);
    // The kit's right arrow, turned to point up.
    painter.rotate(-90);
    const double s = _style.arrowSize;
    paintQuillonGlyph(painter, QuillonGlyph::ArrowRight, QRectF(-s / 2, -s / 2, s, s), _style.ink);
    painter.restore();
  }
  if (ring > 0.0) {
    painter.save();
    painter.setOpacity(painter.opacity() * ring);
    painter.translate(centre);
    painter.scale(ring, ring);
    // The pen is centred on the arc's path, so the stroke width is taken off to make the outer
    // edge match ringDiameter: 20 with a stroke of 2 gives a path of 18.
    const double d = _style.ringDiameter - _style.ringStroke;
    QPen pen(_style.ink, _style.ringStroke, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double turn = _turn->currentValue().toDouble();
    // A three-quarter arc sweeping round once per turn; Qt counts sixteenths of a degree.
    const int start = int(std::lround(-turn * 360.0 * 16));
    // Qt measures angles counterclockwise from three o'clock, so adding 90 degrees starts the arc
    // at the top and the negative span runs clockwise. At a quarter turn, start is -1440 and the
    // arc begins at 0, three o'clock.
    painter.drawArc(QRectF(-d / 2, -d / 2, d, d), start + 90 * 16, -270 * 16);
    painter.restore();
  }
}

}  // namespace tellumo::app

#include "moc_nubo_ai_send_button.cpp"
