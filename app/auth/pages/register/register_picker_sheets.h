#pragma once

#include <QDate>
#include <QWidget>

#include "auth/pages/register/register_countries.h"

class QVBoxLayout;

namespace tellumo::app {

class QuillonWheelDatePicker;

// The list of the 31 countries; a tap closes the sheet with the country's name.
class CountryPickerSheet final : public QWidget {
  Q_OBJECT
 public:
  CountryPickerSheet(const RegisterCountry& selected, bool light, int windowHeight,
                     QWidget* parent = nullptr);
  // Closes the sheet with the country at `index` of the list, as a tap on its row does.
  void choose(int index);
  // 55 % of the window high; it may give way to the frame of the sheet around it, whose list
  // then scrolls a little further, rather than scroll the whole sheet.
  [[nodiscard]] QSize sizeHint() const override;

 private:
  int _preferredHeight;
};

// The five business sizes; a tap closes the sheet with the size.
class BusinessSizePickerSheet final : public QWidget {
  Q_OBJECT
 public:
  BusinessSizePickerSheet(const QString& selected, bool light, QWidget* parent = nullptr);
  void choose(int index);
};

// How the date sheet is laid out: Cancel and Done beside the title, or a title row with a
// calendar icon over the wheels and one primary Confirm below them.
struct BirthdateSheetOptions {
  bool confirmBelow = false;
  // The wheels' height when Confirm stands below them.
  int wheelHeight = 216;
};

// The date of birth on wheels; Done (or Confirm) closes the sheet with the date as yyyy-MM-dd,
// Cancel without a value.
class BirthdateSheet final : public QWidget {
  Q_OBJECT
 public:
  BirthdateSheet(bool light, QDate initial, QDate minimum, QDate maximum, QWidget* parent = nullptr,
                 BirthdateSheetOptions options = {});

  [[nodiscard]] QDate selectedDate() const { return _selectedDate; }
  [[nodiscard]] QuillonWheelDatePicker* picker() const { return _picker; }
  void done();
  void cancel();
  // 300 high; the wheels give way to the frame of the sheet around it rather than scroll.
  [[nodiscard]] QSize sizeHint() const override;

 private:
  void buildHeaderButtons(const QColor& foreground, QVBoxLayout* column);
  void buildConfirmBelow(QVBoxLayout* column);

  BirthdateSheetOptions _options;
  QDate _selectedDate;
  QuillonWheelDatePicker* _picker;
};

}  // namespace tellumo::app
