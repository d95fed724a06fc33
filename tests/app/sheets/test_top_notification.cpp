/*
 * Runs the one-banner notification service through its static calls and checks, after each step,
 * the service state and the banner widget inside a real window. The service is shared by the whole
 * process, so every test begins with a fresh window and a short time scale and ends by resetting
 * the service before the window goes. A test shows a banner for the window's page, fetches it with
 * currentBanner(), then acts on it by time, by hide(), by mouse events or by destroying its owner.
 * Tests that need other timing set their own scale first, and the next init() puts the short one
 * back.
 */
#include "support/test_main.h"
#include "notification_meta_type.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "shared/services/app_localizations.h"
#include "shared/services/app_localizations_scope.h"
#include "shared/widgets/top_notification.h"
#include "shared/widgets/top_notification_widget.h"
#include "sheet_test_support.h"
#include "support/image_checks.h"

using namespace tellumo::app;
using tellumo::test::TestWindow;
using State = TopNotification::State;


namespace {

// Mouse events with their own timestamps, so a fling's speed does not depend on the machine.
void sendMouse(QWidget* target, QEvent::Type type, QPoint pos, quint64 time) {
  // Qt reports the buttons still held after the event, so a release carries none while press and
  // move carry the left one.
  const Qt::MouseButtons buttons =
      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), Qt::LeftButton, buttons,
                    Qt::NoModifier);
  event.setTimestamp(time);
  // sendEvent delivers at once, so the banner has already reacted when this returns and the caller
  // can check it without waiting.
  QApplication::sendEvent(target, &event);
}

}  // namespace

// The single top banner: replacing, timing out, hiding, dismissing by hand, and never getting
// stuck.
class TestTopNotification : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls init() and cleanup() around each test function and, where a _data slot supplies
  // rows, around each row.
  void init();
  void cleanup();

  void newBannerReplacesVisibleOneAtOnce();
  void showDuringHideFollowsTheExit();
  void leavesAfterItsDuration_data();
  void leavesAfterItsDuration();
  void replacedBannersTimerLeavesNewOneAlone();
  void hideWithoutBannerAndTwice();
  void pointerDismissal_data();
  void pointerDismissal();
  void overlayGoneReturnsToIdle_data();
  void overlayGoneReturnsToIdle();
  void longTextsAreCut();
  void pageBelowBandStaysUsable();
  void crossKeepsClearOfTheWindowButtons();
  void defaultTitles_data();
  void defaultTitles();

 private:
  // Made anew by init(). A test may destroy it early, and the reset in cleanup() then does
  // nothing.
  std::unique_ptr<TestWindow> _window;
};

// Short animations and a visible window for every test; no banner is left from the one before.
void TestTopNotification::init() {
  // Durations shrink too: the default 3 s becomes 150 ms. Tests whose banner must stay pass an
  // hour, which is still three minutes at this scale.
  TopNotification::setTimeScaleForTesting(0.05);
  _window = std::make_unique<TestWindow>(false, QSize(900, 600));
  _window->show();
  QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
}

void TestTopNotification::cleanup() {
  TopNotification::resetForTesting();
  _window.reset();
  // No event loop runs here, so widgets waiting in deleteLater() would otherwise live on into the
  // next test.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCOMPARE(TopNotification::state(), State::Idle);
}

void TestTopNotification::newBannerReplacesVisibleOneAtOnce() {
  TopNotification::success(_window->page, QStringLiteral("Saved"));
  QPointer<TopNotificationWidget> first = TopNotification::currentBanner();
  QVERIFY(first && first->isVisible());
  // The banner belongs to the window, not to the page it was requested for, so it lies over the
  // page.
  QCOMPARE(first->parentWidget(), _window.get());

  TopNotification::error(_window->page, QStringLiteral("Upload failed"));
  // Gone without an exit animation, and the new one is the banner now.
  QVERIFY(!first || !first->isVisible());
  // The old banner may already be deleted or only hidden and awaiting deletion. The QPointer turns
  // null in the first case, so both pass.
  QVERIFY(!first || !first->isDismissing());
  auto* second = TopNotification::currentBanner();
  QVERIFY(second && second != first);
  QCOMPARE(second->type(), NotificationType::error);
  QCOMPARE(TopNotification::state(), State::Visible);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Once the deferred deletions have run, the replaced banner must really be gone, and the search
  // below finds just the new one in the window.
  QVERIFY(!first);
  QCOMPARE(_window->findChildren<TopNotificationWidget*>().size(), 1);
}

