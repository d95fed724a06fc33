#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QBoxLayout;
class QScrollBar;
class QWidget;

namespace tellumo::app {

// Asks for more rows whenever `bar` comes within a page of the end of a column (its start, for a
// column that grows toward it) while `waiting` says rows are left. Checked on a later turn: the
// range changes while the scroll area lays itself out, and rows must not be added inside that.
// A column taken out of its scroll area (and waiting for deletion) grows no further.
class ScrollEndWatch final : public QObject {
 public:
  // `column`: the widget whose window must be the bar's; it may be null (then nothing grows).
  ScrollEndWatch(QWidget* column, QScrollBar* bar, bool towardStart, std::function<bool()> waiting,
                 std::function<void()> more, QObject* parent);

  // A check on a later turn, once however often asked for before it runs.
  void schedule();

 private:
  void check();

  QPointer<QWidget> _column;
  QPointer<QScrollBar> _bar;
  bool _towardStart;
  std::function<bool()> _waiting;
  std::function<void()> _more;
  bool _pending = false;
};

// Fills a long column a batch at a time: the first rows at once, the next batch whenever the
// scroll bar comes within a page of the end of what is built. A list of thousands of rows costs
// what one screenful costs, until the user scrolls down to the rest. A column that grows toward
// its start (a chat, built from its newest row up) adds each row above the ones built and keeps
// the end of the list where it is on screen while rows appear above. Rows can come in blocks of
// a fixed number, each block one widget of the height its rows need at its width: adding one
// then moves a few dozen widgets, not every row of a long list, and the column never measures
// the wrapped texts of rows already built again.
class IncrementalRows final : public QObject {
 public:
  using Builder = std::function<QWidget*(int index)>;
  struct Options {
    int count = 0;     // rows in the whole list
    int first = 20;    // rows built at once
    int batch = 20;    // rows added each time the end comes near
    int insertAt = 0;  // the layout position of row 0
    bool towardStart = false;  // row 0 is the last in the column; batches come near the top
    int rowsPerBlock = 0;      // above 1: rows are laid out in blocks of this many
  };

  // Lives as long as `column`'s widget; watches `bar`, which may be of an enclosing scroll area.
  IncrementalRows(QBoxLayout* column, QScrollBar* bar, Options options, Builder build);

  [[nodiscard]] int built() const { return _built; }
  [[nodiscard]] int count() const { return _options.count; }
  // Builds rows until `rows` of them (at most the count) are in the column.
  void buildUpTo(int rows);

 private:
  void buildBlock();

  QBoxLayout* _column;
  QPointer<QScrollBar> _bar;
  Options _options;
  Builder _build;
  int _built = 0;
  int _blocks = 0;
  ScrollEndWatch* _watch = nullptr;
  // How far the view is from the end of the scroll range (toward-start columns).
  int _fromEnd = 0;
};

}  // namespace tellumo::app
