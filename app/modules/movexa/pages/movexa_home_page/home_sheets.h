#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace tellumo::app {

class QuillonBarChart;
class QuillonPeriodSegmented;

// What the chart sheet shows for one statistic; asked for again whenever it rebuilds.
struct ChartSheetModel {
  QString title;
  QString headline;
  double change = 0;
  QString changeText;  // the change's absolute value with 1 decimal and "%"
  QString periodKey;
  QString periodText;
  QStringList periodTexts;
  std::vector<double> values;
  std::function<QString(double)> formatter;
  bool light = true;
};

// The statistic's chart: headline, change indicator, the period in words, the bars (or "No
// data available") and the period control. A period choice goes to `onPeriod` with its key,
// then the sheet rebuilds from `model`.
class ChartSheet final : public QWidget {
  Q_OBJECT
 public:
  ChartSheet(std::function<ChartSheetModel()> model, std::function<void(QString)> onPeriod,
             int height, QWidget* parent = nullptr);

  void rebuild();
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QuillonBarChart* chart() const;
  [[nodiscard]] QuillonPeriodSegmented* periods() const;

 private:
  std::function<ChartSheetModel()> _model;
  std::function<void(QString)> _onPeriod;
  int _height;
  QWidget* _body = nullptr;
  QPointer<QuillonBarChart> _chart;
  QPointer<QuillonPeriodSegmented> _periods;
};

}  // namespace tellumo::app
