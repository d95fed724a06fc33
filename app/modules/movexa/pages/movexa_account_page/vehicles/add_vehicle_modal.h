/*
 * Keeps everything entered about a vehicle in one state value. The navigation checks it, the
 * selectors and captures change it, and the build functions turn it into fresh widgets, so a
 * change shows once `rebuild()` or a narrower refresh has run. Since widgets are replaced rather
 * than updated, the `_shown…` members remember the last look for the animations, and `QPointer`
 * members follow widgets that may be deleted in between. Methods that wait for a picker or a
 * server are coroutines and may resume after the wizard has closed.
 */
#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_wizard_state.h"
#include "tellumo/engine/json.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tellumo::app {

namespace vehicles {
struct TemperatureRange;
}
// A scoped enum has `int` as its default underlying type, so this declaration is enough to pass
// glyphs by value without including their header.
enum class QuillonGlyph;
class AppLocalizations;
class QuillonButton;
struct VehicleWizardArgs;
using QuillonFieldRule = std::function<std::optional<QString>(const QString&)>;

// The four-step vehicle wizard: basic information, plate and details, capacity, documents.
// It checks each step before the next opens, uploads the pictures, and hands one data map to
// `onSave` after it has closed itself.
class AddVehicleModal final : public QWidget {
  Q_OBJECT

 public:
  // A given `existingVehicle` switches the wizard to editing; without one it adds a vehicle.
  // `accountData` may be null and `onSave` may be empty, both are tested before use.
  AddVehicleModal(bool isLightMode, std::optional<Json> existingVehicle,
                  std::function<void(Json)> onSave, std::shared_ptr<Json> accountData,
                  QWidget* parent = nullptr);
  ~AddVehicleModal() override;

  // Refers to the live state, so it is valid only as long as the wizard and changes with it.
  [[nodiscard]] const vehicles::AddVehicleModalState& state() const { return _state; }
  [[nodiscard]] QSize sizeHint() const override;

  // Checks the current step, then opens the next one or saves on step 4. The work starts at the
  // call, so a caller may drop the returned task.
  QCoro::Task<void> _nextStep();
  void _previousStep();
  // Ends without calling `onSave` when a check fails, when the wizard is destroyed during an
  // upload, or when a plate photo still has no address.
  QCoro::Task<void> _validateAndSave();
  // Meant to run once, after the first show; another call would run the loader over input already
  // made.
  void _loadInitialData();

  // Pickers and captures, public for the views that open them.
  void _showMakeSelector();
  void _showModelSelector();
  void _showVehicleTypeSelector();
  void _showUnitSelector(std::function<void(QString)> onSelected, const QStringList& units,
                         const QString& current, const QString& title);
  void _showEUCountrySelector();
  void _showStateSelector();
  // `side` is "front" or "rear". It also completes the document type sent with the upload, as in
  // `license_plate_front`. Anything other than "front" is stored as the rear photo.
  QCoro::Task<void> _takeLicensePlatePhoto(QString side);
  QCoro::Task<void> _captureVehicleRegistration();
  QCoro::Task<void> _captureInsuranceProof();
  // Lets the driver choose camera or gallery. Cancelling and a failed pick both give an empty
  // result.
  QCoro::Task<std::optional<QString>> _pickImageMobile();
  // Strings are passed by value because the coroutine goes on after the caller's own strings may
  // be gone. An empty result means that no address was obtained.
  QCoro::Task<std::optional<QString>> _uploadDocumentToServer(QString path, QString documentType);
  // A non-empty local file wins over the address when both are given.
  void _showFullScreenImage(std::optional<QString> localFile, std::optional<QString> address);
  void _showAddSectionModal();
  void _editSection(int index);
  void _confirmDeleteSection(int index);
  void _deleteSection(int index);

  // Registers the wizard as the one the vehicle list opens.
  static void install();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  [[nodiscard]] const AppLocalizations& t() const;
  [[nodiscard]] bool editMode() const { return _existingVehicle.has_value(); }
  // Null when a vehicle is being added. The pointer leads into the member, so it must not outlive
  // the wizard.
  [[nodiscard]] const Json* existing() const {
    return _existingVehicle ? &*_existingVehicle : nullptr;
  }
  // Replaces all widgets of the page, so a pointer to one of them must not be kept across this
  // call.
  void rebuild();
  void rebuildHeader();
  void rebuildBottomBar();
  void showError(const QString& key);
  void openPicker(QWidget* sheet);

  [[nodiscard]] QString _getStepTitle() const;
  [[nodiscard]] QString _getStepSubtitle() const;
  // Only reads `_shownStep`; `rebuild()` moves it on after the dots are made.
  [[nodiscard]] QWidget* _buildStepDot(int step, bool light) const;
  [[nodiscard]] QWidget* buildStep1();
  [[nodiscard]] QWidget* buildStep2();
  [[nodiscard]] QWidget* buildStep3();
  [[nodiscard]] QWidget* buildStep4();

