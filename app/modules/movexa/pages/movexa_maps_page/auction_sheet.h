#pragma once

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "shared/widgets/map/geo_types.h"
#include "tellumo/engine/json.h"

class QTimer;
class QVBoxLayout;

namespace tellumo::app {

class AuctionSheetHeader;
class QuillonButton;

// What the auction sheet shows, worked out before it opens.
struct AuctionSheetData {
  Json auction = Json::object();
  LatLng pickupPosition;
  double orderTotal = 0;
  double totalQuantity = 0;
  QString quantityUnit;
  bool cleaningRequired = false;
  std::optional<Json> deliveryAddress;
  Json cart = Json::array();
  QString pickupAddress;
  double distanceKm = 0;  // 0: no distance
  Json vehicles = Json::array();
  QString requiredWagonType;
  bool light = true;
};

// One auction (or an order shown like one): live state with its own 1-s ticker, the summary,
// the required vehicle and the driver's fitting vehicles, pickup, delivery, items and the
// driver's own bid. "Show Route" closes the sheet with {"action": "route"}.
class AuctionSheet final : public QWidget {
  Q_OBJECT

 public:
  explicit AuctionSheet(AuctionSheetData data, QWidget* parent = nullptr);

  // Test hooks: what the header and summary show now, and the rows' label/value texts.
  [[nodiscard]] QString titleText() const;
  [[nodiscard]] QString countdownText() const;
  [[nodiscard]] QString bidsText() const;
  [[nodiscard]] bool isLive() const;
  [[nodiscard]] bool tickerActive() const { return _tickerActive; }
  [[nodiscard]] QString summaryValue(const QString& key) const;
  [[nodiscard]] QStringList rowTexts() const;
  [[nodiscard]] QuillonButton* showRouteButton() const { return _showRoute; }
  [[nodiscard]] QString matchBadge() const { return _matchBadge; }
  // One tick of the ticker.
  void tick();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void buildContent();
  void addVehicleSection(QVBoxLayout* list);
  void addOwnBidCard(QVBoxLayout* list, const Json& bid);
  void refreshHeader();

  AuctionSheetData _data;
  AuctionSheetHeader* _header = nullptr;
  QTimer* _ticker = nullptr;
  bool _tickerActive = true;
  QHash<QString, QString> _summary;
  QStringList _rows;
  QString _matchBadge;
  QuillonButton* _showRoute = nullptr;
};

}  // namespace tellumo::app
