#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "tellumo/engine/json.h"

// What the vehicle wizard holds while it is open, and the rules that read and change it: the
// step checks, the data map it hands over, and the reading of an edited record. Pure: the
// wizard's widgets and the tests share them.
namespace tellumo::app::vehicles {

struct AddVehicleModalState {
  int _currentStep = 1;
  bool _isSaving = false;
  bool _termsAccepted = false;
  bool _dataAccuracyConfirmed = false;
  // The texts of the wizard's fields.
  QString _yearController;
  QString _licensePlateController;
  QString _vinController;
  QString _cargoCapacityController;
  QString _payloadCapacityController;
  QString _cargoLengthController;
  QString _cargoWidthController;
  QString _cargoHeightController;
  QString _minTemperatureController;
  QString _maxTemperatureController;
  QString _fuelEconomyController;
  std::optional<QString> _selectedMake;
  std::optional<QString> _selectedModel;
  std::optional<QString> _selectedVehicleType;
  QString _cargoUnit = QStringLiteral("ft³");
  QString _payloadUnit = QStringLiteral("lbs");
  QString _dimensionUnit = QStringLiteral("ft");
  QString _temperatureUnit = QStringLiteral("°C");
  QString _fuelConsumptionUnit = QStringLiteral("MPG");
  QString _euCountryCode = QStringLiteral("USA");
  QString _usaState = QStringLiteral("CA");
  double _minTemperature = -20;
  double _maxTemperature = 5;
  // A local file path until uploaded, then a URL that begins with "http".
  std::optional<QString> _frontLicensePlatePhoto;
  std::optional<QString> _rearLicensePlatePhoto;
  // Local paths of the captured documents.
  std::optional<QString> _vehicleRegistrationImage;
  std::optional<QString> _insuranceProofImage;
  std::optional<QString> _vehicleRegistrationImageUrl;
  std::optional<QString> _insuranceProofImageUrl;
  std::optional<QString> _hazmatCertificateUrl;
  std::optional<QString> _cargoInsuranceCertificateUrl;
  bool _isFoodSafe = false;
  bool _hasHazmatCertification = false;
  bool _hasCargoInsurance = false;
  // {id, name, percentage, position} maps.
  Json _vehicleSections = Json::array();
};

// The translation key of the first failed check of moving on from the state's step, or empty
// when every check passes. `existingVehicle` is the edited record (none in add mode).
[[nodiscard]] QString stepCheckFailure(const AddVehicleModalState& state,
                                       const Json* existingVehicle);
// The terms and accuracy boxes of the save; the key of the message, or empty.
[[nodiscard]] QString saveCheckFailure(const AddVehicleModalState& state);

// The plate region as the record's country name ("USA" -> "United States", an EU code -> its
// English name, any other code itself).
[[nodiscard]] QString regionCountryName(const QString& code);

// The map the wizard hands over at its save, keys in their order; edit mode adds `id` last.
[[nodiscard]] Json vehicleDataMap(const AddVehicleModalState& state, const Json* existingVehicle);

struct InitialDataInputs {
  // The account's country, else the text of `unitedStates` in the current language.
  QString accountCountry;
  // The text of `unitedStates`.
  QString unitedStatesText;
  // Writes an amount with 2 decimals in the user's number format.
  std::function<QString(double)> formatAmount;
};

// Fills the state at start: from the record in edit mode, else the add-mode defaults.
void loadInitialData(AddVehicleModalState& state, const Json* existingVehicle,
                     const InitialDataInputs& inputs);

// Fields count as filled when their trimmed text is not empty.
[[nodiscard]] inline bool filled(const QString& text) { return !text.trimmed().isEmpty(); }

}  // namespace tellumo::app::vehicles
