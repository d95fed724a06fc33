#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace tellumo::app {

struct QuillonProgressRingStyle {
  double diameter = 24;
  double strokeWidth = 2;
  // The foreground at this opacity when no colour is given.
  double opacity = 0.4;
  std::optional<QColor> color;
  int turnMs = 1000;
};

// A small spinning arc for places that wait on one thing (a chart, a picture): quieter than
// the application's loading indicator. Turns only while shown.
class QuillonProgressRing final : public QWidget {
  Q_OBJECT
 public:
  explicit QuillonProgressRing(QuillonProgressRingStyle style = {}, QWidget* parent = nullptr);

  [[nodiscard]] const QuillonProgressRingStyle& style() const { return _style; }
  [[nodiscard]] QColor ringColor() const;
  [[nodiscard]] bool isTurning() const;

  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QuillonProgressRingStyle _style;
  QVariantAnimation* _turn;
};

}  // namespace tellumo::app
