#pragma once

#include <QWidget>

#include <optional>

#include "modules/movexa/pages/movexa_maps_page/capacity_rules.h"
#include "tellumo/engine/json.h"

namespace tellumo::app {

class QuillonButton;

// Whether the auction's goods fit the chosen section. The primary button closes the sheet with
// {"action": "price"}, "Select Different Section" with {"action": "section"}.
class CapacitySheet final : public QWidget {
  Q_OBJECT

 public:
  CapacitySheet(const movexamap::CapacityCheck& check, bool light, bool imperial,
                QWidget* parent = nullptr);

  // Test hooks: the texts as shown.
  [[nodiscard]] QString subtitle() const { return _subtitle; }
  [[nodiscard]] QString orderText() const { return _orderText; }
  [[nodiscard]] QString sectionText() const { return _sectionText; }
  [[nodiscard]] QString verdict() const { return _verdict; }
  [[nodiscard]] QString differenceText() const { return _differenceText; }
  [[nodiscard]] QString fillText() const { return _fillText; }
  [[nodiscard]] QString conversionText() const { return _conversionText; }
  [[nodiscard]] QString otherText() const { return _otherText; }
  [[nodiscard]] QuillonButton* primaryButton() const { return _primary; }
  [[nodiscard]] QuillonButton* sectionButton() const { return _sectionButton; }

 private:
  QString _subtitle, _orderText, _sectionText, _verdict, _differenceText, _fillText,
      _conversionText, _otherText;
  QuillonButton* _primary = nullptr;
  QuillonButton* _sectionButton = nullptr;
};

// The vehicle's sections; a tap on row i closes the sheet with {"index": i}.
class SectionListSheet final : public QWidget {
  Q_OBJECT

 public:
  SectionListSheet(const Json& sections, std::optional<int> selected, bool light,
                   QWidget* parent = nullptr);
  [[nodiscard]] QList<QWidget*> rows() const { return _rows; }

 private:
  QList<QWidget*> _rows;
};

}  // namespace tellumo::app
