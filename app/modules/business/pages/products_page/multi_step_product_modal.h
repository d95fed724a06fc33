#pragma once

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "shared/widgets/quillon_icons.h"
#include "tellumo/engine/json.h"

class QScrollArea;

namespace tellumo::app {

class LocalizationScope;
class QuillonTextField;

// The product editor: six steps over the variant records, one at a time, and one save of the
// whole product. It works on its own copies of the records; closing it without saving changes
// nothing elsewhere. A successful save closes it and calls `onSaved` with the publish status.
class MultiStepProductModal final : public QWidget {
  Q_OBJECT

 public:
  struct Inputs {
    bool isLight = true;
    std::optional<std::vector<Json>> variants;
    std::optional<QString> publishStatus;
    std::optional<qint64> productId;
    std::function<void(const QString& publishStatus)> onSaved;
  };

  explicit MultiStepProductModal(Inputs inputs, QWidget* parent = nullptr);

  [[nodiscard]] int currentStep() const { return _currentStep; }
  [[nodiscard]] const std::vector<Json>& variants() const { return _variants; }
  [[nodiscard]] std::vector<Json>& variants() { return _variants; }
  [[nodiscard]] const QString& publishStatus() const { return _publishStatus; }
  [[nodiscard]] const QSet<QString>& validationErrors() const { return _validationErrors; }
  [[nodiscard]] QSet<QString>& validationErrors() { return _validationErrors; }
  [[nodiscard]] QString _getStepTitle() const;
  // The two buttons of the floating bar.
  void goPrevious();
  void goNext();
  bool _isStep5Valid();
  QCoro::Task<void> _saveProduct();
  [[nodiscard]] bool isSaving() const { return _saving; }
  void setPublishStatus(const QString& status);

  // Step 1.
  void addVariant();
  void removeVariantAt(int index);
  void chooseCategory(int index, const QString& name);
  // Step 2.
  void appendImage(int variantIndex, const QString& dataUri);
  void setImages(int variantIndex, const QStringList& images);
  QCoro::Task<void> _pickImageFromGallery(int variantIndex);
  QCoro::Task<void> _pickImageFromCamera(int variantIndex);
  // Step 3.
  void setAlwaysAvailable(int index, bool on);
  void setDailyProductionEnabled(int index, bool on);
  void chooseUnit(int index, const QString& unit);
  // Step 4.
  void chooseServingSize(int index, const QString& basis);
  void setOrganic(int index, bool on);
  // Step 5.
  void chooseIncoterm(const QString& code);
  void chooseTemperatureUnit(const QString& unit);
  void moveTemperature(bool isMin, double value);

  // Rebuilds the current step from the records.
  void rebuild();
  // As tall as 95 % of the window it shows in: the steps scroll inside it.
  [[nodiscard]] QSize sizeHint() const override;

  // Shortens the save's 30-second wait (0: back to 30 s).
  static void setSaveTimeoutForTesting(int ms);

 signals:
  void saveFinished(bool ok);

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Built before the sheet gives it a place in the tree: the step is built again in the
  // language of the tree it comes to, and at every later change of it.
  void _followLocalization();
  QCoro::Task<void> _runImagePick(int variantIndex, bool camera);
  [[nodiscard]] QWidget* _buildProgressHeader();
  [[nodiscard]] QWidget* _buildStepContent();
  [[nodiscard]] QWidget* _buildFloatingBottomNavigation();
  void _showValidationBottomSheet(const QString& title, const QString& message, QuillonGlyph icon);
  [[nodiscard]] QWidget* _buildStep1Content();
  [[nodiscard]] QWidget* _buildVariantCard(int index);
  void _showCategoryBottomSheet(int index);
  [[nodiscard]] QWidget* _buildStep2Content();
  [[nodiscard]] QWidget* _buildVariantImageSection(int index);
  void _showImagePicker(int index);
  [[nodiscard]] QWidget* _buildStep3Content();
  [[nodiscard]] QWidget* _buildVariantPricingSection(int index);
  void _showUnitBottomSheet(int index);
  [[nodiscard]] QWidget* _buildStep4Content();
  [[nodiscard]] QWidget* _buildVariantNutritionAndDetails(int index);
  void _showServingSizeBottomSheet(int index);
  [[nodiscard]] QWidget* _buildStep5Content();
  void _showIncotermSheet();
  void _showTemperatureUnitBottomSheet();
  [[nodiscard]] QWidget* _buildStep6Content();
  [[nodiscard]] QScrollArea* stepScroll(QWidget* body, QMargins margins);
  [[nodiscard]] Json& firstShipping();
  void layOutBar();

  bool _isLight;
  std::optional<qint64> _productId;
  std::function<void(const QString&)> _onSaved;
  int _currentStep = 1;
  std::vector<Json> _variants;
  QString _publishStatus = QStringLiteral("draft");
  QSet<QString> _validationErrors;
  bool _saving = false;

  QWidget* _header = nullptr;
  QWidget* _content = nullptr;
  QWidget* _bar = nullptr;
  int _scrollValue = 0;
  QPointer<LocalizationScope> _scope;
};

}  // namespace tellumo::app
