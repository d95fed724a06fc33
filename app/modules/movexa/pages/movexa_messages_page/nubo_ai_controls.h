#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QTransform>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

#include "modules/movexa/pages/movexa_messages_page/nubo_ai_rules.h"

class QLabel;
class QGraphicsOpacityEffect;

namespace tellumo::app {

class QuillonTransformEffect;

// The assistant's logo for the appearance, from the bundle.
[[nodiscard]] QPixmap nuboLogo(bool isLight);
void setNuboAssetsDirectoryForTesting(const QString& directory);

// The welcome block of an empty conversation: logo, title and hint enter one after another.
class NuboAnimatedWelcome final : public QWidget {
  Q_OBJECT
 public:
  NuboAnimatedWelcome(QColor textColor, bool isLight, QWidget* parent = nullptr);
  [[nodiscard]] QVariantAnimation* controller(int i) const { return _ctrls[i]; }

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor _textColor;
  bool _isLight;
  bool _started = false;
  QVariantAnimation* _ctrls[3] = {};
};

// A finished bubble sliding and fading in from the speaker's side; onDone once at the end, never
// after removal.
class NuboAnimatedBubble final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDurationMs = 380;
  NuboAnimatedBubble(QWidget* child, bool isUser, std::function<void()> onDone,
                     QWidget* parent = nullptr);
  [[nodiscard]] double progress() const { return _progress; }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override;
  [[nodiscard]] int heightForWidth(int width) const override;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  QWidget* _child;
  bool _isUser;
  std::function<void()> _onDone;
  QVariantAnimation _ctrl;
  QGraphicsOpacityEffect* _fade = nullptr;
  double _progress = 0;
  bool _started = false;
};

// An answer revealed one character every 14 ms; only this text repaints on a tick.
class NuboTypewriterText final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTickMs = 14;
  NuboTypewriterText(QString text, QFont font, QColor color, std::function<void()> onDone,
                     QWidget* parent = nullptr);
  [[nodiscard]] int charCount() const { return _charCount; }
  [[nodiscard]] QString shownText() const { return _text.left(_charCount); }
  [[nodiscard]] bool isRunning() const { return _timer.isActive(); }
  // Shows the whole text at once, without calling onDone (a newer answer took over).
  void showAll();
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;

 signals:
  void ticked();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void tick();
  QString _text;
  QFont _font;
  QColor _color;
  std::function<void()> _onDone;
  QTimer _timer;
  int _charCount = 0;
  bool _started = false;
};

// Draws `target` growing from `from` to its full size about its left middle, while it keeps its
// geometry; starts when the target is first shown and takes its drawing effect away at the end.
class NuboGrowIn final : public QObject {
  Q_OBJECT
 public:
  NuboGrowIn(QWidget* target, double from, int durationMs, QEasingCurve curve);
  [[nodiscard]] double scale() const { return _scale; }
  [[nodiscard]] QVariantAnimation* controller() const { return _ctrl; }
  // How the target is drawn now, in its coordinates (the identity once the growth is over).
  [[nodiscard]] QTransform drawnTransform() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void apply();
  QWidget* _target;
  double _from;
  QEasingCurve _curve;
  QVariantAnimation* _ctrl;
  QPointer<QuillonTransformEffect> _effect;
  double _scale;
  bool _started = false;
};

// One of the typing indicator's three dots, pulsing after its delay.
class NuboAiDot final : public QWidget {
  Q_OBJECT
 public:
  NuboAiDot(int delayMs, nubo::Mode mode, QWidget* parent = nullptr);
  [[nodiscard]] double value() const { return _value; }
  [[nodiscard]] bool isPulsing() const { return _ctrl.state() == QAbstractAnimation::Running; }

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int _delayMs;
  nubo::Mode _mode;
  QVariantAnimation _ctrl;
  double _value = 0;
  bool _started = false;
};

// The header's status dot, pulsing without end.
class NuboPulsingDot final : public QWidget {
  Q_OBJECT
 public:
  explicit NuboPulsingDot(nubo::Mode mode, QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  nubo::Mode _mode;
  QVariantAnimation _ctrl;
  double _scale = 0.7;
};

// "Nubo is thinking…" fading in and out under the dots (business mode).
class NuboThinkingText final : public QWidget {
  Q_OBJECT
 public:
  explicit NuboThinkingText(bool isLight, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _isLight;
  QVariantAnimation _ctrl;
  double _opacity = 0.45;
};

}  // namespace tellumo::app
