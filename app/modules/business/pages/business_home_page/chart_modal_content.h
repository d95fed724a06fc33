#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

class QStackedWidget;

namespace tellumo::app {

class AppLocalizations;
class QuillonBarChart;
class QuillonPeriodSegmented;
class QuillonProgressRing;
class QuillonTextLine;
class ChartChangeArrow;

// The chart sheet of one dashboard count: the count, the change over the chosen span, the bars
// and the span selector. Only the series of the latest span chosen is shown.
class ChartModalContent final : public QWidget {
  Q_OBJECT
 public:
  // Rising and falling colours of the change.
  static constexpr QRgb kRisingGreen = 0xFF00C896;
  static constexpr QRgb kFallingRed = 0xFFFF3B30;

  using Fetch = std::function<QCoro::Task<std::vector<double>>(QString metric, QString periodKey)>;

  struct Config {
    QString title;
    qint64 value = 0;
    bool light = true;
    QString metric;
    QString initialPeriodLabel;
    Fetch fetch;
    std::function<void(const QString&)> onPeriodChanged;
  };

  explicit ChartModalContent(Config config, QWidget* parent = nullptr);

  // "24 Hours", "7 Days", "1 Month", "6 Months", "1 Year" in the language of `l10n`.
  [[nodiscard]] static QStringList spanLabels(const AppLocalizations& l10n);

  [[nodiscard]] const QString& period() const { return _period; }
  [[nodiscard]] const std::vector<double>& values() const { return _values; }
  [[nodiscard]] bool isLoading() const { return _loading; }
  [[nodiscard]] double change() const;
  [[nodiscard]] bool isRising() const { return change() >= 0; }
  // "12.5%": the absolute change with one decimal.
  [[nodiscard]] QString changeText() const;
  [[nodiscard]] QWidget* changeView() const { return _changeView; }
  [[nodiscard]] QuillonPeriodSegmented* selector() const { return _selector; }
  [[nodiscard]] QuillonBarChart* chart() const { return _chart; }
  [[nodiscard]] QWidget* noDataView() const { return _noData; }
  [[nodiscard]] QuillonProgressRing* ring() const { return _ring; }
  [[nodiscard]] QWidget* chartArea() const;

  // What a tap on a span does (also on the selected one).
  void choose(const QString& label);

 signals:
  void loadFinished();

 private:
  QCoro::Task<void> _load();
  void sync();

  Config _config;
  QString _period;
  std::vector<double> _values;
  bool _loading = true;
  quint64 _seq = 0;

  QuillonTextLine* _spanLabel;
  QWidget* _changeView;
  QuillonTextLine* _changeText;
  ChartChangeArrow* _arrow;
  QStackedWidget* _area;
  QuillonProgressRing* _ring;
  QWidget* _noData;
  QuillonBarChart* _chart;
  QuillonPeriodSegmented* _selector;
};

}  // namespace tellumo::app