void TestTopNotification::showDuringHideFollowsTheExit() {
  TopNotification::info(_window->page, QStringLiteral("First"));
  QPointer<TopNotificationWidget> first = TopNotification::currentBanner();
  TopNotification::hide();
  QCOMPARE(TopNotification::state(), State::Hiding);
  bool firstGoneWhenSecondCame = false;
  // Connected after hide() but before any event is processed, so the end of the exit cannot be
  // missed. The spy keeps its count even after the banner is deleted.
  QSignalSpy exited(first.data(), &TopNotificationWidget::dismissed);

  TopNotification::warning(_window->page, QStringLiteral("Second"));
  // The second message has to wait: no event loop has run since hide(), so the first banner is
  // still current.
  QCOMPARE(TopNotification::currentBanner(), first.data());  // still leaving
  QTRY_VERIFY(TopNotification::currentBanner() && TopNotification::currentBanner() != first);
  // Read at the moment the second banner is first seen. A count of 0 would mean it came before the
  // first had finished leaving.
  firstGoneWhenSecondCame = exited.count() == 1;
  QVERIFY(firstGoneWhenSecondCame);
  QCOMPARE(TopNotification::currentBanner()->message(), QStringLiteral("Second"));
  QCOMPARE(TopNotification::state(), State::Visible);
}

void TestTopNotification::leavesAfterItsDuration_data() {
  QTest::addColumn<int>("durationMs");  // 0: the default
  QTest::addColumn<int>("expectedMs");
  QTest::newRow("default, 3 s") << 0 << 3000;
  QTest::newRow("one second") << 1000 << 1000;
}

void TestTopNotification::leavesAfterItsDuration() {
  QFETCH(int, durationMs);
  QFETCH(int, expectedMs);
  const double scale = 0.2;
  TopNotification::setTimeScaleForTesting(scale);

  QElapsedTimer clock;
  clock.start();
  // Zero stands for calling the shorthand without a duration, which puts the service's own default
  // to the test.
  if (durationMs == 0) {
    TopNotification::success(_window->page, QStringLiteral("Done"));
  } else {
    TopNotification::show(_window->page, QStringLiteral("Done"), NotificationType::success,
                          std::chrono::milliseconds(durationMs));
  }
  // The clock stops once the state is no longer Visible. The return to Idle is awaited separately
  // at the end.
  QTRY_VERIFY_WITH_TIMEOUT(TopNotification::state() != State::Visible, 5000);
  const qint64 left = clock.elapsed();
  // With the scale of 0.2, 3000 ms becomes 600 ms and 1000 ms becomes 200 ms. The check below
  // allows 5 ms of timer rounding on the early side.
  const qint64 expected = static_cast<qint64>(expectedMs * scale);
  QVERIFY2(left >= expected - 5, qPrintable(QString::number(left)));
  // Well before the other duration would have run out.
  if (durationMs != 0) QVERIFY2(left < 3000 * scale, qPrintable(QString::number(left)));
  QTRY_COMPARE(TopNotification::state(), State::Idle);
}

void TestTopNotification::replacedBannersTimerLeavesNewOneAlone() {
  // Real time, so the 150 ms and 5000 ms below are meant literally.
  TopNotification::setTimeScaleForTesting(1);
  TopNotification::show(_window->page, QStringLiteral("Old"), NotificationType::info,
                        std::chrono::milliseconds(150));
  QTest::qWait(50);
  TopNotification::show(_window->page, QStringLiteral("New"), NotificationType::info,
                        std::chrono::milliseconds(5000));
  auto* fresh = TopNotification::currentBanner();
  // The wait ends about 350 ms after the old banner appeared, well past its 150 ms but far from
  // the new one's 5000 ms. A timer left over from the old banner would have hidden the new one by
  // now.
  QTest::qWait(300);  // past the old banner's time
  QCOMPARE(TopNotification::currentBanner(), fresh);
  QCOMPARE(TopNotification::state(), State::Visible);
  QVERIFY(!fresh->isDismissing());
}

void TestTopNotification::hideWithoutBannerAndTwice() {
  // With nothing shown, hide() must leave the service in Idle and not start waiting for an exit
  // that never ends.
  TopNotification::hide();
  QCOMPARE(TopNotification::state(), State::Idle);

  TopNotification::info(_window->page, QStringLiteral("Hello"));
  auto* banner = TopNotification::currentBanner();
  QSignalSpy exited(banner, &TopNotificationWidget::dismissed);
  TopNotification::hide();
  // The second call arrives during the exit and must neither restart it nor make the banner report
  // its dismissal twice.
  TopNotification::hide();
  QCOMPARE(TopNotification::state(), State::Hiding);
  QTRY_COMPARE(TopNotification::state(), State::Idle);
  QCOMPARE(exited.count(), 1);
}

