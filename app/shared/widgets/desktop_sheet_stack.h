#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

namespace tellumo::app {

class SheetResult;

// One open tab of the desktop sheet stack.
struct DesktopSheetTabEntry {
  QString id;  // "ds_<microseconds>_<tabs open before it>", unique for the run
  QString title;
  QPointer<QWidget> content;
  std::optional<double> maxHeight;  // kept for the opener; a tab always fills the panel
  bool dismissible = true;
  std::optional<QColor> backgroundColor;
  std::shared_ptr<SheetResult> result;
};

// The tabs of the sheet panel beside the business shell, one list for the whole run. While a
// panel host is attached, every sheet opens here as a tab; detaching the panel closes them all
// without a value. Results reach the openers in a later event-loop step, never inside the call
// that closed the tab.
class TellumoDesktopSheetStackController final : public QObject {
  Q_OBJECT

 public:
  using Entry = std::shared_ptr<const DesktopSheetTabEntry>;

  [[nodiscard]] static TellumoDesktopSheetStackController& instance();

  [[nodiscard]] bool isPanelAttached() const { return _attached; }
  [[nodiscard]] QList<Entry> entries() const { return _entries; }
  // 0 without tabs, else the selected tab's position.
  [[nodiscard]] int selectedIndex() const;

  struct PushOptions {
    QString title;
    std::optional<QColor> backgroundColor;
    bool dismissible = true;
    std::optional<double> maxHeight;
    // The tab closes without a value when this object goes (its flow has ended).
    QPointer<QObject> flow;
  };
  // Opens `content` as a new selected tab (the stack takes ownership) and completes with the
  // value the tab closes with, null without one.
  QCoro::Task<Json> pushSheet(QWidget* content, QWidget* context, PushOptions options);

  // Ignores an index outside the tabs, without notifying.
  void select(int index);
  // Closes the tab with `id` and hands `result` to its opener; the tab that was selected stays
  // selected when it is still open.
  void closeEntry(const QString& id, Json result = nullptr);
  // For the panel host only.
  void setPanelAttached(bool attached);

 signals:
  void changed();

 private:
  TellumoDesktopSheetStackController() = default;
  [[nodiscard]] QString nextId();
  void disposeAllEntries();

  bool _attached = false;
  QList<Entry> _entries;
  int _selected = 0;
  qint64 _lastMicros = 0;
};

}  // namespace tellumo::app
