#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;

namespace tellumo::app {

class AppSettings;
class QuillonButton;
class QuillonTextField;
class QuillonTextLine;
class QuillonValueSlider;
class PriceTripCard;

// An amount entry in cents: whatever is typed is shown as an amount with two decimals.
class PriceInputField final : public QWidget {
  Q_OBJECT

 public:
  PriceInputField(qint64 valueCents, bool light, double fontSize,
                  std::function<void(qint64)> onChanged, QWidget* parent = nullptr);

  // A value from outside (the slider): rewrites the text only when it differs from what the
  // field last reported, so typing is never disturbed.
  void setValueCents(qint64 cents);
  [[nodiscard]] qint64 currentCents() const { return _currentCents; }
  [[nodiscard]] QString text() const;
  [[nodiscard]] QLineEdit* editor() const;

 private:
  void _handleInput(const QString& text);

  QuillonTextField* _controller = nullptr;
  qint64 _currentCents = 0;
  std::function<void(qint64)> _onChanged;
};

struct PriceInputOptions {
  bool light = true;
  double currentToPickupKm = 0;
  double pickupToDeliveryKm = 0;
  bool requiresCleaningCertificate = false;
  QString initialPriceMode = QStringLiteral("total");
  // Price and cleaning price in cents of the display currency, and the mode.
  std::function<void(qint64, qint64, QString)> onSubmit;
};

// The last step before a bid: trip figures, price mode, the amount as typed or slid, the total
// of a per-distance price and the cleaning-certificate price. It sends nothing itself.
class PriceInputModal final : public QWidget {
  Q_OBJECT

 public:
  explicit PriceInputModal(PriceInputOptions options, QWidget* parent = nullptr);

  [[nodiscard]] qint64 priceCents() const { return _priceCents; }
  [[nodiscard]] qint64 cleaningCents() const { return _cleaningCents; }
  [[nodiscard]] QString priceMode() const { return _priceMode; }
  [[nodiscard]] PriceInputField* priceField() const { return _priceField; }
  [[nodiscard]] PriceInputField* cleaningField() const { return _cleaningField; }
  [[nodiscard]] QuillonValueSlider* slider() const { return _slider; }
  [[nodiscard]] QuillonButton* totalButton() const { return _totalButton; }
  [[nodiscard]] QuillonButton* perDistanceButton() const { return _perDistanceButton; }
  [[nodiscard]] QuillonButton* submitButton() const { return _submit; }
  // What the total card shows; empty while it is hidden.
  [[nodiscard]] QString totalText() const;
  [[nodiscard]] QString suffixText() const;
  [[nodiscard]] QString sliderLabel() const;
  [[nodiscard]] QStringList rangeTexts() const;
  [[nodiscard]] bool isValid() const;
  void submit();

 private:
  void setMode(const QString& mode);
  void refresh();
  [[nodiscard]] double sliderMax() const;
  [[nodiscard]] QString currency(double displayAmount) const;

  PriceInputOptions _options;
  qint64 _priceCents = 100;
  qint64 _cleaningCents = 0;
  QString _priceMode;
  double _rate = 1;
  PriceInputField* _priceField = nullptr;
  PriceInputField* _cleaningField = nullptr;
  QuillonValueSlider* _slider = nullptr;
  QuillonButton* _totalButton = nullptr;
  QuillonButton* _perDistanceButton = nullptr;
  QuillonButton* _submit = nullptr;
  QuillonTextLine* _suffix = nullptr;
  QuillonTextLine* _minLabel = nullptr;
  QuillonTextLine* _maxLabel = nullptr;
  QWidget* _totalCard = nullptr;
  QuillonTextLine* _totalLine = nullptr;
};

}  // namespace tellumo::app
