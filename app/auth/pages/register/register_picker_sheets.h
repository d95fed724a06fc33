#pragma once

#include <QDate>
#include <QWidget>

#include "auth/pages/register/register_countries.h"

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
};

// The five business sizes; a tap closes the sheet with the size.
class BusinessSizePickerSheet final : public QWidget {
  Q_OBJECT
 public:
  BusinessSizePickerSheet(const QString& selected, bool light, QWidget* parent = nullptr);
  void choose(int index);
};

// The date of birth on wheels; Done closes the sheet with the date as yyyy-MM-dd, Cancel
// without a value.
class BirthdateSheet final : public QWidget {
  Q_OBJECT
 public:
  BirthdateSheet(bool light, QDate initial, QDate minimum, QDate maximum,
                 QWidget* parent = nullptr);

  [[nodiscard]] QDate selectedDate() const { return _selectedDate; }
  [[nodiscard]] QuillonWheelDatePicker* picker() const { return _picker; }
  void done();
  void cancel();

 private:
  QDate _selectedDate;
  QuillonWheelDatePicker* _picker;
};

}  // namespace tellumo::app
