/*
 * Decides where a sheet opens and builds the panel that can hold sheets as tabs. show hands the
 * content either to the shared sheet stack or to a side sheet over the context's window, and both
 * ways give the caller a task for the closing value. The panel host is built once and then changed
 * in place.
 */
#include "shared/widgets/quillon_bottom_sheet.h"

#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

#include "shared/widgets/desktop_sheet_stack.h"
#include "shared/widgets/desktop_sheet_stack_panel.h"
#include "shared/widgets/pushed_page_route.h"
#include "shared/widgets/quillon_bottom_sheet_result.h"
#include "shared/widgets/quillon_bottom_sheet_side.h"

namespace tellumo::app {

// Contains no co_await, so the choice of place and the opening of a side sheet happen during the
// call, even if the task is dropped.
QCoro::Task<Json> QuillonBottomSheet::show(QWidget* content, QWidget* context,
                                           QuillonSheetOptions options) {
  auto& stack = TellumoDesktopSheetStackController::instance();
  // A page pushed over the frame covers the panel: its sheets open over the page instead.
  if (stack.isPanelAttached() && !PushedPageRoute::covers(context)) {
    TellumoDesktopSheetStackController::PushOptions push;
    // With two tabs open the new one is "Sheet 3".
    push.title = QStringLiteral("Sheet %1").arg(stack.entries().size() + 1);
    push.backgroundColor = options.backgroundColor;
    push.dismissible = options.isDismissible;
    push.maxHeight = options.maxHeight;
    push.flow = options.flow;
    return stack.pushSheet(content, context, std::move(push));
  }

  auto result = SheetResult::create();
  QWidget* window = context ? context->window() : nullptr;
  if (!window) {
    // Nowhere to show it: the opener hears "dismissed" like any other sheet that was not chosen.
    delete content;
    result->complete(nullptr);
    return SheetResult::wait(std::move(result));
  }
  SideSheetRoute::Options side;
  side.backgroundColor = options.backgroundColor;
  side.dismissible = options.isDismissible;
  side.maxHeight = options.maxHeight;
  side.themeSource = context;
  // The route gets its share of result before the return below moves it away.
  auto* sheet = new SideSheetRoute(window, content, side, result);
  if (QObject* flow = options.flow.data()) {
    // Naming the sheet as receiver ends the connection when the sheet goes first, so the lambda
    // never meets a deleted sheet. An unset or already destroyed flow is null and connects
    // nothing.
    QObject::connect(flow, &QObject::destroyed, sheet, [sheet] { sheet->closeWith(nullptr); });
  }
  return SheetResult::wait(std::move(result));
}

QWidget* QuillonBottomSheet::buildDesktopPanelHost(bool dark, int width, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("desktopSheetPanel"));
  box->setFixedWidth(width);
  // A plain child widget doesn't paint its palette's Window colour without this.
  box->setAutoFillBackground(true);
  QPalette palette = box->palette();
  palette.setColor(QPalette::Window, dark ? Qt::black : Qt::white);
  box->setPalette(palette);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  // Must stay a direct child of the box: updateDesktopPanelHost looks no deeper.
  layout->addWidget(new TellumoDesktopSheetPanelHost(dark, box));
  return box;
}

void QuillonBottomSheet::updateDesktopPanelHost(QWidget* box, bool dark, int width) {
  if (!box) return;
  box->setFixedWidth(width);
  QPalette palette = box->palette();
  palette.setColor(QPalette::Window, dark ? Qt::black : Qt::white);
  box->setPalette(palette);
  if (auto* host =
          box->findChild<TellumoDesktopSheetPanelHost*>(QString(), Qt::FindDirectChildrenOnly)) {
    host->setDark(dark);
  }
}

}  // namespace tellumo::app
