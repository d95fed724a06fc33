#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "modules/movexa/navigation_modal/quick_bid_rules.h"
#include "tellumo/engine/json.h"

namespace tellumo::app {

class AppSettings;
class QuillonButton;

namespace driverui {
class Text;
}

// One key of the quick bid keypad: a rounded tile with its label (the delete key draws a
// delete-left mark); a tap scales it, gives a light haptic pulse and runs `onTap`.
[[nodiscard]] QWidget* buildKey(const QString& label, bool light, std::function<void()> onTap,
                                bool isWide = false);

// The keypad: four rows of three keys over whole cents; `onChanged` gets each new amount.
class BidNumpad final : public QWidget {
  Q_OBJECT
 public:
  BidNumpad(qint64 cents, bool light, std::function<void(qint64)> onChanged,
            QWidget* parent = nullptr);

  [[nodiscard]] qint64 cents() const { return _cents; }
  // What a tap on `key` does.
  void press(quickbid::Key key);

 private:
  qint64 _cents;
  std::function<void(qint64)> _onChanged;
};

// The snapshot the sheet works on, taken when it opens.
struct QuickBidSnapshot {
  Json suggestion;
  double orderValue = 0;
  double pickupMetres = 0;
  double tripMetres = 0;
  QString pickupAddress;
  QString deliveryAddress;
  bool light = true;

  [[nodiscard]] static QuickBidSnapshot of(const Json& suggestion, bool light);
};

// The quick bid sheet: route, order value, the amount and the keypad. Submit closes the sheet
// with {"cents": amount}.
class QuickBidSheet final : public QWidget {
  Q_OBJECT
 public:
  QuickBidSheet(QuickBidSnapshot snapshot, const AppSettings& settings, QWidget* parent = nullptr);

  [[nodiscard]] qint64 cents() const { return _cents; }
  [[nodiscard]] BidNumpad* numpad() const { return _numpad; }
  [[nodiscard]] QuillonButton* submitButton() const { return _submit; }
  void submit();

 private:
  void setCents(qint64 cents);

  const AppSettings& _settings;
  bool _light;
  qint64 _cents = 0;
  driverui::Text* _amount = nullptr;
  BidNumpad* _numpad = nullptr;
  QuillonButton* _submit = nullptr;
};

// Opens the sheet for `suggestion` over `screen` (nothing without one) and, when it is
// submitted, runs the submission; `hideSuggestion` clears the card after a success. Completes
// when the sheet has closed and any submission has ended.
QCoro::Task<void> showBidBottomSheet(QPointer<QWidget> screen, std::optional<Json> suggestion,
                                     std::function<void()> hideSuggestion);

}  // namespace tellumo::app
