#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "modules/business/pages/orders_page/revenue_chart_rules.h"
#include "tellumo/engine/json.h"

namespace tellumo::app {

// The seller's revenue over a chosen range as bars, with the total, the trend, the average, the
// peak and the number of periods with revenue; computed from the orders it was opened with.
class RevenueChartSheet final : public QWidget {
  Q_OBJECT

 public:
  RevenueChartSheet(const std::vector<Json>& orders, bool light, std::function<QString(double)> format,
                    QWidget* parent = nullptr);

  void setRange(const QString& range);
  [[nodiscard]] const QString& range() const { return _range; }
  [[nodiscard]] const std::vector<orders::RevenueBucket>& series() const { return _series; }

 private:
  void rebuild();

  // Counted once at opening: a range switch only sorts them into buckets.
  std::vector<orders::RevenueMoment> _moments;
  bool _light;
  std::function<QString(double)> _format;
  QString _range = QStringLiteral("1M");
  std::vector<orders::RevenueBucket> _series;
  QWidget* _body = nullptr;
};

}  // namespace tellumo::app
