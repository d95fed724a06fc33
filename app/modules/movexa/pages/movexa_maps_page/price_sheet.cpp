/*
 * Builds the sheet where a price is entered, either as a total or per distance, by typing or with
 * a slider. The amounts are held as whole cents of the display currency, and both inputs write the
 * same _priceCents and then call refresh(), which derives the field, slider, labels and button
 * colours from it. PriceInputField keeps its own copy of the cents, which stops that update from
 * running back into the text being typed. submit() checks the amounts, passes them with the mode
 * to the caller's callback and closes the surrounding sheet.
 */
#include "modules/movexa/pages/movexa_maps_page/price_sheet.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

#include "modules/movexa/pages/movexa_maps_page/bid_rules.h"
#include "modules/movexa/pages/movexa_maps_page/map_sheet_parts.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_value_slider.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

const QColor kPriceIndigo(0x63, 0x66, 0xF1);
const QColor kPriceGreen(0x34, 0xC7, 0x59);
const QColor kPriceOrange(0xFF, 0x95, 0x00);

// A rounded box behind a row or column of the sheet.
class PriceBox final : public QWidget {
 public:
  PriceBox(QColor ground, QWidget* parent = nullptr) : QWidget(parent), _ground(ground) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_ground);
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
  }

 private:
  QColor _ground;
};

class PriceGlyph final : public QWidget {
 public:
  // Has no parent at first; the layout it is added to places it under a widget, which then owns
  // it.
  PriceGlyph(QuillonGlyph glyph, QColor color) : _glyph(glyph), _color(color) { setFixedSize(26, 26); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of 1 leaves room for antialiased edges inside the fixed 26 x 26.
    paintQuillonGlyph(painter, _glyph, QRectF(rect()).adjusted(1, 1, -1, -1), _color);
  }

 private:
  QuillonGlyph _glyph;
  QColor _color;
};

QColor priceSurface(bool light) {
  return light ? QColor(0xF2, 0xF2, 0xF7) : QColor(0x1C, 0x1C, 0x1E);
}

// Returns a row without a parent, so the caller must put it in a layout to have it owned. The
// label takes the spare width and the value keeps its own.
QWidget* tripRow(bool light, QColor dot, const QString& label, const QString& value,
                 QColor valueColor) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  auto* marker = new PriceBox(dot);
  // At 10 x 10 the box's radius exceeds half the side, so it comes out as a round dot.
  marker->setFixedSize(10, 10);
  layout->addWidget(marker, 0, Qt::AlignVCenter);
  layout->addWidget(fixedTextLine(label, 14, 500, driverui::tint(light, 0.7)), 1);
  layout->addWidget(fixedTextLine(value, 15, 700, valueColor));
  return row;
}

}  // namespace

PriceInputField::PriceInputField(qint64 valueCents, bool light, double fontSize,
                                 std::function<void(qint64)> onChanged, QWidget* parent)
    : QWidget(parent), _currentCents(valueCents), _onChanged(std::move(onChanged)) {
  QuillonTextFieldOptions options;
  options.hint = QStringLiteral("0.00");
  options.keyboardType = QuillonKeyboardType::SignedDecimal;
  options.maxLines = 1;
  options.textInputAction = QuillonInputAction::Done;
  options.textAlign = Qt::AlignLeft;
  options.filled = false;
  options.style = QuillonTextStyle{fontSize, 700, std::nullopt, driverui::foreground(light)};
  options.hintStyle = QuillonTextStyle{fontSize, 700, std::nullopt, driverui::tint(light, 0.3)};
  // Each edit is replaced by its formatted text with the cursor at the end, so the field holds
  // what formatCentsInput returns rather than the raw keystrokes.
  options.inputFormatters.push_back([](const QuillonEditValue&, const QuillonEditValue& after) {
    return QuillonEditValue::atEnd(movexamap::formatCentsInput(after.text));
  });
  options.onChanged = [this](const QString& text) { _handleInput(text); };
  options.initialValue = movexamap::formatCents(valueCents);
  _controller = new QuillonTextField(options, this);
  _controller->setText(movexamap::formatCents(valueCents));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_controller);
}

// Sets the amount from outside, for example when the slider moves. After typing, the owner's
// refresh() comes back here with the cents _handleInput has just stored, and the early return
// leaves the text and cursor alone.
void PriceInputField::setValueCents(qint64 cents) {
  if (cents == _currentCents) return;
  _currentCents = cents;
  const QString text = movexamap::formatCents(cents);
  // Rewriting an equal text would only move the cursor, so it is skipped.
  if (_controller->text() != text) {
    _controller->setText(text);
    if (QLineEdit* edit = editor()) edit->setCursorPosition(int(text.size()));
  }
}

