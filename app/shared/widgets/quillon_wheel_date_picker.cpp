/*
 * Keeps one date within two bounds and shows it as three wheels whose rows are derived from that
 * date, so no wheel holds a selection of its own. Mouse wheel, drag and key input becomes a row
 * index, which selectIndex() limits to the column and withIndex() turns into a date; setDate()
 * then applies the bounds, repaints and signals. A press stops the snap animation and starts a
 * drag, moves set the column's pixel offset, and the release lets snapBack() ease that offset to
 * zero.
 */
#include "shared/widgets/quillon_wheel_date_picker.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

constexpr std::array<int, 3> kWeights{4, 2, 3};  // month names need the most room
constexpr int kWheelNotch = 120;

int columnIndex(QuillonWheelDatePicker::Column c) { return static_cast<int>(c); }
QuillonWheelDatePicker::Column columnOf(int i) {
  return static_cast<QuillonWheelDatePicker::Column>(i);
}

QDate clampDate(QDate date, QDate min, QDate max) {
  if (date < min) return min;
  if (date > max) return max;
  return date;
}

// Shortens the day to fit the month, so 31 January moved to February gives the 28th or 29th
// instead of an invalid QDate.
QDate dayIn(int year, int month, int day) {
  const int last = QDate(year, month, 1).daysInMonth();
  return QDate(year, month, std::min(day, last));
}

}  // namespace

// Bounds in the wrong order collapse to the single date minimum, which keeps _min <= _max for the
// clamps and the year count. An invalid initial date falls back to the latest allowed one, and no
// dateChanged is emitted here.
QuillonWheelDatePicker::QuillonWheelDatePicker(QDate initial, QDate minimum, QDate maximum,
                                               QWidget* parent)
    : QWidget(parent),
      _min(minimum),
      _max(std::max(minimum, maximum)),
      _snap(new QVariantAnimation(this)) {
  _date = clampDate(initial.isValid() ? initial : _max, _min, _max);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::OpenHandCursor);
  _snap->setEasingCurve(QEasingCurve::OutCubic);
  connect(_snap, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    // Frames are dropped while a wheel is dragged, since mouseMoveEvent() then owns the offset.
    if (_dragColumn >= 0 || _snapColumn < 0) return;
    _offset[_snapColumn] = v.toDouble();
    update();
  });
}

void QuillonWheelDatePicker::setPickerStyle(const QuillonWheelDatePickerStyle& style) {
  _style = style;
  updateGeometry();
  update();
}

void QuillonWheelDatePicker::setDate(QDate date) {
  if (!date.isValid()) return;
  const QDate next = clampDate(date, _min, _max);
  // Turning against a bound ends here, without a signal. Otherwise _date is stored before the
  // signal, so a slot that calls date() reads the new value.
  if (next == _date) return;
  _date = next;
  update();
  emit dateChanged(_date);
}

void QuillonWheelDatePicker::setFocusedColumn(Column column) {
  _focused = column;
  update();
}

int QuillonWheelDatePicker::count(Column column) const {
  switch (column) {
    case Column::Month:
      return 12;
    case Column::Day:
      return _date.daysInMonth();
    case Column::Year:
      return _max.year() - _min.year() + 1;
  }
  return 0;
}

int QuillonWheelDatePicker::indexOf(Column column) const {
  switch (column) {
    case Column::Month:
      return _date.month() - 1;
    case Column::Day:
      return _date.day() - 1;
    case Column::Year:
      return _date.year() - _min.year();
  }
  return 0;
}

QDate QuillonWheelDatePicker::withIndex(Column column, int index) const {
  switch (column) {
    case Column::Month:
      return dayIn(_date.year(), index + 1, _date.day());
    case Column::Day:
      return QDate(_date.year(), _date.month(), index + 1);
    case Column::Year:
      return dayIn(_min.year() + index, _date.month(), _date.day());
  }
  return _date;
}

// Tests whether the days a row stands for overlap the bounds, not whether the current day fits.
// With a minimum of 15 March, March stays allowed because its 31st is later, while February of
// that year is dimmed. Only paintEvent() asks; such a row can still be chosen, and setDate() then
// moves the date inside.
bool QuillonWheelDatePicker::allowed(Column column, int index) const {
  QDate first;
  QDate last;
  switch (column) {
    case Column::Month:
      first = QDate(_date.year(), index + 1, 1);
      last = first.addMonths(1).addDays(-1);
      break;
    case Column::Day:
      first = last = QDate(_date.year(), _date.month(), index + 1);
      break;
    case Column::Year:
      first = QDate(_min.year() + index, 1, 1);
      last = QDate(_min.year() + index, 12, 31);
      break;
  }
  return last >= _min && first <= _max;
}

