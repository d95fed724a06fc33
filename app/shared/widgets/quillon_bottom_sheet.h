#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <optional>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

class QWidget;

namespace tellumo::app {

struct QuillonSheetOptions {
  // Default by brightness: near-black in the dark theme, white in the light one.
  std::optional<QColor> backgroundColor;
  // Barrier taps, taps beside the panel, Escape and a tab's cross close the sheet.
  bool isDismissible = true;
  std::optional<double> maxHeight;
  // Side sheets always cover the whole window, so this changes nothing here; kept for callers.
  bool useRootNavigator = false;
  // Accepted for callers; no sheet can be dragged away.
  bool enableDrag = true;
  // The flow the sheet belongs to: sheets about one thing (a group and what opens from its
  // settings) name the same object, and when its owner deletes it, because the thing is gone,
  // every such sheet still open closes without a value, as a tab or as a side sheet.
  QPointer<QObject> flow;
};

// The one way the application shows a sheet. While the desktop sheet panel is attached the
// sheet becomes a new tab of it ("Sheet N"), unless `context` lies on a page pushed over the
// frame (PushedPageRoute); otherwise it slides in from the right as a modal side sheet over the
// window of `context`. The sheet takes ownership of `content`.
//
// The task completes with the value the sheet closed with: content closes its sheet through
//   QuillonBottomSheetScope::of(this)->closeSheet(value);
// with any Json (true, a map, a text). Dismissing it in any other way (barrier, Escape, close
// button, tab cross, the panel going away) gives null. It never fails, and the value always
// arrives in a later event-loop step. Callers that do not need the value may drop the task.
//
//   const Json picked = co_await QuillonBottomSheet::show(new PickerSheet(items), this);
//   if (picked.is_null()) co_return;  // dismissed
class QuillonBottomSheet final {
 public:
  QuillonBottomSheet() = delete;

  static QCoro::Task<Json> show(QWidget* content, QWidget* context,
                                QuillonSheetOptions options = {});

  // The sheet panel of the business shell: a box of exactly `width`, black when `dark` and white
  // otherwise, holding the panel host (which attaches the sheet stack while it exists).
  [[nodiscard]] static QWidget* buildDesktopPanelHost(bool dark, int width,
                                                      QWidget* parent = nullptr);
  // What building the panel again with new values would change, without detaching it: the
  // open tabs stay open. `box` is a box that buildDesktopPanelHost returned.
  static void updateDesktopPanelHost(QWidget* box, bool dark, int width);
};

}  // namespace tellumo::app
