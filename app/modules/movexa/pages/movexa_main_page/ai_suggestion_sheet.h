#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "shared/widgets/quillon_icons.h"
#include "tellumo/engine/json.h"

namespace tellumo::app {

class AppSettings;

// What both AI sheets show of the chosen opportunity.
struct AiSuggestionFacts {
  bool light = true;
  double pickupMetres = 0;
  double tripMetres = 0;
  double orderValue = 0;
  QString orderId;
  QString pickup;
  QString delivery;
  QString vehicleLabel;
  QString vehicleType;
  QString licensePlate;

  [[nodiscard]] static AiSuggestionFacts of(const Json& record, const std::optional<Json>& vehicle,
                                            bool light);
};

// A chip of the suggestion sheet: icon, value and label on a rounded tile.
[[nodiscard]] QWidget* buildAiInfoChip(QuillonGlyph icon, bool light, const QString& value,
                                       const QString& label, std::optional<QColor> color = {});

// The suggestion: header with the order value, the route, the chips, the bid field and the two
// buttons. `onBidField` opens the pad over the sheet; the bid button closes the sheet with "bid".
class AiSuggestionSheet final : public QWidget {
  Q_OBJECT
 public:
  AiSuggestionSheet(const AiSuggestionFacts& facts, const AppSettings& settings,
                    std::function<void()> onBidField, QWidget* parent = nullptr);
};

// The number pad: whole cents of the display currency, at most seven digits. The submit button
// closes the pad and hands over the typed amount.
class AiBidPad final : public QWidget {
  Q_OBJECT
 public:
  AiBidPad(const AiSuggestionFacts& facts, const AppSettings& settings,
           std::function<void(double displayAmount)> onSubmit, QWidget* parent = nullptr);

  [[nodiscard]] qint64 cents() const { return _cents; }
  void addDigit(int digit);
  void deleteDigit();
  void submit();

 private:
  void refresh();

  const AppSettings& _settings;
  bool _light = true;
  std::function<void(double)> _onSubmit;
  qint64 _cents = 0;
  QWidget* _amount = nullptr;
  QWidget* _submit = nullptr;
};

// An amount of the display currency with its symbol, as typed (no conversion).
[[nodiscard]] QString aiDisplayAmountText(const AppSettings& settings, double displayAmount);
// US dollars times this give the display currency.
[[nodiscard]] double aiDisplayRate(const AppSettings& settings);

}  // namespace tellumo::app