// Rows don't wrap: 3 rows on from November is index 13, held at 11, December. The bounds may then
// move the date again, so a caller that needs the resulting row must read indexOf() afterwards.
void QuillonWheelDatePicker::selectIndex(Column column, int index) {
  setDate(withIndex(column, std::clamp(index, 0, count(column) - 1)));
}

void QuillonWheelDatePicker::turn(Column column, int rows) {
  selectIndex(column, indexOf(column) + rows);
}

QStringList QuillonWheelDatePicker::labels(Column column) const {
  QStringList out;
  const QLocale loc = locale();
  for (int i = 0; i < count(column); ++i) {
    switch (column) {
      case Column::Month:
        out << loc.standaloneMonthName(i + 1, QLocale::LongFormat);
        break;
      case Column::Day:
        out << QString::number(i + 1);
        break;
      case Column::Year:
        out << QString::number(_min.year() + i);
        break;
    }
  }
  return out;
}

double QuillonWheelDatePicker::dragOffset(Column column) const {
  return _offset[columnIndex(column)];
}

QRect QuillonWheelDatePicker::columnRect(Column column) const {
  const QRect inner = rect().adjusted(_style.sidePadding, 0, -_style.sidePadding, 0);
  const int total = kWeights[0] + kWeights[1] + kWeights[2];
  int x = inner.left();
  for (int i = 0; i < 3; ++i) {
    // Integer division rounds down: 296 pixels inside the padding give 131, 65 and 98, and the 2
    // left over at the right belong to no column.
    const int w = inner.width() * kWeights[i] / total;
    if (i == columnIndex(column)) return QRect(x, 0, w, height());
    x += w;
  }
  return {};
}

int QuillonWheelDatePicker::columnAt(QPoint pos) const {
  for (int i = 0; i < 3; ++i) {
    if (columnRect(columnOf(i)).contains(pos)) return i;
  }
  return -1;
}

QSize QuillonWheelDatePicker::sizeHint() const {
  return {320, _style.itemHeight * _style.visibleRows};
}

QSize QuillonWheelDatePicker::minimumSizeHint() const { return {200, _style.itemHeight * 3}; }

void QuillonWheelDatePicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double h = _style.itemHeight;
  const double centre = height() / 2.0;
  const QRectF band(_style.sidePadding / 2.0, centre - h / 2, width() - _style.sidePadding, h);
  QPainterPath bandPath;
  bandPath.addRoundedRect(band, _style.bandRadius, _style.bandRadius);
  p.fillPath(bandPath, QuillonTheme::withAlpha(_style.foreground, _style.bandOpacity));

  // Half the visible rows rounded up, plus one for a wheel shifted by up to a row: 238 pixels at
  // 34 a row give 3.5, then 4, then 5 rows each way.
  const int half = static_cast<int>(std::ceil(height() / h / 2.0)) + 1;
  for (int c = 0; c < 3; ++c) {
    const Column column = columnOf(c);
    const QRect area = columnRect(column);
    const QStringList texts = labels(column);
    const int selected = indexOf(column);
    p.save();
    p.setClipRect(area);
    for (int k = -half; k <= half; ++k) {
      const int index = selected + k;
      if (index < 0 || index >= texts.size()) continue;
      const double y = centre + k * h + _offset[c];
      const double distance = std::min(1.0, std::abs(y - centre) / (height() / 2.0));
      // Opacity falls linearly from 1 at the centre to edgeOpacity at the top and bottom edges;
      // with 0.25, a row halfway out gets 0.625.
      double alpha = 1.0 - (1.0 - _style.edgeOpacity) * distance;
      if (!allowed(column, index)) alpha = std::min(alpha, _style.disabledOpacity);
      QFont font = this->font();
      font.setPixelSize(static_cast<int>(_style.textSize));
      font.setWeight(static_cast<QFont::Weight>(k == 0 ? _style.selectedWeight : _style.weight));
      p.setFont(font);
      p.setPen(QuillonTheme::withAlpha(_style.foreground, alpha));
      p.drawText(QRectF(area.left(), y - h / 2, area.width(), h), Qt::AlignCenter, texts.at(index));
    }
    p.restore();
  }
  if (_keyboardFocus) {
    QRectF ring = QRectF(columnRect(_focused)).adjusted(2, 0, -2, 0);
    ring.setTop(centre - h / 2);
    ring.setHeight(h);
    p.setPen(QPen(QuillonTheme::withAlpha(_style.foreground, 0.6), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(ring, _style.bandRadius, _style.bandRadius);
  }
}

void QuillonWheelDatePicker::wheelEvent(QWheelEvent* event) {
  const int c = columnAt(event->position().toPoint());
  if (c < 0) {
    event->ignore();
    return;
  }
  // High-resolution wheels send small deltas; a row turns per full notch.
  _wheelRemainder += event->angleDelta().y();
  // Division truncates toward zero and the rest is carried over, so three deltas of 50 turn one
  // row and leave 30. A positive delta goes to earlier values, hence the minus below.
  const int rows = _wheelRemainder / kWheelNotch;
  _wheelRemainder -= rows * kWheelNotch;
  _focused = columnOf(c);
  if (rows != 0) turn(columnOf(c), -rows);
  event->accept();
}

void QuillonWheelDatePicker::mousePressEvent(QMouseEvent* event) {
  const int c = columnAt(event->position().toPoint());
  if (event->button() != Qt::LeftButton || c < 0) {
    QWidget::mousePressEvent(event);
    return;
  }
  _snap->stop();
  // A snap cut short would leave its wheel between two rows, so the offsets are cleared before the
  // drag starts.
  _offset = {0, 0, 0};
  _dragColumn = c;
  _focused = columnOf(c);
  _dragStartY = event->position().y();
  _dragStartIndex = indexOf(columnOf(c));
  setCursor(Qt::ClosedHandCursor);
  event->accept();
}

void QuillonWheelDatePicker::mouseMoveEvent(QMouseEvent* event) {
  if (_dragColumn < 0) return;
  const Column column = columnOf(_dragColumn);
  // Measured from the press and not from the last move, so rounding doesn't add up. Pulling 50
  // pixels down from row 4 at 34 a row gives about 2.53, which selects row 3; its text then sits
  // 0.47 rows, or 16 pixels, below the centre.
  const double position =
      _dragStartIndex - (event->position().y() - _dragStartY) / _style.itemHeight;
  selectIndex(column, static_cast<int>(std::lround(position)));
  // Past the ends (or the bounds) the wheel gives at most one row of slack.
  const double residual = (indexOf(column) - position) * _style.itemHeight;
  _offset[_dragColumn] =
      std::clamp(residual, -double(_style.itemHeight), double(_style.itemHeight));
  update();
  event->accept();
}

void QuillonWheelDatePicker::mouseReleaseEvent(QMouseEvent* event) {
  if (_dragColumn < 0) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  _snapColumn = _dragColumn;
  // The animation callback ignores frames while _dragColumn is set, so it is cleared before
  // snapBack().
  _dragColumn = -1;
  setCursor(Qt::OpenHandCursor);
  snapBack();
  event->accept();
}

void QuillonWheelDatePicker::snapBack() {
  if (_snapColumn < 0 || _offset[_snapColumn] == 0) return;
  if (_style.snapDurationMs <= 0) {
    _offset[_snapColumn] = 0;
    update();
    return;
  }
  _snap->stop();
  _snap->setDuration(_style.snapDurationMs);
  _snap->setStartValue(_offset[_snapColumn]);
  _snap->setEndValue(0.0);
  _snap->start();
}

void QuillonWheelDatePicker::keyPressEvent(QKeyEvent* event) {
  const int c = columnIndex(_focused);
  switch (event->key()) {
    case Qt::Key_Left:
      setFocusedColumn(columnOf(std::max(0, c - 1)));
      break;
    case Qt::Key_Right:
      setFocusedColumn(columnOf(std::min(2, c + 1)));
      break;
    case Qt::Key_Up:
      turn(_focused, -1);
      break;
    case Qt::Key_Down:
      turn(_focused, 1);
      break;
    case Qt::Key_Home:
      // Index 0 may lie before the minimum; setDate() then settles on the minimum itself.
      selectIndex(_focused, 0);
      break;
    case Qt::Key_End:
      selectIndex(_focused, count(_focused) - 1);
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

void QuillonWheelDatePicker::focusInEvent(QFocusEvent* event) {
  // The ring is for focus reached with Tab or Shift+Tab; focus gained by a click shows none.
  _keyboardFocus =
      event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  update();
  QWidget::focusInEvent(event);
}

void QuillonWheelDatePicker::focusOutEvent(QFocusEvent* event) {
  _keyboardFocus = false;
  update();
  QWidget::focusOutEvent(event);
}

}  // namespace tellumo::app

#include "moc_quillon_wheel_date_picker.cpp"
