#pragma once

#include <QTextDocument>
#include <QWidget>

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

// The terms sentence with its two link words. Presses outside a link are left to the row
// around it (which toggles the check box); a click on a link reports the link.
class TermsText final : public QWidget {
  Q_OBJECT
 public:
  explicit TermsText(QWidget* parent = nullptr);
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
  QTextDocument _doc;
  QString _pressed;
};

}  // namespace tellumo::app
