/*
 * Runs the seller's product list: it loads products and profile, keeps the selection, deletes, and
 * opens the editor. The constructor starts both loads, and their results land in `_products` and
 * `_userData`. Changes to the list, the selection or the loading flag are followed by _rebuild(),
 * which brings the widgets in line with them. The network work is done in coroutines, and the page
 * can be destroyed while one is suspended, so those that touch the page hold a guarded pointer and
 * check it after each co_await before using a member.
 */
#include "modules/business/pages/products_page/products_page.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "modules/business/pages/products_page/multi_step_product_modal.h"
#include "modules/business/pages/products_page/product_list_rules.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_localizations_scope.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/stored_token.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/tellumo_loading_indicator.h"
#include "shared/widgets/tellumo_sliver_refresh_control.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

ProductsPage::ProductsPage(QWidget* parent)
    : QWidget(parent),
      _appSettings(&AppSettings::instance()),
      _stack(new QStackedWidget(this)),
      _spinner(new TellumoLoadingIndicator(80)),
      _scroll(new QScrollArea()) {
  setObjectName(QStringLiteral("products_page"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_stack);

  addSpinnerPage(_stack, _spinner);

  _scroll->setObjectName(QStringLiteral("products_scroll"));
  setUpPageScroll(_scroll);
  // Set after setUpPageScroll(), so it replaces whatever policy the helper chose.
  _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  _stack->addWidget(_scroll);
  // The callback returns the load's task, which gives the control something to wait on for the end
  // of the refresh.
  _refresh = new TellumoSliverRefreshControl(_scroll, [this] { return _loadProducts(); });

  connect(_appSettings, &AppSettings::changed, this, &ProductsPage::_rebuild);
  _rebuild();
  // QCoro tasks start at once and keep running when the returned Task is dropped. The two loads
  // therefore overlap and may finish in either order.
  _loadProducts();
  _loadUserData();
}

// QObject would drop the connection too, but only after this class's members are destroyed. Doing
// it here keeps a settings change from reaching _rebuild() in between.
ProductsPage::~ProductsPage() { disconnect(_appSettings, nullptr, this, nullptr); }

QCoro::Task<void> ProductsPage::_loadProducts() {
  QPointer self(this);
  // The constructor's call skips this, since both flags start out true and it has just rebuilt.
  // Refreshes after the first load skip it as well and leave `_isLoading` as it is.
  if (_isFirstLoad && !_isLoading) {
    _isLoading = true;
    _rebuild();
  }
  const std::optional<QString> token = co_await StoredToken::read();
  if (!self) co_return;
  ApiRequest request = StoredToken::request("GET", QStringLiteral("/api/business/products"), token);
  // The records carry their pictures: the list runs to tens of megabytes.
  request.readJsonAsItArrives = true;
  ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;

  bool loaded = false;
  std::vector<Json> list;
  if (reply.status == 200 && reply.isObject()) {
    const auto it = reply.json.find("products");
    // A successful reply with a missing or null "products" means an empty catalogue, not a
    // failure.
    if (it == reply.json.end() || it->is_null()) {
      loaded = true;
    } else if (it->is_array()) {
      // A single entry that is not an object rejects the whole reply, so `_products` holds only
      // objects and the code that calls find() on them can rely on it. An empty array passes.
      loaded = std::all_of(it->begin(), it->end(), [](const Json& e) { return e.is_object(); });
      // Moved, not copied: the records carry their pictures.
      if (loaded) {
        list.reserve(it->size());
        for (Json& entry : *it) list.push_back(std::move(entry));
      }
    }
  }
  if (loaded) {
    _products = std::move(list);
  } else {
    // The list on screen stays; the seller learns the refresh failed and may pull again.
    consoleLine(QStringLiteral("❌ Loading products failed: status %1").arg(reply.status));
    TopNotification::error(this, AppLocalizations::ofOrEnglish(this).failedToLoad());
  }
  _isLoading = false;
  _isFirstLoad = false;
  // Counts finished loads, failed ones included; the signal below is likewise sent in both cases,
  // after the rebuild.
  ++_productLoadsFinished;
  _rebuild();
  emit productsLoaded();
}

QCoro::Task<void> ProductsPage::_loadUserData() {
  QPointer self(this);
  _isLoadingUserData = true;
  const std::optional<QString> token = co_await StoredToken::read();
  if (!self) co_return;
  const ApiResponse reply = co_await ApiClient::send(
      StoredToken::request("GET", QStringLiteral("/api/users/profile"), token));
  if (!self) co_return;
  const Json user = reply.member("user");
  const Json success = reply.member("success");
  // The type is tested before get<bool>() reads the value, so a "success" of 1 or "true" counts as
  // a failure instead of being converted.
  if (reply.status == 200 && success.is_boolean() && success.get<bool>() && !user.is_null()) {
    _userData = products::keptProfile(user);
  } else {
    // An empty object rather than no value: once a request has ended, `_userData` is set even if
    // it failed.
    _userData = Json::object();
  }
  _isLoadingUserData = false;
}

QCoro::Task<std::optional<QString>> ProductsPage::_resolveAuthToken() {
  const std::optional<QString> stored = co_await StoredToken::read();
  // The stored token is tried first and the settings' one only if that is missing or blank. The
  // result is trimmed, so " abc " is returned as "abc".
  for (const std::optional<QString>& candidate : {stored, AppSettings::instance().authToken()}) {
    if (candidate && !candidate->trimmed().isEmpty()) co_return candidate->trimmed();
  }
  co_return std::nullopt;
}

// Deletes one product on the server and, only when that succeeded, from the list on screen.
// `failure` carries the outcome: no value means deleted, otherwise it is the text shown in the
// banner.
QCoro::Task<bool> ProductsPage::_deleteProduct(qint64 productId) {
  QPointer self(this);
  _isLoading = true;
  _rebuild();
  const std::optional<QString> token = co_await _resolveAuthToken();
  if (!self) co_return false;
  std::optional<QString> failure;
  if (!token) {
    failure = QStringLiteral("Exception: Authentication required");
  } else {
    const ApiResponse reply = co_await ApiClient::send(StoredToken::request(
        "DELETE", QStringLiteral("/api/business/products/") + ApiClient::segment(productId),
        token));
    if (!self) co_return false;
    failure = products::deleteFailure(reply);
  }
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  if (!failure) {
    QuillonHaptics::mediumImpact();
    const QString deleted = QString::number(productId);
    // Looks the record up by id, not by a position, because a reload may have replaced the list
    // during the request. Ids are compared as text, so 42 is matched as "42"; records without an
    // id stay.
    std::erase_if(_products, [&deleted](const Json& product) {
      const auto it = product.find("id");
      return it != product.end() && json::text(*it) == deleted;
    });
    TopNotification::success(this, l10n.productDeletedSuccessfully());
  } else {
    consoleLine(QStringLiteral("❌ Deleting product %1 failed: %2").arg(productId).arg(*failure));
    TopNotification::error(this, l10n.errorDeletingProduct() + QStringLiteral(": ") + *failure);
  }
  _isLoading = false;
  _rebuild();
  co_return !failure;
}

QString ProductsPage::_productSelectionKey(const Json& product) const {
  return products::selectionKey(product);
}

bool ProductsPage::_isProductSelected(const Json& product) const {
  return _selectedProductKeys.contains(_productSelectionKey(product));
}

void ProductsPage::_toggleProductSelection(const Json& product) {
  const QString key = _productSelectionKey(product);
  // remove() returns false when the key was not there, and only then is it inserted, so one call
  // flips the state.
  if (!_selectedProductKeys.remove(key)) _selectedProductKeys.insert(key);
  _rebuild();
}

void ProductsPage::tapProduct(int index) {
  if (index < 0 || index >= int(_products.size())) return;
  // A tap has two meanings: with nothing selected it opens the editor, otherwise it adds or
  // removes the row. Deselecting the last row therefore brings editing back.
  if (_selectedProductKeys.isEmpty()) {
    _showEditProductModal(_products[std::size_t(index)], _appSettings->isLightMode(this));
    return;
  }
  QuillonHaptics::selectionClick();
  _toggleProductSelection(_products[std::size_t(index)]);
}

void ProductsPage::longPressProduct(int index) {
  // An index that no longer fits the list, for example after it became shorter, is ignored.
  if (index < 0 || index >= int(_products.size())) return;
  QuillonHaptics::mediumImpact();
  _toggleProductSelection(_products[std::size_t(index)]);
}

void ProductsPage::clearSelection() {
  QuillonHaptics::selectionClick();
  _selectedProductKeys.clear();
  _rebuild();
}

QCoro::Task<void> ProductsPage::deleteSelectedProducts() {
  QPointer self(this);
  // Copies: the deletions remove from the list, and a reload may replace it meanwhile.
  const QSet<QString> keys = _selectedProductKeys;
  const std::vector<Json> snapshot = _products;
  int deleted = 0;
  for (const Json& product : snapshot) {
    // Walks the copied list and picks by key. Selected records without an id that reads as a whole
    // number are passed over and not counted.
    if (!keys.contains(products::selectionKey(product))) continue;
    const auto idIt = product.find("id");
    if (idIt == product.end()) continue;
    const std::optional<qint64> id = products::wholeNumberOf(*idIt);
    if (!id) continue;
    // Deletions run one after another, and each shows its own banner and rebuilds the page.
    const bool ok = co_await _deleteProduct(*id);
    if (!self) co_return;
    if (ok) ++deleted;
  }
  // The whole selection is dropped, including products whose deletion failed.
  _selectedProductKeys.clear();
  // With three selected and one failure the summary reports 2. If none was deleted there is no
  // summary, as the failures have shown their own banners.
  if (deleted > 0) {
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
    TopNotification::success(
        this, QStringLiteral("%1: %2 %3").arg(l10n.deleted()).arg(deleted).arg(l10n.products()));
  }
  ++_deletionRunsFinished;
  _rebuild();
}

void ProductsPage::openProductEditor(MultiStepProductModal* editor) {
  // The limit is in pixels: 95 % of the window's height.
  const QWidget* top = window();
  (void)QuillonBottomSheet::show(editor, this,
                                 QuillonSheetOptions{.maxHeight = top->height() * 0.95});
}

std::function<void(const QString&)> ProductsPage::afterSave() {
  QPointer self(this);
  return [self](const QString& publishStatus) {
    // The page may have been left while the editor was open: nothing to reload then.
    if (!self) return;
    (void)self->_loadProducts();
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(self);
    // Any status other than "publish" is reported as a saved draft.
    if (publishStatus == QLatin1String("publish")) {
      TopNotification::success(self, l10n.productPublishedSuccessfully());
    } else {
      TopNotification::info(self, l10n.productSavedAsDraft());
    }
  };
}

void ProductsPage::_showEditProductModal(const Json& product, bool isLight) {
  MultiStepProductModal::Inputs inputs;
  inputs.isLight = isLight;
  // Copies all the way down: closing the editor without saving leaves this record alone.
  std::vector<Json> variants;
  const auto list = product.find("variants");
  if (list != product.end() && list->is_array()) {
    for (const Json& variant : *list) {
      // Entries that are not objects are left out, so the editor receives only variant records.
      if (variant.is_object()) variants.push_back(variant);
    }
  }
  inputs.variants = std::move(variants);
  const auto status = product.find("publish_status");
  // A missing or null status leaves the default of the inputs in place.
  if (status != product.end() && !status->is_null()) inputs.publishStatus = json::text(*status);
  const auto id = product.find("id");
  // The id ties the editor to this record; the inputs for a new product leave it unset.
  if (id != product.end()) inputs.productId = products::wholeNumberOf(*id);
  inputs.onSaved = afterSave();
  openProductEditor(new MultiStepProductModal(std::move(inputs)));
}

QString ProductsPage::_localized(const QString& key) const {
  return AppLocalizations::ofOrEnglish(this).tr(key);
}

void ProductsPage::_watchLocalization() {
  LocalizationScope::follow(this, _scope, [this] { _rebuild(); });
}

void ProductsPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A new parent can mean a different localization scope, so it is looked up again.
  if (event->type() == QEvent::ParentChange) _watchLocalization();
  if (event->type() == QEvent::PaletteChange) _rebuild();
}

void ProductsPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Qt sends ParentChange only to the widget that was moved, not to its descendants. Looking again
  // on show covers the case where an ancestor of the page was moved instead.
  _watchLocalization();
}

}  // namespace tellumo::app

#include "moc_products_page.cpp"
