#pragma once

#include <QLabel>
#include <QWidget>

#include <functional>

#include "shared/widgets/quillon_icons.h"

namespace tellumo::app {

class QuillonAnimatedValue;

// A label in the page's foreground at an opacity; the colour follows the theme.
class RegisterLabel final : public QLabel {
  Q_OBJECT
 public:
  RegisterLabel(const QString& text, double pixelSize, int weight, double opacity,
                QWidget* parent = nullptr);

  // One line that gives way to its neighbours and ends in an ellipsis when it does not fit.
  void setElideRight(bool elide);
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyColor();
  double _opacity;
  bool _elide = false;
};

// One page of the registration: icon tile, title, subtitle and the page's controls in a
// vertically scrolling column.
class RegisterStepPage final : public QWidget {
  Q_OBJECT
 public:
  RegisterStepPage(QuillonGlyph icon, const QString& title, const QString& subtitle,
                   QWidget* controls, bool light, QWidget* parent = nullptr);

  [[nodiscard]] RegisterLabel* titleLabel() const { return _title; }
  [[nodiscard]] RegisterLabel* subtitleLabel() const { return _subtitle; }
  void setSubtitle(const QString& text);

 private:
  RegisterLabel* _title;
  RegisterLabel* _subtitle;
};

// Free, taken or not known; and whether a check is on its way.
enum class Availability { Undetermined, Free, Taken };

// The round mark at the right end of the user-name and e-mail fields.
class AvailabilityIndicator final : public QWidget {
  Q_OBJECT
 public:
  explicit AvailabilityIndicator(QWidget* parent = nullptr);
  void setState(Availability availability, bool checking);
  [[nodiscard]] Availability availability() const { return _availability; }
  [[nodiscard]] bool checking() const { return _checking; }
  [[nodiscard]] QSize sizeHint() const override { return {32, 24}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Availability _availability = Availability::Undetermined;
  bool _checking = false;
  double _phase = 0;
  QTimer* _spin;
};

// One digit box of the e-mail code.
class RegisterCodeBox final : public QWidget {
  Q_OBJECT
 public:
  explicit RegisterCodeBox(QWidget* parent = nullptr);
  void setDigit(const QString& digit, bool active);
  [[nodiscard]] QString digit() const { return _digit; }
  [[nodiscard]] bool isActive() const { return _active; }
  [[nodiscard]] QSize sizeHint() const override { return {40, 50}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _digit;
  bool _active = false;
  QuillonAnimatedValue* _level;
};

// The accept box of the terms row.
class RegisterCheckBox final : public QWidget {
  Q_OBJECT
 public:
  explicit RegisterCheckBox(QWidget* parent = nullptr);
  void setChecked(bool checked);
  [[nodiscard]] bool isChecked() const { return _checked; }
  [[nodiscard]] QSize sizeHint() const override { return {24, 24}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _checked = false;
  QuillonAnimatedValue* _level;
};

}  // namespace tellumo::app
