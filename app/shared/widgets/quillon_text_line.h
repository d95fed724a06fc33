#pragma once

#include <QWidget>

#include <functional>

#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

// One line of text in a kit style, cut with an ellipsis when it does not fit. The style is
// asked for at every paint, so the colour follows a theme switch.
class QuillonTextLine final : public QWidget {
  Q_OBJECT
 public:
  using StyleFn = std::function<QuillonTextStyle(const QWidget*)>;

  QuillonTextLine(QString text, StyleFn style, QWidget* parent = nullptr);

  void setText(const QString& text);
  [[nodiscard]] QString text() const { return _text; }
  void setAlignment(Qt::Alignment alignment) {
    _alignment = alignment;
    update();
  }
  [[nodiscard]] QuillonTextStyle style() const { return _style(this); }
  // What is drawn now: the text, or its cut form.
  [[nodiscard]] QString shownText() const;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QString _text;
  StyleFn _style;
  Qt::Alignment _alignment = Qt::AlignLeft;
};

// A line in one size, weight and colour, whatever the theme.
QuillonTextLine* fixedTextLine(const QString& text, double size, int weight, QColor color);

}  // namespace tellumo::app
