#include "shared/widgets/desktop_sheet_stack.h"

#include <QDateTime>
#include <algorithm>

#include "shared/widgets/quillon_bottom_sheet_result.h"

namespace tellumo::app {

namespace {

// Content that no page adopted yet is still the stack's to delete.
void releaseContent(const DesktopSheetTabEntry& entry) {
  if (entry.content && !entry.content->parentWidget()) entry.content->deleteLater();
}

}  // namespace

TellumoDesktopSheetStackController& TellumoDesktopSheetStackController::instance() {
  static auto* controller = new TellumoDesktopSheetStackController();
  return *controller;
}

int TellumoDesktopSheetStackController::selectedIndex() const {
  if (_entries.isEmpty()) return 0;
  return std::clamp(_selected, 0, static_cast<int>(_entries.size()) - 1);
}

QString TellumoDesktopSheetStackController::nextId() {
  // Two tabs opened within one microsecond with the same count would share an id; the time part
  // only ever moves forward.
  qint64 micros = QDateTime::currentMSecsSinceEpoch() * 1000;
  micros = std::max(micros, _lastMicros + 1);
  _lastMicros = micros;
  return QStringLiteral("ds_%1_%2").arg(micros).arg(_entries.size());
}

QCoro::Task<Json> TellumoDesktopSheetStackController::pushSheet(QWidget* content, QWidget*,
                                                                PushOptions options) {
  auto entry = std::make_shared<DesktopSheetTabEntry>();
  entry->id = nextId();
  entry->title = std::move(options.title);
  entry->content = content;
  entry->maxHeight = options.maxHeight;
  entry->dismissible = options.dismissible;
  entry->backgroundColor = options.backgroundColor;
  entry->result = SheetResult::create();
  auto result = entry->result;
  if (QObject* flow = options.flow.data()) {
    const QString id = entry->id;
    connect(flow, &QObject::destroyed, this, [this, id] { closeEntry(id, nullptr); });
  }
  _selected = static_cast<int>(_entries.size());
  _entries.append(std::move(entry));
  emit changed();
  return SheetResult::wait(std::move(result));
}

void TellumoDesktopSheetStackController::select(int index) {
  if (index < 0 || index >= _entries.size()) return;
  _selected = index;
  emit changed();
}

void TellumoDesktopSheetStackController::closeEntry(const QString& id, Json result) {
  const auto it = std::find_if(_entries.cbegin(), _entries.cend(),
                               [&id](const Entry& e) { return e->id == id; });
  if (it == _entries.cend()) return;
  const Entry entry = *it;
  const int removed = static_cast<int>(it - _entries.cbegin());
  const int selected = selectedIndex();
  entry->result->complete(std::move(result));
  _entries.removeAt(removed);
  if (_entries.isEmpty()) {
    _selected = 0;
  } else {
    // A tab to the left of the selected one going away must not move the selection to another
    // tab; closing the selected tab shows its right neighbour, or the new last tab.
    const int next = removed < selected ? selected - 1 : selected;
    _selected = std::clamp(next, 0, static_cast<int>(_entries.size()) - 1);
  }
  releaseContent(*entry);
  emit changed();
}

void TellumoDesktopSheetStackController::setPanelAttached(bool attached) {
  _attached = attached;
  if (!attached) disposeAllEntries();
  emit changed();
}

void TellumoDesktopSheetStackController::disposeAllEntries() {
  const auto entries = std::exchange(_entries, {});
  _selected = 0;
  for (const auto& entry : entries) {
    entry->result->complete(nullptr);
    releaseContent(*entry);
  }
}

}  // namespace tellumo::app

#include "moc_desktop_sheet_stack.cpp"
