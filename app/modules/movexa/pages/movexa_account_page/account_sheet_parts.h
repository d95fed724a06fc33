#pragma once

#include <QEasingCurve>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QScrollArea;

#include "shared/widgets/quillon_icons.h"
#include "tellumo/engine/json.h"

// Pieces the profile and account-settings sheets of the Account tab share: list sheets with a
// Cancel button, their selectable rows, closing the sheet a widget sits in, and the one-off
// entrances of their cards and badges.
namespace tellumo::app::accountsheet {

// A sheet that asks for a share of its window's height (or only what it needs, at 0), and at
// least 460 wide.
class AccountSheetBox : public QWidget {
 public:
  AccountSheetBox(const QWidget* context, double share) : _context(context), _share(share) {}
  [[nodiscard]] QSize sizeHint() const override;

 private:
  QPointer<const QWidget> _context;
  double _share;
};

// A frameless, vertically scrolling area with the kit's scroll bars and no ground of its own,
// holding `content` when given.
[[nodiscard]] QScrollArea* scrollArea(QWidget* content = nullptr);
// Puts `content` into `scroll` on the sheet's ground.
void setScrollContent(QScrollArea* scroll, QWidget* content);

// A sheet of a title row, `rows` in a scrolling column and a secondary "Cancel" button (a light
// haptic, then the sheet closes with nothing).
[[nodiscard]] QWidget* listSheet(QuillonGlyph glyph, const QString& title, bool light,
                                 const QList<QWidget*>& rows, const QString& name);

// `rows` one under another in a box of their own, without margins; with `stretch` they keep to
// the top of a taller box.
[[nodiscard]] QWidget* rowColumn(const QList<QWidget*>& rows, int spacing, bool stretch);

// A sheet's secondary Cancel button, `height` high: a light haptic, then `close`.
[[nodiscard]] QWidget* cancelButton(const QString& label, double height,
                                    std::function<void()> close, const QString& name);

// A row of a list sheet: an optional leading text (a flag), the label and, when selected, the
// row drawn filled and bold with a filled check disc. The row carries `label` and `selected`.
[[nodiscard]] QWidget* optionRow(const QString& leading, const QString& label, bool selected,
                                 bool light, std::function<void()> onTap, const QString& name);

// Closes the sheet `inside` lies in with `value`; nothing outside a sheet.
void closeSheetOf(QWidget* inside, Json value = nullptr);

// False once the sheet `content` lies in has begun to close: a late answer shows nothing there.
[[nodiscard]] bool stillOpen(const QWidget* content);

// One entrance of `target`: from `fromScale` and `fromOpacity`, moved by `dy`, to its place,
// over `durationMs` (scaled for tests). The scale grows about the centre, or about the bottom
// centre with `fromBottom`.
struct Entrance {
  int durationMs = 300;
  QEasingCurve curve = QEasingCurve::OutQuart;
  double fromScale = 1;
  double fromOpacity = 1;
  double dy = 0;
  bool fromBottom = false;
};
void playEntrance(QWidget* target, const Entrance& entrance);
// Multiplies every entrance's duration; 0 shows everything in place at once.
void setEntranceScaleForTesting(double scale);

// The window height share `share` of `context`'s window (900 when it has none).
[[nodiscard]] double windowShare(const QWidget* context, double share);

}  // namespace tellumo::app::accountsheet
