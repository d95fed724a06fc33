#pragma once

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

class QScrollArea;
class QStackedWidget;

namespace tellumo::app {

class AppSettings;
class MultiStepProductModal;
class LocalizationScope;
class TellumoLoadingIndicator;
class TellumoSliverRefreshControl;

// The seller's catalogue: counts, one row per product, selection by long press for a bulk
// deletion, the editor on a tap, and adding a product through the verification gate. The shell
// creates it on every visit, so the products and the profile the gate reads load afresh.
class ProductsPage final : public QWidget {
  Q_OBJECT

 public:
  explicit ProductsPage(QWidget* parent = nullptr);
  ~ProductsPage() override;

  QCoro::Task<void> _loadProducts();
  QCoro::Task<void> _loadUserData();
  // True when the product was deleted; a failure shows its banner.
  QCoro::Task<bool> _deleteProduct(qint64 productId);
  // The secure store's session token, else the settings' one; none when both are blank.
  [[nodiscard]] static QCoro::Task<std::optional<QString>> _resolveAuthToken();

  [[nodiscard]] QString _productSelectionKey(const Json& product) const;
  [[nodiscard]] bool _isProductSelected(const Json& product) const;
  void _toggleProductSelection(const Json& product);
  // A row's tap and long press.
  void tapProduct(int index);
  void longPressProduct(int index);
  void clearSelection();

  void _showBulkDeleteConfirmation(bool isLight);
  // What "Delete" in the confirmation sheet runs after the sheet has closed.
  QCoro::Task<void> deleteSelectedProducts();
  void _showEditProductModal(const Json& product, bool isLight);
  void _showAddProductModal(bool isLight);
  void _showVerificationRequiredModal(bool isLight);

  [[nodiscard]] const std::vector<Json>& products() const { return _products; }
  [[nodiscard]] const QSet<QString>& selectedKeys() const { return _selectedProductKeys; }
  [[nodiscard]] bool isLoading() const { return _isLoading; }
  [[nodiscard]] bool isLoadingUserData() const { return _isLoadingUserData; }
  [[nodiscard]] const std::optional<Json>& userData() const { return _userData; }
  [[nodiscard]] int productLoadsFinished() const { return _productLoadsFinished; }
  [[nodiscard]] int deletionRunsFinished() const { return _deletionRunsFinished; }
  [[nodiscard]] QScrollArea* scrollArea() const { return _scroll; }

 signals:
  void productsLoaded();

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void _rebuild();
  void openProductEditor(MultiStepProductModal* editor);
  // What the editor runs after a successful save: reload and a banner, while the page lives.
  [[nodiscard]] std::function<void(const QString&)> afterSave();
  [[nodiscard]] QWidget* _buildQuillonHeader(bool isLight);
  [[nodiscard]] QWidget* _buildProductsSummary(bool isLight);
  [[nodiscard]] QWidget* _buildSelectionActionBar(bool isLight);
  [[nodiscard]] QWidget* _buildProductRow(int index, bool isLight, bool isLast);
  [[nodiscard]] QWidget* _buildEmptyState(bool isLight);
  [[nodiscard]] QString _localized(const QString& key) const;
  void _watchLocalization();

  AppSettings* _appSettings;
  std::vector<Json> _products;
  bool _isLoading = true;
  bool _isFirstLoad = true;
  bool _isLoadingUserData = true;
  std::optional<Json> _userData;
  QSet<QString> _selectedProductKeys;
  int _productLoadsFinished = 0;
  int _deletionRunsFinished = 0;

  QStackedWidget* _stack;
  TellumoLoadingIndicator* _spinner;
  QScrollArea* _scroll;
  TellumoSliverRefreshControl* _refresh;
  QPointer<LocalizationScope> _scope;
};

// The image of a row: the Base64 payload of a data URI or bare Base64, decoded once per text and
// shrunk to the thumbnail; none for a web address or anything that is no picture.
[[nodiscard]] QPixmap productThumbnail(std::string_view imageText, int side);
[[nodiscard]] QPixmap productThumbnail(const QString& imageText, int side);

// What the row pictures cost since the last reset: decodes (one per distinct text) and the
// largest side a decode produced.
struct ProductThumbnailStats {
  int decodes = 0;
  int largestSide = 0;
};
[[nodiscard]] ProductThumbnailStats productThumbnailStats();
// Empties the decoded pictures and the counts (benchmarks and tests).
void resetProductThumbnailsForTesting();

}  // namespace tellumo::app
