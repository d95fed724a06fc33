#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "modules/business/pages/business_home_page/dashboard_rules.h"
#include "shared/widgets/quillon_icons.h"

class QScrollArea;
class QStackedWidget;

namespace tellumo::app {

class AppSettings;
class LocalizationScope;
class QuillonCard;
class QuillonListTile;
class TellumoLoadingIndicator;
class TellumoSliverRefreshControl;

// The seller's Home dashboard: a greeting, the revenue of the chosen period, the counts of
// orders, followers and product views (each opening its chart sheet) and the top products. It
// loads when created, on pull-to-refresh and when another period is chosen; only the replies of
// the latest load apply.
class BusinessHomePage final : public QWidget {
  Q_OBJECT

 public:
  explicit BusinessHomePage(QWidget* parent = nullptr);
  ~BusinessHomePage() override;

  QCoro::Task<void> _loadDashboardData();
  [[nodiscard]] static QCoro::Task<std::optional<QString>> _getStoredToken();
  // The chart series of `metric` over `periodKey`; empty on any failure.
  [[nodiscard]] static QCoro::Task<std::vector<double>> _fetchChartData(QString metric,
                                                                        QString periodKey);
  [[nodiscard]] QString _getPeriodLabel(const QString& key) const;
  [[nodiscard]] QString _titleToMetric(const QString& title) const;
  [[nodiscard]] QString _periodLabelToApiKey(const QString& label) const;
  // The five span labels of the chart sheet, in order.
  [[nodiscard]] QStringList chartPeriodLabels() const;

  void _showPeriodSelectionModal();
  void _showChartModal(const QString& title, qint64 value, bool isLight);
  // What choosing a period in the period sheet does.
  void selectPeriod(const QString& key);

  [[nodiscard]] bool isLoading() const { return _isLoading; }
  [[nodiscard]] bool isFirstLoad() const { return _isFirstLoad; }
  [[nodiscard]] const QString& selectedPeriod() const { return _selectedPeriod; }
  [[nodiscard]] const QString& chartPeriodLabel() const { return _chartPeriodLabel; }
  [[nodiscard]] const dashboard::Figures& figures() const { return _figures; }
  // The counts as the card shows them.
  [[nodiscard]] qint64 count(const char* key) const;
  [[nodiscard]] double totalRevenue() const;
  [[nodiscard]] QScrollArea* scrollArea() const { return _scroll; }
  [[nodiscard]] TellumoSliverRefreshControl* refreshControl() const { return _refresh; }
  // Loads started and ended (tests wait on these).
  [[nodiscard]] int loadsStarted() const { return _loadsStarted; }
  [[nodiscard]] int loadsFinished() const { return _loadsFinished; }
  // Loads whose replies came after a newer load had started, and were dropped.
  [[nodiscard]] int loadsDropped() const { return _loadsDropped; }

  // Shortens the chart request's 10-second wait (0: back to 10 s).
  static void setChartTimeoutForTesting(int ms);

 signals:
  void loadFinished();

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QCoro::Task<void> _handleUnauthorized();
  void _rebuild();
  [[nodiscard]] QWidget* _buildQuillonHeader(bool isLight);
  [[nodiscard]] QWidget* _buildRevenueSummary(bool isLight);
  [[nodiscard]] QWidget* _buildStatsGrid(bool isLight);
  [[nodiscard]] QuillonListTile* _buildStatRow(const QString& title, const QString& value,
                                               QuillonGlyph icon, bool isLight,
                                               std::function<void()> onTap);
  [[nodiscard]] QWidget* _buildTopProductsSection(bool isLight);
  [[nodiscard]] QWidget* _buildTopProductRow(const Json& product, int rank, bool isLight,
                                             bool isLast);
  [[nodiscard]] QWidget* _buildEmptyTopProducts();
  void _watchLocalization();
  // A page narrower than this (one side of a split) keeps smaller margins.
  [[nodiscard]] bool isCompact() const;

  AppSettings* _appSettings;
  bool _builtCompact = false;
  bool _isLoading = true;
  bool _isFirstLoad = true;
  QString _selectedPeriod = QStringLiteral("all-time");
  QString _chartPeriodLabel;
  dashboard::Figures _figures;
  quint64 _loadSeq = 0;
  int _loadsStarted = 0;
  int _loadsFinished = 0;
  int _loadsDropped = 0;

  QStackedWidget* _stack;
  TellumoLoadingIndicator* _spinner;
  QScrollArea* _scroll;
  TellumoSliverRefreshControl* _refresh;
  QPointer<LocalizationScope> _scope;
};

}  // namespace tellumo::app
