#pragma once

#include <QMap>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

class QScrollArea;
class QStackedLayout;
class QVariantAnimation;

namespace tellumo::app {

class AppLocalizations;
class AppSettings;
class RebuildSchedule;
class TellumoSliverRefreshControl;

// The driver's Home tab: statistics, earnings by period, the vehicle and its loading sections,
// a fuel and CO₂ estimate and the time-period figures, with pull-to-refresh. It loads its own
// data and depends on nothing of the driver frame.
class MovexaHomePage final : public QWidget {
  Q_OBJECT

 public:
  explicit MovexaHomePage(QWidget* parent = nullptr);
  ~MovexaHomePage() override;

  // --- State (read by the views; tests look at it) ------------------------
  [[nodiscard]] const std::optional<Json>& stats() const { return _stats; }
  [[nodiscard]] bool isLoading() const { return _isLoading; }
  [[nodiscard]] bool isRefreshing() const { return _isRefreshing; }
  [[nodiscard]] const Json& monthlyData() const { return _monthlyData; }
  [[nodiscard]] const QString& selectedMonth() const { return _selectedMonth; }
  // The chart period as its translation key ("sevenDays"); empty before the first frame.
  [[nodiscard]] const QString& selectedChartPeriod() const { return _selectedChartPeriod; }
  [[nodiscard]] const std::vector<double>& chartData() const { return _chartData; }
  [[nodiscard]] const std::optional<QString>& userName() const { return _userName; }
  [[nodiscard]] const Json& vehicles() const { return _vehicles; }
  [[nodiscard]] const std::optional<Json>& selectedVehicle() const { return _selectedVehicle; }
  [[nodiscard]] const Json& vehicleSections() const { return _vehicleSections; }
  [[nodiscard]] const QSet<int>& occupiedSectionIndices() const { return _occupiedSectionIndices; }
  [[nodiscard]] const QMap<int, Json>& occupiedSectionData() const { return _occupiedSectionData; }
  [[nodiscard]] bool isLoadingVehicles() const { return _isLoadingVehicles; }
  [[nodiscard]] bool hasLoadWarning() const;

  // --- Loaders (never throw; each writes only while the page lives) ------
  QCoro::Task<void> _loadDeliveryStats();
  QCoro::Task<void> _loadMonthlyData();
  QCoro::Task<void> _loadDriverVehicles();
  QCoro::Task<void> _loadVehicleSectionsFromVehicle(Json vehicle);
  QCoro::Task<void> _loadOccupiedSections(Json vehicleId);
  // The pull-to-refresh action: the three loaders at once.
  QCoro::Task<void> _refreshAllData();
  // PUT set-primary, then the vehicle list again on success; a refusal shows a banner.
  QCoro::Task<void> _setVehicleAsPrimary(Json vehicle);
  // A tap on a vehicle chip or selector row: select at once, make primary, load its sections.
  QCoro::Task<void> selectVehicle(Json vehicle);

  // --- Sheets ------------------------------------------------------------
  void _showPeriodSelector();
  void _showChartModal(const QString& title, const QString& type);
  void _showSectionDetails(int index);
  void _showVehicleSelector();
  // Chooses a chart period (a key) for the open chart sheet's statistic.
  void chooseChartPeriod(const QString& periodKey, const QString& type);
  void chooseEarningsPeriod(const QString& month);

  // The bar values a chart sheet plots for `type` over a period key.
  [[nodiscard]] std::vector<double> _buildRealChartData(const QString& type,
                                                        const QString& periodKey) const;
  [[nodiscard]] double _calcPercentChange(const QString& type) const;

  // Rebuilds now instead of on the next turn of the event loop (tests, benchmarks).
  void rebuildNow();
  // The entrance lasts this long; tests and screenshots set 0.
  static void setEntranceDurationForTesting(int ms);

 signals:
  void rebuilt();

 protected:

 private:
  void scheduleRebuild();
  void rebuild();
  void startEntrance();
  [[nodiscard]] bool light() const;
  [[nodiscard]] const AppSettings& settings() const;
  [[nodiscard]] const AppLocalizations& l10n() const;

  QWidget* _buildContent();
  QWidget* _buildWelcomeHeader(bool light);
  QWidget* _buildVehicleBlock(bool light);
  QWidget* _buildEarningsCard(bool light);
  QWidget* _buildStatsGrid(bool light);
  QWidget* _buildStatCard(int glyph, bool light, const QString& label, const QString& value,
                          const QString& type, bool wide);
  QWidget* _buildPeriodStatistics(bool light);
  QWidget* _buildPeriodCard(const QString& title, const char* deliveriesKey,
                            const char* distanceKey, const char* earningsKey, bool light);
  QWidget* _buildFuelEmissionsSection(bool light);
  QWidget* _buildActiveVehicleCard(bool light);
  QWidget* _buildTruckVisualization(bool light);
  QWidget* _buildTruckWithSections(bool light);
  QWidget* _buildEmptyTruckState(bool light);
  QWidget* _buildAnimatedContainer(QWidget* child, int index, bool slideFromRight = false);

  // State, in the order the page declares it.
  std::optional<Json> _stats;
  bool _isLoading = true;
  bool _isRefreshing = false;
  Json _monthlyData = Json::array();
  QString _selectedMonth = QStringLiteral("all-time");
  std::optional<QString> _userName;
  QString _selectedChartPeriod;
  std::vector<double> _chartData;
  Json _vehicles = Json::array();
  std::optional<Json> _selectedVehicle;
  Json _vehicleSections = Json::array();
  QSet<int> _occupiedSectionIndices;
  QMap<int, Json> _occupiedSectionData;
  bool _isLoadingVehicles = false;
  QVariantAnimation* _contentAnimController = nullptr;

  QStackedLayout* _stack = nullptr;
  QScrollArea* _scroll = nullptr;
  TellumoSliverRefreshControl* _refresh = nullptr;
  QPointer<QWidget> _content;
  RebuildSchedule* _rebuildSchedule = nullptr;
  bool _cardsShown = false;
  bool _entranceStarted = false;
};

}  // namespace tellumo::app
