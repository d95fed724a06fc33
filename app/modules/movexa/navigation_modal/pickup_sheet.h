#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

#include <qcoro/qcorotask.h>

namespace tellumo::app {

class NavigationModalState;

// A card of a stop sheet that draws itself from the screen's state when shown and then on every
// tick of its own timer, until it goes away with its sheet.
class TickingStopCard : public QWidget {
  Q_OBJECT
 public:
  TickingStopCard(NavigationModalState* state, int intervalMs, QWidget* parent = nullptr);
  // Reads the state again (the timer calls it).
  virtual void refresh() = 0;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  [[nodiscard]] NavigationModalState* state() const { return _state; }

 private:
  QPointer<NavigationModalState> _state;
  QTimer _tick;
};

// A part of a stop sheet that follows the screen's state while the sheet is open: whenever the
// state changes and `key` gives a new value, its content is made again by `fill`. A sheet opened
// before the backend's copy of the run arrived fills in its code and cards this way.
class StopSheetLivePart final : public QWidget {
  Q_OBJECT
 public:
  StopSheetLivePart(NavigationModalState* state, std::function<QString()> key,
                    std::function<void(QLayout*)> fill, QWidget* parent = nullptr);
  // Makes the content again when the key moved on.
  void refresh();

 private:
  std::function<QString()> _key;
  std::function<void(QLayout*)> _fill;
  QString _shown;
  bool _filled = false;
};

// The row a stop sheet shows in place of what is still loading.
[[nodiscard]] QWidget* stopSheetLoadingRow(const QString& text, bool light);

// The sheet shown when the scanner cannot be opened: "Camera Error", the hint to check the
// permissions, the error's text and "OK". Completes when it has closed.
QCoro::Task<void> showCameraErrorSheet(QPointer<QWidget> context, QString error);

}  // namespace tellumo::app
