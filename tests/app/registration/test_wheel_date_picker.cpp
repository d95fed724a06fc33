/*
 * Sends wheel, mouse and key input to a date picker with three wheels and checks the date it ends
 * on. The tables name a wheel by number, cast to Column: 0 turns the month, 1 the day and 2 the
 * year. A fresh picker comes from make for each case, with its snap time at zero, so the date can
 * be compared straight after the input.
 */
#include "support/test_main.h"
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "shared/widgets/quillon_wheel_date_picker.h"

using namespace tellumo::app;
using Column = QuillonWheelDatePicker::Column;

namespace {

void sendWheel(QWidget* w, QPoint at, int deltaY) {
  // The pixel delta stays empty and the turn is in the angle delta, where Qt counts 120 to a notch
  // of a common mouse wheel.
  QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, deltaY), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &event);
}

}  // namespace

class TestWheelDatePicker final : public QObject {
  Q_OBJECT

  std::unique_ptr<QuillonWheelDatePicker> make(QDate initial, QDate min = QDate(1900, 1, 1),
                                               QDate max = QDate(2025, 6, 14)) {
    auto picker = std::make_unique<QuillonWheelDatePicker>(initial, min, max);
    QuillonWheelDatePickerStyle style;
    // With no snap time the wheel has settled when the input returns; otherwise the comparisons
    // that follow at once could meet it halfway.
    style.snapDurationMs = 0;
    picker->setPickerStyle(style);
    picker->resize(360, 238);
    picker->show();
    return picker;
  }

 private slots:
  // A negative delta turns to later values and a positive one to earlier: -120 takes March to
  // April, 240 takes March back two rows to January.
  void mouseWheelTurnsTheWheelUnderThePointer_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("month down one notch") << 0 << -120 << QDate(2000, 4, 15);
    QTest::newRow("month up two notches") << 0 << 240 << QDate(2000, 1, 15);
    QTest::newRow("day down") << 1 << -120 << QDate(2000, 3, 16);
    QTest::newRow("year up") << 2 << 120 << QDate(1999, 3, 15);
    QTest::newRow("half notch does nothing") << 2 << -60 << QDate(2000, 3, 15);
  }
  void mouseWheelTurnsTheWheelUnderThePointer() {
    QFETCH(int, column);
    QFETCH(int, delta);
    QFETCH(QDate, expected);
    auto picker = make(QDate(2000, 3, 15));
    sendWheel(picker.get(), picker->columnRect(Column(column)).center(), delta);
    QCOMPARE(picker->date(), expected);
  }

  void highResolutionWheelAddsUpToNotches() {
    auto picker = make(QDate(2000, 3, 15));
    const QPoint at = picker->columnRect(Column::Day).center();
    // The parts must be kept between events: -40, -80, then -120 makes one notch, and the 15th
    // becomes the 16th.
    for (int i = 0; i < 3; ++i) sendWheel(picker.get(), at, -40);
    QCOMPARE(picker->date(), QDate(2000, 3, 16));
  }

  void dragMovesByRowsAndSettles() {
    auto picker = make(QDate(2000, 3, 15));
    QSignalSpy changed(picker.get(), &QuillonWheelDatePicker::dateChanged);
    const QPoint start = picker->columnRect(Column::Year).center();
    const int row = picker->pickerStyle().itemHeight;
    QTest::mousePress(picker.get(), Qt::LeftButton, Qt::NoModifier, start);
    // Dragging down brings earlier years to the middle.
    for (int step = 1; step <= 6; ++step) {
      // Six half rows make three whole rows, so 2000 goes back to 1997, already before the
      // release.
      QTest::mouseMove(picker.get(), start + QPoint(0, step * row / 2));
    }
    QCOMPARE(picker->date(), QDate(1997, 3, 15));
    // Releases where the last move ended, so the release itself adds no distance.
    QTest::mouseRelease(picker.get(), Qt::LeftButton, Qt::NoModifier, start + QPoint(0, 3 * row));
    QCOMPARE(picker->dragOffset(Column::Year), 0.0);
    QCOMPARE(changed.last().first().toDate(), QDate(1997, 3, 15));
  }

  void keyboardChoosesAndTurnsWheels() {
    auto picker = make(QDate(2000, 3, 15));
    picker->setFocus();
    // No wheel has been chosen yet, so this also checks that the keys start on the month.
    QTest::keyClick(picker.get(), Qt::Key_Down);  // month
    QCOMPARE(picker->date(), QDate(2000, 4, 15));
    QTest::keyClick(picker.get(), Qt::Key_Right);
    QTest::keyClick(picker.get(), Qt::Key_Up);  // day
    QCOMPARE(picker->date(), QDate(2000, 4, 14));
    QTest::keyClick(picker.get(), Qt::Key_Right);
    QTest::keyClick(picker.get(), Qt::Key_Right);  // stays on the last wheel
    QCOMPARE(picker->focusedColumn(), Column::Year);
    QTest::keyClick(picker.get(), Qt::Key_Home);
    QCOMPARE(picker->date(), QDate(1900, 4, 14));
    QTest::keyClick(picker.get(), Qt::Key_End);
    QCOMPARE(picker->date(), QDate(2025, 4, 14));
  }

  void boundsAndMonthEnds_data() {
    QTest::addColumn<QDate>("initial");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("31st into a 30-day month") << QDate(2000, 3, 31) << 0 << 1 << QDate(2000, 4, 30);
    QTest::newRow("leap day to a common year")
        << QDate(2000, 2, 29) << 2 << 1 << QDate(2001, 2, 28);
    QTest::newRow("past the latest day") << QDate(2025, 6, 10) << 1 << 10 << QDate(2025, 6, 14);
    QTest::newRow("past the latest month") << QDate(2025, 5, 20) << 0 << 3 << QDate(2025, 6, 14);
    QTest::newRow("before the earliest year") << QDate(1901, 1, 1) << 2 << -5 << QDate(1900, 1, 1);
    // December turned one further neither wraps to January nor carries into the next year.
    QTest::newRow("wheel end holds") << QDate(2000, 12, 15) << 0 << 1 << QDate(2000, 12, 15);
  }
  void boundsAndMonthEnds() {
    QFETCH(QDate, initial);
    QFETCH(int, column);
    QFETCH(int, rows);
    QFETCH(QDate, expected);
    auto picker = make(initial);
    // Positive rows go to later values. A date past a limit is pulled back to it: the 10th plus 10
    // rows would be 20 June, beyond the last allowed day, so the 14th comes out.
    picker->turn(Column(column), rows);
    QCOMPARE(picker->date(), expected);
  }

  void startOutsideBoundsIsClamped() {
    auto picker = make(QDate(2030, 1, 1));
    QCOMPARE(picker->date(), QDate(2025, 6, 14));
    // The year wheel runs exactly from the year of the lower bound to that of the upper one.
    QCOMPARE(picker->labels(Column::Year).first(), QString("1900"));
    QCOMPARE(picker->labels(Column::Year).last(), QString("2025"));
  }
};

TELLUMO_TEST_MAIN(TestWheelDatePicker)
#include "test_wheel_date_picker.moc"
