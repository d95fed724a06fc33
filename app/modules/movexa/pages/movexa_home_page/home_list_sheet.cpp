/*
 * Builds the frame shared by the Home tab's list sheets. A caller makes the column, adds its
 * title, makes the list and fills its rows, and only then shows the sheet, because showing closes
 * the list with a stretch and places it in a scroll area.
 */
#include "modules/movexa/pages/movexa_home_page/home_list_sheet.h"

#include <QMargins>
#include <QScrollArea>
#include <QVBoxLayout>

#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_scroll_bar.h"

namespace tellumo::app {

int homeSheetWindowHeight(const QWidget* context) {
  const QWidget* window = context ? context->window() : nullptr;
  return window ? window->height() : 900;
}

// The height is worked out once, so resizing the window later does not change it. A window of 800
// with a share of 0.75 gives 600; fractions are cut off.
HomeSizedSheet::HomeSizedSheet(const QWidget* context, double windowShare)
    : _height(static_cast<int>(homeSheetWindowHeight(context) * windowShare)) {}

QVBoxLayout* homeSheetColumn(QWidget* sheet, const QString& objectName, const QMargins& margins,
                             int spacing) {
  sheet->setObjectName(objectName);
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(margins);
  column->setSpacing(spacing);
  column->addWidget(new DragHandle());
  return column;
}

// The list has no parent until showHomeListSheet hands it to the scroll area.
HomeSheetList homeSheetList(const QMargins& margins, int spacing) {
  auto* list = new QWidget();
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(margins);
  rows->setSpacing(spacing);
  return {list, rows};
}

void showHomeListSheet(QWidget* sheet, QVBoxLayout* column, const HomeSheetList& list,
                       QWidget* page) {
  list.rows->addStretch(1);
  auto* scroll = new QScrollArea();
  setUpPageScroll(scroll);
  scroll->setWidget(list.list);
  column->addWidget(scroll, 1);
  (void)QuillonBottomSheet::show(sheet, page);
}

}  // namespace tellumo::app
