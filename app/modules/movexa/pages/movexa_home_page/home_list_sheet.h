#pragma once

#include <QWidget>

class QMargins;
class QVBoxLayout;

namespace tellumo::app {

// The height of the window `context` stands in, 900 without one.
[[nodiscard]] int homeSheetWindowHeight(const QWidget* context);

// A Home sheet whose height is a share of the window's.
class HomeSizedSheet final : public QWidget {
 public:
  HomeSizedSheet(const QWidget* context, double windowShare);
  [[nodiscard]] QSize sizeHint() const override { return {480, _height}; }

 private:
  int _height;
};

// The sheet's column, a drag handle on top; the caller adds the title and what follows.
QVBoxLayout* homeSheetColumn(QWidget* sheet, const QString& objectName, const QMargins& margins,
                             int spacing);

// The rows of a sheet's choices, in a list that scrolls below the title.
struct HomeSheetList {
  QWidget* list;
  QVBoxLayout* rows;
};
[[nodiscard]] HomeSheetList homeSheetList(const QMargins& margins, int spacing);
// Puts the list under what `column` holds and shows `sheet` over `page`.
void showHomeListSheet(QWidget* sheet, QVBoxLayout* column, const HomeSheetList& list,
                       QWidget* page);

}  // namespace tellumo::app
