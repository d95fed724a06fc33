/*
 * Builds the bottom sheets of the registration and turns their closing into results the pages can
 * await. A sheet's content never closes itself directly: it looks up the scope around it and hands
 * that a JSON value, which comes back from QuillonBottomSheet::show. A choice travels as the row's
 * index and a cancel as null, which chooseDriverRow maps to an index or -1. The loading sheet is
 * the exception, since nobody awaits it and its owner closes it through a guarded pointer.
 */
#include "auth/pages/driver_registration/driver_registration_sheets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "auth/pages/driver_registration/driver_registration_widgets.h"
#include "auth/pages/sign_in_layout.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/tellumo_loading_indicator.h"

namespace tellumo::app {

namespace {

// Used both for the fixed height of a row and for the list's natural height, so the two stay in
// step.
constexpr int kChoiceRowHeight = 48;

// A row painted whole at paint time, so its colours always follow the sheet's theme.
class ChoiceRowView final : public QWidget {
 public:
  ChoiceRowView(DriverChoiceRow row, bool inverted, QWidget* parent = nullptr)
      : QWidget(parent), _row(std::move(row)), _inverted(inverted) {
    setFixedHeight(kChoiceRowHeight);
    setMinimumWidth(120);
  }
  [[nodiscard]] const DriverChoiceRow& row() const { return _row; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fg = driverForeground(this);
    const QColor bg = QuillonTheme::isLight(this) ? QColor(Qt::white) : QColor(Qt::black);
    QColor text = fg;
    QPainterPath shape;
    // The half-pixel inset keeps the smoothed edge of the shape inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    // An inverted selected row is filled with the full foreground, so its text and mark switch to
    // the background colour to stay readable. The other rows keep foreground text on a faint tint,
    // 10 percent when selected and 4 percent when not.
    if (_row.selected && _inverted) {
      p.fillPath(shape, fg);
      text = bg;
    } else if (_row.selected) {
      p.fillPath(shape, QuillonTheme::withAlpha(fg, 0.1));
    } else {
      p.fillPath(shape, QuillonTheme::withAlpha(fg, 0.04));
    }
    // The running left edge of the text: a leading flag moves it on by its own width plus a gap of
    // 12.
    int x = 14;
    QFont font = QuillonTextStyle{15, _row.selected ? 600 : 500, std::nullopt, QColor()}.font(this);
    if (!_row.leading.isEmpty()) {
      QFont flag = font;
      flag.setPixelSize(qRound(font.pixelSize() * 1.25));
      p.setFont(flag);
      p.setPen(text);
      const int w = QFontMetrics(flag).horizontalAdvance(_row.leading);
      p.drawText(QRect(x, 0, w + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, _row.leading);
      x += w + 12;
    }
    // Room for the 20 pixel mark and a gap of 10. In a selected row 300 wide without a flag the
    // title runs from 14 to 256 and the mark from 266 to 286.
    const int markBox = _row.selected ? 30 : 0;
    p.setFont(font);
    p.setPen(text);
    const QRect textBox(x, 0, width() - x - 14 - markBox, height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(font).elidedText(_row.title, Qt::ElideRight, textBox.width()));
    if (_row.selected) {
      const QRectF mark(width() - 14 - 20, (height() - 20) / 2.0, 20, 20);
      paintQuillonGlyph(p, _inverted ? QuillonGlyph::CheckCircleFilled : QuillonGlyph::Check, mark,
                        text, 2.0);
    }
  }

 private:
  DriverChoiceRow _row;
  bool _inverted;
};

// Without a sheet scope around the content this does nothing, so the callers need no check of
// their own.
void closeSheetOf(QWidget* content, Json value) {
  if (auto* scope = QuillonBottomSheetScope::of(content)) scope->closeSheet(std::move(value));
}

}  // namespace

DriverChoiceSheet::DriverChoiceSheet(DriverChoiceSheetOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  setObjectName(QStringLiteral("driver_choice_sheet"));
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  QVBoxLayout* column = signInSheetColumn(this);
  column->setContentsMargins(20, 8, 20, 16);
  column->addWidget(new DragHandle(this));
  column->addWidget(driverSheetTitle(_options.glyph, _options.title, this));
  column->addSpacing(16);

  auto* list = new QWidget();
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(6);
  for (int i = 0; i < _options.rows.size(); ++i) {
    auto* view = new ChoiceRowView(_options.rows.at(i), _options.inverted);
    // The index is captured by value, so each tap reports its own row. It stays valid because the
    // options are not changed after construction.
    auto* tap = new QuillonTap(view, {.onTap = [this, i] { choose(i); }}, list);
    tap->setObjectName(QStringLiteral("choice_row"));
    tap->setCursor(Qt::PointingHandCursor);
    rows->addWidget(tap);
    _rows.append(tap);
  }
  const bool scrolls = _options.sheetHeight || _options.listMaxHeight;
  if (scrolls) {
    // Takes the spare height when the rows do not fill the area, so they stay together at the top.
    rows->addStretch(1);
    auto* scroll = new QScrollArea(this);
    applyQuillonScrollBars(scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(list);
    // Must come after setWidget, which switches background filling on for the widget it is given.
    list->setAutoFillBackground(false);
    if (_options.listMaxHeight) {
      // Counts a gap of 6 for each row, the last one included: 3 rows give 162, and 10 rows give
      // 540, which a limit of 300 cuts to 300 with the rest reached by scrolling.
      const int natural = _options.rows.size() * (kChoiceRowHeight + 6);
      scroll->setFixedHeight(std::min(*_options.listMaxHeight, natural));
      column->addWidget(scroll);
    } else {
      // The stretch gives the list whatever the fixed sheet height leaves after the title and the
      // Cancel button.
      column->addWidget(scroll, 1);
    }
  } else {
    column->addWidget(list);
  }
  column->addSpacing(14);
  QuillonButton* cancelButton = signInButton(
      l10n.cancel(),
      [this] {
        QuillonHaptics::lightImpact();
        cancel();
      },
      false, 48, this);
  cancelButton->setObjectName(QStringLiteral("cancel_button"));
  column->addWidget(cancelButton);
}

QList<int> DriverChoiceSheet::selectedRows() const {
  QList<int> out;
  for (int i = 0; i < _options.rows.size(); ++i) {
    if (_options.rows.at(i).selected) out << i;
  }
  return out;
}

// value() gives a default row for an index out of range, so the text is then empty.
QString DriverChoiceSheet::rowText(int index) const { return _options.rows.value(index).title; }

void DriverChoiceSheet::choose(int index) {
  // The index may also come from a direct call, not just from a tap, so it is checked before any
  // haptic or closing.
  if (index < 0 || index >= _options.rows.size()) return;
  QuillonHaptics::lightImpact();
  closeSheetOf(this, Json(index));
}

// Null is not an integer, which is how chooseDriverRow tells a cancel from the choice of row 0.
void DriverChoiceSheet::cancel() { closeSheetOf(this, Json()); }

QSize DriverChoiceSheet::sizeHint() const {
  const QSize natural = QWidget::sizeHint();
  // Only the height is replaced; the width still comes from the layout.
  if (_options.sheetHeight) return {natural.width(), *_options.sheetHeight};
  return natural;
}

namespace {

class LoadingSheetContent final : public QWidget {
 public:
  explicit LoadingSheetContent(QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("driver_loading_sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addWidget(new TellumoLoadingIndicator(80, this), 0, Qt::AlignHCenter);
    column->addSpacing(16);
  }
};

}  // namespace

void DriverLoadingSheet::open(QWidget* context) {
  auto* content = new LoadingSheetContent();
  // Both fields are set before the sheet is shown, so a close() that follows at once finds its
  // content. Resetting the flag also lets the same object be opened again.
  _content = content;
  _closed = false;
  QuillonSheetOptions options;
  options.isDismissible = false;
  options.enableDrag = false;
  // Not awaited: the page goes on with its request while the sheet covers it.
  (void)QuillonBottomSheet::show(content, context, options);
}

void DriverLoadingSheet::close() {
  if (_closed) return;
  // Set before the sheet is asked to close, so a call made during the closing returns at once. The
  // guarded pointer covers content that has already been deleted.
  _closed = true;
  if (_content) closeSheetOf(_content, Json());
}

// Before the first open() the flag is false too, so the content pointer has to be checked as well.
bool DriverLoadingSheet::isOpen() const { return !_closed && _content; }

QCoro::Task<int> chooseDriverRow(QWidget* context, DriverChoiceSheetOptions options,
                                 std::optional<double> maxHeight) {
  // Taken before the options are moved into the sheet. After the wait the answer is checked
  // against this number, without touching a sheet that may be gone.
  const int count = static_cast<int>(options.rows.size());
  QuillonSheetOptions sheetOptions;
  sheetOptions.maxHeight = maxHeight;
  auto* sheet = new DriverChoiceSheet(std::move(options));
  QCoro::Task<Json> shown = QuillonBottomSheet::show(sheet, context, sheetOptions);
  const Json chosen = co_await std::move(shown);
  if (!chosen.is_number_integer()) co_return -1;
  const int index = chosen.get<int>();
  co_return index >= 0 && index < count ? index : -1;
}

// The texts are taken by value because a coroutine keeps its parameters across the wait, where
// references to a caller's temporaries would dangle.
QCoro::Task<void> showDriverErrorSheet(QWidget* context, QString title, QString message,
                                       QString okLabel) {
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("driver_error_sheet"));
  QVBoxLayout* column = signInSheetColumn(sheet);
  column->setContentsMargins(24, 8, 24, 16);
  column->addWidget(new DragHandle(sheet));
  column->addWidget(driverSheetTitle(QuillonGlyph::Exclamation, title, sheet, driver_colors::red));
  column->addSpacing(14);
  DriverLabel* text = driverLabel(message, 14, 400, 0.75, sheet);
  text->setObjectName(QStringLiteral("error_message"));
  column->addWidget(text);
  column->addSpacing(22);
  // Turns null when the sheet is deleted, so a late press of the button does nothing.
  QPointer<QWidget> guard(sheet);
  QuillonButton* ok = signInButton(
      okLabel,
      [guard] {
        if (guard) closeSheetOf(guard, Json());
      },
      true, 48, sheet);
  ok->setObjectName(QStringLiteral("ok_button"));
  column->addWidget(ok);
  // Resumes when the sheet closes by whatever way; the result carries no meaning here.
  const Json closed = co_await QuillonBottomSheet::show(sheet, context);
  (void)closed;
}

}  // namespace tellumo::app

#include "moc_driver_registration_sheets.cpp"
