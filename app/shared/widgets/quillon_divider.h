#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>

#include <optional>

namespace tellumo::app {

struct QuillonDividerOptions {
  double thickness = 1;
  QMargins margin{0, 8, 0, 8};
  std::optional<QColor> color;  // the foreground at alpha 0.06 when absent
};

// A rounded hairline as wide as its parent.
class QuillonDivider final : public QWidget {
  Q_OBJECT
 public:
  explicit QuillonDivider(QuillonDividerOptions options = {}, QWidget* parent = nullptr);

  [[nodiscard]] QColor lineColor() const;
  [[nodiscard]] QRectF lineRect() const;
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QuillonDividerOptions _options;
};

}  // namespace tellumo::app
