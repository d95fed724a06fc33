#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <set>
#include <vector>

class QScrollArea;

namespace tellumo::app {

struct LazyRowsOptions {
  int count = 0;
  // The row at `index`; called once per row, when the row first comes near the viewport.
  std::function<QWidget*(int index)> build;
  // The separator below row `index` (not after the last); none: a plain gap of `spacing`.
  std::function<QWidget*(int index)> separator;
  int spacing = 0;
  // Rows built at once from the top, so a short list is whole as soon as it exists.
  int eagerRows = 24;
  // How far beyond the viewport rows are built ahead, in viewport heights. A page that builds
  // its column again on every change pays for each row ahead each time; rows still come
  // before they are scrolled into view.
  double reach = 1.0;
  // Rows further than this many viewport heights from what is shown are given back (and built
  // again if they come near once more), so a long scroll holds what is near the viewport only.
  // 0: every row built stays while the column lives.
  double keep = 0;
};

// A column of rows of one height inside a scroll area that builds a row only when it comes
// within reach of what is shown (a viewport's height unless told otherwise): a long list costs
// what is on screen, and a rebuild of the page costs the rows in view. Built rows stay while the
// column lives, unless told to give back those far from view. The height is the tallest row
// built so far.
class LazyRows final : public QWidget {
  Q_OBJECT

 public:
  LazyRows(QScrollArea* scroll, LazyRowsOptions options, QWidget* parent = nullptr);

  [[nodiscard]] int count() const { return _options.count; }
  // Null while the row is not built.
  [[nodiscard]] QWidget* rowAt(int index) const;
  // Rows built and not given back.
  [[nodiscard]] int builtRows() const { return _built; }
  [[nodiscard]] int rowHeight() const { return _rowHeight; }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

  // Builds the rows within the reach above and below the viewport.
  void buildNearViewport();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void build(int index);
  void release(int index);
  void place(int index);
  [[nodiscard]] int pitch() const { return _rowHeight + _gapHeight; }

  QPointer<QScrollArea> _scroll;
  LazyRowsOptions _options;
  std::vector<QWidget*> _rows;
  std::vector<QWidget*> _separators;
  // The indices of the built rows, for giving back those far from view.
  std::set<int> _builtIndices;
  int _built = 0;
  int _rowHeight = 0;
  int _gapHeight = 0;
};

}  // namespace tellumo::app