  [[nodiscard]] QWidget* _buildSectionHeader(const QString& title) const;
  [[nodiscard]] QWidget* _buildModernTextField(QString* text, QuillonGlyph icon,
                                               const QString& hint, const QString& name,
                                               std::optional<int> maxLength = std::nullopt,
                                               bool decimal = false,
                                               QuillonFieldRule rule = nullptr);
  [[nodiscard]] QWidget* _buildModernDropdown(QuillonGlyph icon, const QString& label,
                                              std::function<void()> onTap,
                                              const std::optional<QString>& value,
                                              const QString& name);
  [[nodiscard]] QWidget* _buildUnitChip(const QString& unit, std::function<void()> onTap,
                                        const QString& name);
  [[nodiscard]] QWidget* _buildSettingsStyleOption(bool selected, std::function<void()> onTap,
                                                   const QString& label);
  [[nodiscard]] QWidget* amountBox(QString* text, const QString& hint, bool german, QWidget* chip,
                                   const QString& name, std::function<void()> changed = {});
  [[nodiscard]] QWidget* _buildModernLicensePlateField();
  [[nodiscard]] QWidget* _buildModernLicensePlateVisual();
  [[nodiscard]] QWidget* _buildEUCountrySelector();
  [[nodiscard]] QWidget* _buildUSAStateSelector();
  // `photo` is either a local path or a server address, unlike the document tile below, which
  // takes the two apart.
  [[nodiscard]] QWidget* _buildPhotoButton(const QString& title, std::function<void()> onTap,
                                           const std::optional<QString>& photo,
                                           const QString& subtitle, const QString& name);
  [[nodiscard]] QWidget* _buildDocumentCapture(const std::optional<QString>& file,
                                               const std::optional<QString>& address,
                                               std::function<void()> onTap, const QString& subtitle,
                                               const QString& title, const QString& name);
  [[nodiscard]] QWidget* picturePreview(const std::optional<QString>& localFile,
                                        const std::optional<QString>& address, int height);
  [[nodiscard]] QWidget* _buildVehicleSectionsUI();
  // Builds the section panel afresh in its place: its totals follow the cargo capacity.
  void refreshSectionsPanel();
  [[nodiscard]] QWidget* _buildTruckWithSections();
  [[nodiscard]] QWidget* cargoDimensionsBlock();
  [[nodiscard]] QWidget* _buildTemperatureRangeWidget();
  // The photo and document rows: icon box, title, subtitle and chevron, green once taken.
  [[nodiscard]] QWidget* captureRow(bool taken, bool document, const QString& title,
                                    QLabel* subtitle, std::function<void()> onTap,
                                    const QString& name);
  [[nodiscard]] QWidget* checkRow(bool wasTicked, bool ticked, std::function<void()> onToggle,
                                  QWidget* text, const QString& name);
  void _showEditSectionModal(const Json& section, int index);
  void applyTemperature(const vehicles::TemperatureRange& range);
  void openLegal(const QString& anchor);

  bool _isLightMode;
  std::optional<Json> _existingVehicle;
  // Runs after the sheet was told to close, from a copy, so it must not count on the wizard still
  // being there.
  std::function<void(Json)> _onSave;
  std::shared_ptr<Json> _accountData;
  // The one source the widgets are drawn from. Handlers change it first and rebuild afterwards.
  vehicles::AddVehicleModalState _state;
  // Set at the first show event, before the loading itself runs.
  bool _initialDataLoaded = false;
  // What the views showed before the last rebuild, so that a changed look eases from it.
  int _shownStep = 0;
  // Empty until the plate block is first built; that build then takes the current region as the
  // previous one, so nothing animates.
  QString _shownRegionKey;
  std::optional<bool> _shownTerms;
  std::optional<bool> _shownAccuracy;
  // Whether each capture row showed its picture at the last build, by row name.
  QHash<QString, bool> _shownCaptured;
  // Fields the driver has typed into; their rule's message stays shown across rebuilds.
  QSet<QString> _editedFields;

  QVBoxLayout* _headerHost = nullptr;
  QPointer<QWidget> _header;
  // Created in the constructor and kept; only the content inside it is exchanged.
  QScrollArea* _scroll = nullptr;
  QVBoxLayout* _bottomHost = nullptr;
  // Becomes null by itself when the bar is deleted, so the next rebuild can test it.
  QPointer<QWidget> _bottom;
  QPointer<QWidget> _sectionsPanel;
};

}  // namespace tellumo::app