void TestTopNotification::pointerDismissal_data() {
  QTest::addColumn<int>("dy");  // vertical travel of the drag; 0: a tap
  QTest::addColumn<int>("durationMs");
  QTest::addColumn<bool>("dismisses");

  QTest::newRow("tap") << 0 << 80 << true;
  QTest::newRow("quick upward fling") << -60 << 50 << true;  // 1200 px/s up
  QTest::newRow("slow upward drag") << -60 << 600 << false;  // 100 px/s up
  // The same 1200 px/s as the upward fling but downward, so direction counts as well as speed.
  QTest::newRow("quick downward drag") << 60 << 50 << false;
}

void TestTopNotification::pointerDismissal() {
  QFETCH(int, dy);
  QFETCH(int, durationMs);
  QFETCH(bool, dismisses);

  TopNotification::show(_window->page, QStringLiteral("Swipe me"), NotificationType::info,
                        std::chrono::hours(1));
  auto* banner = TopNotification::currentBanner();
  // The gesture starts only after the entrance is over, so the widget is not moving under the
  // pointer.
  QTRY_COMPARE(banner->y(), 0);  // slid into place
  const QPoint start(300, 50);
  quint64 t = 1000;
  sendMouse(banner, QEvent::MouseButtonPress, start, t);
  constexpr int kSteps = 5;
  for (int i = 1; i <= kSteps; ++i) {
    // All the durations divide evenly by five, so the last move falls exactly on durationMs. The
    // quick fling makes steps of 10 ms and 12 px, the slow drag steps of 120 ms and 12 px.
    t += durationMs / kSteps;
    sendMouse(banner, QEvent::MouseMove, start + QPoint(0, dy * i / kSteps), t);
  }
  // Same point and time as the last move, so the release adds neither distance nor a pause to the
  // gesture.
  sendMouse(banner, QEvent::MouseButtonRelease, start + QPoint(0, dy), t);

  if (!dismisses) {
    // Gives a wrongly started dismissal time to show itself. The hour-long duration rules out a
    // timeout as the cause.
    QTest::qWait(60);
    QCOMPARE(TopNotification::currentBanner(), banner);
    QVERIFY(!banner->isDismissing());
    return;
  }
  // A dismissal by hand runs the exit without the "hiding" of hide(), then the service is idle.
  QVERIFY(banner->isDismissing());
  QCOMPARE(TopNotification::state(), State::Visible);
  QTRY_COMPARE(TopNotification::state(), State::Idle);
}

void TestTopNotification::overlayGoneReturnsToIdle_data() {
  QTest::addColumn<QString>("when");
  QTest::newRow("window closed during hide's exit") << "hiding";
  QTest::newRow("window closed during a tap's exit") << "tapped";
  QTest::newRow("window closed while visible") << "visible";
  QTest::newRow("banner deleted while visible") << "banner";
}

void TestTopNotification::overlayGoneReturnsToIdle() {
  QFETCH(QString, when);
  TopNotification::setTimeScaleForTesting(1);  // a long exit, still running when the window goes
  TopNotification::error(_window->page, QStringLiteral("Lost"));
  auto* banner = TopNotification::currentBanner();
  if (when == "hiding") {
    TopNotification::hide();
    QCOMPARE(TopNotification::state(), State::Hiding);
  } else if (when == "tapped") {
    // Starts the exit directly on the widget, bypassing hide(). The "visible" row takes neither
    // branch and leaves the banner as it is.
    banner->dismiss();
  }
  if (when == "banner") {
    // Only the banner goes here; its window stays open.
    delete banner;
  } else {
    _window.reset();
  }
  // Checked without running the event loop: the service must notice the loss during the
  // destruction itself, not when some later timer fires.
  QCOMPARE(TopNotification::state(), State::Idle);

  // The next banner is not held back.
  TestWindow other;
  other.show();
  TopNotification::success(other.page, QStringLiteral("Back"));
  QVERIFY(TopNotification::currentBanner());
  QCOMPARE(TopNotification::currentBanner()->message(), QStringLiteral("Back"));
  QCOMPARE(TopNotification::state(), State::Visible);
  // The local window dies at the end of this function, before cleanup() runs, so the service is
  // reset while that window still exists.
  TopNotification::resetForTesting();
}

void TestTopNotification::longTextsAreCut() {
  const QString longTitle = QStringLiteral("A title far too long to fit ").repeated(8);
  const QString fiveLines = QStringLiteral("line one\nline two\nline three\nline four\nline five");
  TopNotification::show(_window->page, fiveLines, NotificationType::warning,
                        TopNotification::kDefaultDuration, longTitle);
  auto* banner = TopNotification::currentBanner();
  const QStringList lines = banner->shownMessageLines();
  // Five lines are cut to three, and the last one kept ends in an ellipsis to show that text is
  // missing.
  QCOMPARE(lines.size(), 3);
  QVERIFY2(lines.last().endsWith(QChar(0x2026)), qPrintable(lines.last()));
  QVERIFY(banner->shownTitle().endsWith(QChar(0x2026)));
  // The title has 224 characters, so an ellipsis merely added to the full text would fail here.
  QVERIFY(banner->shownTitle().size() < longTitle.size());

  TopNotification::show(_window->page, QStringLiteral("Short"), NotificationType::info);
  // A text that fits stays as it is, without an ellipsis.
  QCOMPARE(TopNotification::currentBanner()->shownMessageLines(), QStringList{"Short"});
}

