#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "modules/movexa/pages/movexa_account_page/profile/profile_edit_rules.h"
#include "tellumo/engine/json.h"

class QScrollArea;
class QHBoxLayout;

namespace tellumo::app {

class AppLocalizations;

// The driver's profile edit in three steps: personal data, address and the identity and licence
// photos. It opens from a copy of the account map, uploads photos as they are picked and hands
// the saved map to its callback on Save, right before it closes itself; it stores nothing else.
class ProfileEditModal final : public QWidget {
  Q_OBJECT

 public:
  using SaveCallback = std::function<void(Json saved)>;
  ProfileEditModal(bool isLightMode, Json accountMap, SaveCallback onSave,
                   QWidget* parent = nullptr);
  ~ProfileEditModal() override;

  [[nodiscard]] QSize sizeHint() const override;

  // --- State ---------------------------------------------------------------------------
  [[nodiscard]] int currentStep() const { return _currentStep; }
  [[nodiscard]] const profile_edit::ProfileFields& fields() const { return _fields; }
  [[nodiscard]] const std::optional<QString>& pickedPhoto(profile_edit::DocumentSlot slot) const;
  // The photo picked last could not be uploaded: the slot shows a warning, not a check.
  [[nodiscard]] bool uploadFailed(profile_edit::DocumentSlot slot) const;

  // --- Steps -----------------------------------------------------------------------------
  [[nodiscard]] QString _getStepTitle() const;
  [[nodiscard]] QString _getStepSubtitle() const;
  void _nextStep();
  void _previousStep();
  void _saveProfile();

  // --- Selectors -------------------------------------------------------------------------
  QCoro::Task<void> _showPhonePrefixSelector();
  QCoro::Task<void> _showCountrySelector();
  QCoro::Task<void> _selectDateIOS();

  // --- Documents -------------------------------------------------------------------------
  QCoro::Task<void> _captureIdPhoto(bool front);
  QCoro::Task<void> _captureLicensePhoto(bool front);

 private:
  [[nodiscard]] const AppLocalizations& t() const;
  void rebuild();
  void rebuildButtons();
  QWidget* _buildStepDots() const;
  QWidget* _buildStepContent();
  QWidget* _buildPersonalInfoStep();
  QWidget* _buildAddressStep();
  QWidget* _buildDocumentsStep();
  QWidget* _buildTextField(const QString& label, QString* value, const QString& name,
                           bool required);
  QWidget* _buildPhoneField();
  QWidget* _buildDateField();
  QWidget* _buildCountryField();
  QWidget* _buildDocumentCard(const QString& title, const QString& subtitle, int glyph,
                              profile_edit::DocumentSlot first, profile_edit::DocumentSlot second);
  QWidget* _buildMinimalDocumentUpload(int position, profile_edit::DocumentSlot slot,
                                       const QString& label);
  QCoro::Task<void> showTableSelector(bool prefixes);
  QCoro::Task<void> capture(profile_edit::DocumentSlot slot);
  // Uploads the photo of `generation` in `slot`; reports to the driver itself.
  QCoro::Task<void> upload(profile_edit::DocumentSlot slot, QString path, int generation);
  [[nodiscard]] static std::size_t index(profile_edit::DocumentSlot slot);

  bool _isLightMode;
  Json _accountMap;
  SaveCallback _onSave;
  profile_edit::ProfileFields _fields;
  int _currentStep = 1;
  int _builtStep = 0;
  std::array<std::optional<QString>, 4> _pickedPhotos;
  std::array<bool, 4> _uploadFailed{false, false, false, false};
  // Counts the photos picked per slot: an upload answers only for the photo that is shown.
  std::array<int, 4> _photoGeneration{0, 0, 0, 0};
  // Entrances already played, so a rebuild does not replay them.
  bool _documentsEntered = false;
  std::array<bool, 4> _badgeShown{false, false, false, false};
  bool _saved = false;

  QScrollArea* _scroll = nullptr;
  QWidget* _header = nullptr;
  QHBoxLayout* _buttons = nullptr;
};

// Registers the actions of the Edit Profile, profile photo and Account Settings rows with the
// Account tab.
void installProfileSheets();

}  // namespace tellumo::app