QString PriceInputField::text() const { return _controller->text(); }

// Looks up the line edit inside the text field; the result can be null, so check it before use.
QLineEdit* PriceInputField::editor() const { return _controller->findChild<QLineEdit*>(); }

void PriceInputField::_handleInput(const QString& text) {
  // Must be stored before the callback runs, because that leads back to setValueCents, which
  // compares against it.
  _currentCents = movexamap::centsFromText(text);
  if (_onChanged) _onChanged(_currentCents);
}

PriceInputModal::PriceInputModal(PriceInputOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  setObjectName(QStringLiteral("priceInputModal"));
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const AppSettings& settings = AppSettings::instance();
  // How many units of the display currency one US dollar is worth; currency() divides by it.
  _rate = settings.convertCurrency(1.0);
  // The negated test also catches NaN, which fails every comparison. Zero, negative and infinite
  // rates fall back to 1 too, so the division in currency() stays meaningful.
  if (!(_rate > 0) || !std::isfinite(_rate)) _rate = 1;
  _priceMode = _options.initialPriceMode;
  // Starts at 1.00 for a total and at 0.01 for a price per distance, so the price counts as
  // entered from the start.
  _priceCents = _priceMode == QLatin1String("total") ? 100 : 1;
  const bool light = _options.light;

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(20, 0, 20, 20);
  outer->setSpacing(12);
  outer->addWidget(new DragHandle, 0, Qt::AlignHCenter);

  // The body scrolls while the submit button is added to the outer layout, so the button stays in
  // view on a short sheet.
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  auto* trip = new PriceBox(priceSurface(light));
  auto* tripColumn = new QVBoxLayout(trip);
  tripColumn->setContentsMargins(16, 14, 16, 14);
  tripColumn->setSpacing(10);
  tripColumn->addWidget(tripRow(light, light ? QColor(0xD1, 0xD1, 0xD6) : QColor(Qt::white),
                                l10n.tr(QStringLiteral("myLocationToPickup")),
                                settings.formatDistance(_options.currentToPickupKm), driverui::foreground(light)));
  tripColumn->addWidget(tripRow(light, kPriceIndigo, l10n.tr(QStringLiteral("pickupToDelivery")),
                                settings.formatDistance(_options.pickupToDeliveryKm), kPriceIndigo));
  column->addWidget(trip);
  column->addWidget(fixedTextLine(l10n.tr(QStringLiteral("setYourPrice")), 20, 700, driverui::foreground(light)));

  auto* modes = new QWidget;
  auto* modeRow = new QHBoxLayout(modes);
  modeRow->setContentsMargins(0, 0, 0, 0);
  modeRow->setSpacing(10);
  const bool miles = settings.effectiveDistanceUnit() == QLatin1String("Miles");
  QuillonButtonOptions totalOptions;
  totalOptions.label = l10n.tr(QStringLiteral("totalPrice"));
  totalOptions.onPressed = [this] {
    QuillonHaptics::lightImpact();
    setMode(QStringLiteral("total"));
  };
  _totalButton = new QuillonButton(totalOptions);
  QuillonButtonOptions perOptions;
  perOptions.label = l10n.tr(miles ? QStringLiteral("perMile") : QStringLiteral("perKm"));
  // The distance unit is captured by value when the sheet is built, so the mode this button sets
  // always agrees with its label.
  perOptions.onPressed = [this, miles] {
    QuillonHaptics::lightImpact();
    setMode(miles ? QStringLiteral("per_mile") : QStringLiteral("per_km"));
  };
  _perDistanceButton = new QuillonButton(perOptions);
  modeRow->addWidget(_totalButton, 1);
  modeRow->addWidget(_perDistanceButton, 1);
  column->addWidget(modes);

  auto* amount = new PriceBox(priceSurface(light));
  auto* amountRow = new QHBoxLayout(amount);
  amountRow->setContentsMargins(18, 10, 18, 10);
  amountRow->setSpacing(6);
  amountRow->addWidget(fixedTextLine(settings.currencySymbol(), 30, 700, driverui::tint(light, 0.6)));
  // Typing ends up here with the parsed cents; refresh() then brings the slider, total and button
  // into line.
  _priceField = new PriceInputField(_priceCents, light, 36, [this](qint64 cents) {
    _priceCents = cents;
    refresh();
  });
  amountRow->addWidget(_priceField, 1);
  // Created empty, like the range labels and total line below; refresh() fills them in.
  _suffix = fixedTextLine(QString(), 18, 600, driverui::tint(light, 0.6));
  amountRow->addWidget(_suffix);
  column->addWidget(amount);

  _slider = new QuillonValueSlider;
  column->addWidget(_slider);
  auto* range = new QWidget;
  auto* rangeRow = new QHBoxLayout(range);
  rangeRow->setContentsMargins(4, 0, 4, 0);
  _minLabel = fixedTextLine(QString(), 12, 500, driverui::tint(light, 0.5));
  _maxLabel = fixedTextLine(QString(), 12, 500, driverui::tint(light, 0.5));
  _maxLabel->setAlignment(Qt::AlignRight);
  rangeRow->addWidget(_minLabel);
  rangeRow->addStretch(1);
  rangeRow->addWidget(_maxLabel);
  column->addWidget(range);

  QColor totalGround = kPriceIndigo;
  totalGround.setAlphaF(0.1);
  _totalCard = new PriceBox(totalGround);
  auto* totalRow = new QHBoxLayout(_totalCard);
  totalRow->setContentsMargins(16, 12, 16, 12);
  _totalLine = fixedTextLine(QString(), 16, 700, kPriceIndigo);
  totalRow->addWidget(_totalLine);
  column->addWidget(_totalCard);

  // This part is built only when a certificate is required. Without it the cleaning amount is not
  // asked for, and isValid() and submit() do not check it.
  if (_options.requiresCleaningCertificate) {
    auto* cleaning = new QWidget;
    auto* cleaningRow = new QHBoxLayout(cleaning);
    cleaningRow->setContentsMargins(0, 6, 0, 0);
    cleaningRow->setSpacing(10);
    cleaningRow->addWidget(new PriceGlyph(QuillonGlyph::Shield, kPriceOrange), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(fixedTextLine(l10n.tr(QStringLiteral("cleaningCertificateRequired")), 15, 700, driverui::foreground(light)));
    texts->addWidget(fixedTextLine(l10n.tr(QStringLiteral("buyerRequestsCleaning")), 13, 400, driverui::tint(light, 0.6)));
    cleaningRow->addLayout(texts, 1);
    column->addWidget(cleaning);
    auto* certificate = new PriceBox(priceSurface(light));
    auto* certificateRow = new QHBoxLayout(certificate);
    certificateRow->setContentsMargins(18, 8, 18, 8);
    certificateRow->addWidget(fixedTextLine(settings.currencySymbol(), 24, 700, driverui::tint(light, 0.6)));
    // The field starts at 0, so the sheet is not valid until an amount has been entered here.
    _cleaningField = new PriceInputField(0, light, 28, [this](qint64 cents) {
      _cleaningCents = cents;
      refresh();
    });
    certificateRow->addWidget(_cleaningField, 1);
    certificateRow->addWidget(fixedTextLine(l10n.tr(QStringLiteral("certificate")), 14, 600, kPriceOrange));
    column->addWidget(certificate);
  }
  column->addStretch(1);
  outer->addWidget(mapSheetScroll(body), 1);

  QuillonButtonOptions submitOptions;
  submitOptions.label = l10n.tr(QStringLiteral("submitBid"));
  submitOptions.leadingIcon = QuillonIcon{QuillonGlyph::PaperPlane};
  submitOptions.width = std::numeric_limits<double>::infinity();
  submitOptions.onPressed = [this] { submit(); };
  _submit = new QuillonButton(submitOptions);
  outer->addWidget(_submit);
  // Has to come last, since refresh() uses the buttons, field, slider, labels and submit button
  // made above.
  refresh();
}

// The upper end in whole currency units, not cents.
double PriceInputModal::sliderMax() const {
  return _priceMode == QLatin1String("total") ? 30000 : 500;
}

// With a rate of 0.9, an amount of 90 is passed on as 100 dollars, which the settings turn back
// into 90 for display.
QString PriceInputModal::currency(double displayAmount) const {
  // The settings format US dollars; the sheet's amounts are already in the display currency.
  return AppSettings::instance().formatCurrency(displayAmount / _rate);
}

void PriceInputModal::setMode(const QString& mode) {
  // The amount is kept and not converted: 20.00 as a total becomes 20.00 per kilometre or mile.
  _priceMode = mode;
  refresh();
}

// Decides only how the submit button looks. submit() makes its own checks, so that it can say
// which amount is missing.
bool PriceInputModal::isValid() const {
  return _priceCents >= 1 && (!_options.requiresCleaningCertificate || _cleaningCents >= 1);
}

// Brings the widgets into line with _priceCents, _cleaningCents and _priceMode. Code that changes
// one of these must call it afterwards, or the sheet shows old values.
void PriceInputModal::refresh() {
  const bool light = _options.light;
  const bool total = _priceMode == QLatin1String("total");
  const auto modeLook = [light](QuillonButton* button, bool selected) {
    // Starting from the button's present options keeps its label and press handler; only the
    // colours change.
    QuillonButtonOptions o = button->options();
    o.backgroundColor = selected ? kPriceIndigo : (light ? QColor(0xF2, 0xF2, 0xF7) : QColor(0x2C, 0x2C, 0x2E));
    o.foregroundColor = selected ? QColor(Qt::white) : driverui::foreground(light);
    button->setOptions(o);
  };
  modeLook(_totalButton, total);
  modeLook(_perDistanceButton, !total);
  _suffix->setText(total ? QString()
                         : _priceMode == QLatin1String("per_mile") ? QStringLiteral("/mi")
                                                                    : QStringLiteral("/km"));
  _suffix->setVisible(!total);
  _priceField->setValueCents(_priceCents);
  const double max = sliderMax();
  QuillonValueSliderOptions slider;
  slider.min = 1;
  slider.max = max;
  slider.divisions = total ? 300 : 500;
  // Only the slider is limited. A typed 600.00 per kilometre leaves it at its end of 500 while
  // _priceCents stays 60000.
  slider.value = std::clamp(double(_priceCents) / 100.0, 0.0, max);
  slider.activeColor = kPriceIndigo;
  slider.thumbColor = kPriceIndigo;
  slider.labelBuilder = [this](double value) { return currency(value); };
  slider.onChanged = [this](double value) {
    // Rounding matters: 19.99 * 100 lands just below 1999 in floating point, and cutting it off
    // would lose a cent.
    _priceCents = std::llround(value * 100);
    refresh();
  };
  _slider->setOptions(slider);
  _minLabel->setText(currency(1));
  _maxLabel->setText(currency(max));
  // In total mode the price already is the total, so the card is hidden.
  const bool showTotal = !total && _priceCents > 0;
  _totalCard->setVisible(showTotal);
  if (showTotal) {
    // Only the way from pickup to delivery counts, not the way to the pickup. At 2.50 per mile,
    // 100 km is 62.1371 miles and the total about 155.34.
    const double distance = _priceMode == QLatin1String("per_mile")
                                ? _options.pickupToDeliveryKm * 0.621371
                                : _options.pickupToDeliveryKm;
    _totalLine->setText(AppLocalizations::ofOrEnglish(this).tr(QStringLiteral("total")) +
                        QStringLiteral(": ") + currency(double(_priceCents) / 100.0 * distance));
  }
  QuillonButtonOptions o = _submit->options();
  const bool valid = isValid();
  // Only the colours change here; a grey button still takes presses, and submit() then shows the
  // reason.
  o.backgroundColor = valid ? kPriceGreen : (light ? QColor(0xE5, 0xE5, 0xEA) : QColor(0x3A, 0x3A, 0x3C));
  o.foregroundColor = valid ? QColor(Qt::white) : driverui::tint(light, 0.4);
  _submit->setOptions(o);
}

QString PriceInputModal::totalText() const {
  // isVisibleTo() ignores whether the sheet itself is on screen yet, so the text can be read
  // before it is shown; isVisible() would be false until then.
  return _totalCard->isVisibleTo(this) ? _totalLine->text() : QString();
}
QString PriceInputModal::suffixText() const { return _suffix->text(); }
QString PriceInputModal::sliderLabel() const {
  const auto& o = _slider->options();
  // Runs the slider's own label function on its limited value, so above the range this gives the
  // maximum and not the typed price.
  return o.labelBuilder ? o.labelBuilder(o.value) : QString();
}
QStringList PriceInputModal::rangeTexts() const { return {_minLabel->text(), _maxLabel->text()}; }

void PriceInputModal::submit() {
  QuillonHaptics::heavyImpact();
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // The price is checked first, so when both amounts are missing only the message about the price
  // appears.
  if (_priceCents <= 0) {
    TopNotification::error(this, l10n.tr(QStringLiteral("pleaseEnterDeliveryPrice")));
    return;
  }
  if (_options.requiresCleaningCertificate && _cleaningCents < 1) {
    TopNotification::error(this, l10n.tr(QStringLiteral("pleaseEnterCleaningCertPrice")));
    return;
  }
  // Passes the cents as entered in the display currency. A price per distance is not multiplied
  // out; the mode tells the receiver how to read it.
  if (_options.onSubmit) _options.onSubmit(_priceCents, _cleaningCents, _priceMode);
  // Outside a bottom sheet there is no scope and nothing is closed. The result true is given only
  // on this path, after the callback has run.
  if (auto* scope = QuillonBottomSheetScope::of(this)) scope->closeSheet(Json(true));
}

}  // namespace tellumo::app

#include "moc_price_sheet.cpp"
