#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QWidget>
#include <functional>

class QPainter;
class QVariantAnimation;

namespace tellumo::app {

class QuillonButton;
class QuillonTransformEffect;

// Sizes, colours and timings of the assistant's send button; each mode is a value of this.
struct NuboSendButtonStyle {
  double size = 50;
  QColor background;
  // The arrow and the ring.
  QColor ink;
  double arrowSize = 20;
  double ringDiameter = 20;
  double ringStroke = 2;
  int turnMs = 1000;
  // Arrow and ring fade and scale into each other over this time (0: they swap at once).
  int switchMs = 0;
  // The whole button's size while sending, reached over scaleMs along scaleCurve.
  double sendingScale = 1.0;
  int scaleMs = 0;
  QEasingCurve scaleCurve = QEasingCurve::Linear;
};

// The send button: the kit's circular icon button showing an up arrow, or a turning progress ring
// while a question is out. The button has no action while sending.
class NuboSendButton final : public QWidget {
  Q_OBJECT
 public:
  NuboSendButton(NuboSendButtonStyle style, std::function<void()> onPressed,
                 QWidget* parent = nullptr);

  void setSending(bool sending);
  [[nodiscard]] bool isSending() const { return _sending; }
  [[nodiscard]] QuillonButton* button() const { return _button; }
  // 0: the arrow alone, 1: the ring alone; between, both are drawn faded and scaled.
  [[nodiscard]] double switchValue() const { return _switchValue; }
  [[nodiscard]] double arrowOpacity() const { return 1.0 - _switchValue; }
  [[nodiscard]] double ringOpacity() const { return _switchValue; }
  // The scale the whole button is drawn at (1 when idle).
  [[nodiscard]] double buttonScale() const { return _scale; }
  [[nodiscard]] bool isRingTurning() const;
  [[nodiscard]] QVariantAnimation* switchController() const { return _switch; }
  [[nodiscard]] QVariantAnimation* scaleController() const { return _shrink; }
  [[nodiscard]] const NuboSendButtonStyle& style() const { return _style; }

  // Draws the arrow and the ring as they stand, centred on `centre`.
  void paintContent(QPainter& painter, const QPointF& centre) const;

 private:
  void applyScale(double scale);

  NuboSendButtonStyle _style;
  std::function<void()> _onPressed;
  QuillonButton* _button = nullptr;
  QWidget* _face = nullptr;
  QuillonTransformEffect* _effect = nullptr;
  QVariantAnimation* _switch = nullptr;
  QVariantAnimation* _shrink = nullptr;
  QVariantAnimation* _turn = nullptr;
  bool _sending = false;
  double _switchValue = 0;
  double _switchFrom = 0;
  double _scale = 1;
  double _scaleFrom = 1;
};

}  // namespace tellumo::app