void TestTopNotification::pageBelowBandStaysUsable() {
  TopNotification::setTimeScaleForTesting(0);
  auto* button = new QPushButton(QStringLiteral("Refresh"), _window->page);
  // A child added to a parent that is already visible stays hidden until shown, and childAt()
  // skips hidden widgets.
  button->show();
  TopNotification::show(_window->page, QStringLiteral("Saved"), NotificationType::success,
                        std::chrono::hours(1));
  auto* banner = TopNotification::currentBanner();
  // childAt() stands in for a pointer hit: it gives the topmost visible child at that point and
  // passes over widgets transparent to the mouse.
  QCOMPARE(_window->childAt(QPoint(300, banner->bandHeight() / 2)), banner);
  // Just under the band, where its shadow falls, the pointer reaches the page.
  button->move(280, banner->bandHeight() + 2);
  // The button starts 2 px below the band, so this point is 6 px inside it.
  QCOMPARE(_window->childAt(QPoint(300, banner->bandHeight() + 8)), button);
}

// The band runs across the window's top right corner, where the window's own buttons sit: its
// cross is drawn left of them, not right under the window's close button.
void TestTopNotification::crossKeepsClearOfTheWindowButtons() {
  TopNotification::setTimeScaleForTesting(0);
  TopNotification::show(_window->page, QStringLiteral("Saved"), NotificationType::success,
                        std::chrono::hours(1));
  auto* banner = TopNotification::currentBanner();
  QTRY_COMPARE(banner->y(), 0);
  const QImage shot = _window->grab().toImage();
  const int w = _window->width();
  // The only white in the band's right part is the cross.
  const QRect cross =
      tellumo::test::inkBox(shot, QRect(w - 300, 0, 300, banner->bandHeight()),
                            TopNotificationWidget::fillColor(NotificationType::success));
  // An empty box has to be ruled out first, since its right edge could pass the next check without
  // any cross having been drawn.
  QVERIFY(!cross.isEmpty());
  // In this 900 px wide window the cross must end left of x = 754, while the search begins at x =
  // 600.
  QVERIFY2(cross.right() < w - 3 * 46 - 8, qPrintable(QString::number(cross.right())));
}

void TestTopNotification::defaultTitles_data() {
  QTest::addColumn<NotificationType>("type");
  QTest::addColumn<bool>("localized");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QColor>("fill");

  const auto& en = AppLocalizations::english();
  QTest::newRow("success") << NotificationType::success << false << "Success" << QColor(0x2E7D32);
  QTest::newRow("error") << NotificationType::error << false << "Error" << QColor(0xC62828);
  QTest::newRow("warning") << NotificationType::warning << false << "Warning" << QColor(0xEF6C00);
  QTest::newRow("info") << NotificationType::info << false << "Information" << QColor(0x1565C0);
  // Localized rows take the expected title from the same English texts that the test installs, so
  // a change of wording there does not break them.
  QTest::newRow("success, localized")
      << NotificationType::success << true << en.success() << QColor(0x2E7D32);
  QTest::newRow("error, localized")
      << NotificationType::error << true << en.errorTitle() << QColor(0xC62828);
  QTest::newRow("warning, localized")
      << NotificationType::warning << true << en.warningTitle() << QColor(0xEF6C00);
  QTest::newRow("info is never translated")
      << NotificationType::info << true << "Information" << QColor(0x1565C0);
}

void TestTopNotification::defaultTitles() {
  QFETCH(NotificationType, type);
  QFETCH(bool, localized);
  QFETCH(QString, title);
  QFETCH(QColor, fill);

  // Put in place before the banner is shown, so the default title is chosen with the localization
  // already available.
  if (localized) new LocalizationScope(_window.get(), AppLocalizations::english());
  TopNotification::show(_window->page, QStringLiteral("Message"), type);
  QCOMPARE(TopNotification::currentBanner()->title(), title);
  QCOMPARE(TopNotificationWidget::fillColor(type), fill);

  // A title given by the caller wins over the default for every type, with or without
  // localization. This call also replaces the banner checked above.
  TopNotification::show(_window->page, QStringLiteral("Message"), type,
                        TopNotification::kDefaultDuration, QStringLiteral("Own title"));
  QCOMPARE(TopNotification::currentBanner()->title(), QStringLiteral("Own title"));
}

TELLUMO_TEST_MAIN(TestTopNotification)
#include "test_top_notification.moc"
