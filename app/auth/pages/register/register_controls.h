#pragma once

#include <QColor>
#include <QList>
#include <QTextDocument>

#include <QWidget>
#include <optional>

#include "auth/pages/register/register_countries.h"

namespace tellumo::app {

// The dial-code button beside the phone field: flag, "(+49)" and a down chevron.
class CountryPickerButton final : public QWidget {
  Q_OBJECT
 public:
  explicit CountryPickerButton(QWidget* parent = nullptr);
  void setCountry(const RegisterCountry& country);
  [[nodiscard]] QString shownText() const;
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  RegisterCountry _country;
};

// The circular back control of the header.
class RegisterBackMark final : public QWidget {
  Q_OBJECT
 public:
  explicit RegisterBackMark(QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {38, 38}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A piece of a terms sentence: plain text, or a link word when `link` names it.
struct TermsSegment {
  QString text;
  QString link;
};

struct TermsTextStyle {
  double pixelSize = 13;
  double textOpacity = 0.55;
  // The foreground when unset.
  std::optional<QColor> linkColor;
  bool underlineLinks = false;
  int linkWeight = 600;
};

// A terms sentence with its link words (the seller's "I accept the Terms & Conditions and
// Privacy Policy" by default). Presses outside a link are left to the row around it (which
// toggles the agreement); a click on a link reports the link.
class TermsText final : public QWidget {
  Q_OBJECT
 public:
  explicit TermsText(QWidget* parent = nullptr);
  // Texts are shown as plain text, whatever they hold.
  TermsText(QList<TermsSegment> segments, TermsTextStyle style, QWidget* parent = nullptr);
  [[nodiscard]] QString anchorAt(QPointF pos) const;
  // Where the anchor `name` is drawn, for tests that click it.
  [[nodiscard]] QPointF anchorPoint(const QString& name) const;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;

 signals:
  void linkActivated(const QString& name);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();
  QList<TermsSegment> _segments;
  TermsTextStyle _style;
  QTextDocument _doc;
  QString _pressed;
};

}  // namespace tellumo::app
