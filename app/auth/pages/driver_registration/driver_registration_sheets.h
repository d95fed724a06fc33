#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

#include "shared/widgets/quillon_icons.h"

namespace tellumo::app {

// One row of a choice sheet: an optional flag before its text, and whether it is the current
// value.
struct DriverChoiceRow {
  QString leading;
  QString title;
  bool selected = false;
};

struct DriverChoiceSheetOptions {
  QuillonGlyph glyph = QuillonGlyph::Globe;
  QString title;
  QList<DriverChoiceRow> rows;
  // Selected rows drawn in the foreground with the page's colour for text (else tinted).
  bool inverted = false;
  // The whole sheet this high (its list scrolls inside).
  std::optional<int> sheetHeight;
  // The list at most this high, scrolling beyond; without either, every row is shown.
  std::optional<int> listMaxHeight;
};

// A list to choose from: handle, icon and title, the rows, and a secondary Cancel. A tap on a
// row gives a light haptic and closes the sheet with the row's index; Cancel closes it empty.
class DriverChoiceSheet final : public QWidget {
  Q_OBJECT
 public:
  explicit DriverChoiceSheet(DriverChoiceSheetOptions options, QWidget* parent = nullptr);

  [[nodiscard]] int rowCount() const { return static_cast<int>(_rows.size()); }
  [[nodiscard]] QWidget* row(int index) const { return _rows.value(index); }
  [[nodiscard]] QList<int> selectedRows() const;
  [[nodiscard]] QString rowText(int index) const;
  void choose(int index);
  void cancel();
  [[nodiscard]] QSize sizeHint() const override;

 private:
  DriverChoiceSheetOptions _options;
  QList<QWidget*> _rows;
};

// Shows a choice sheet over `context`, at most `maxHeight` high when given: the chosen row's
// index, or -1 when the sheet closed without a choice.
QCoro::Task<int> chooseDriverRow(QWidget* context, DriverChoiceSheetOptions options,
                                 std::optional<double> maxHeight = std::nullopt);

// The spinner sheet that covers a page while a request runs. It cannot be dismissed, and
// close() closes it at most once, however often it is called.
class DriverLoadingSheet final {
 public:
  // Opens the sheet over `context`; the caller does not wait for it.
  void open(QWidget* context);
  void close();
  [[nodiscard]] bool isOpen() const;

 private:
  QPointer<QWidget> _content;
  bool _closed = false;
};

// A sheet with a red exclamation, a title and a message, and a full-width OK.
QCoro::Task<void> showDriverErrorSheet(QWidget* context, QString title, QString message,
                                       QString okLabel);

}  // namespace tellumo::app
