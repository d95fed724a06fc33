// The navigation screen's state: its defaults, the stored forms of phase and mode, the state
// change notice, the hooks of later stages and the release of its timers.
#include <QtTest>
#include "support/test_main.h"

#include <QSignalSpy>
#include <QTimer>

#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "support/fake_plugin_host.h"
#include "support/task_wait.h"

using namespace tellumo::app;
using tellumo::Json;

// Both enums travel through test tables as QVariant values, which need a registered meta type. The
// macro has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(NavigationPhase)
Q_DECLARE_METATYPE(NavigationMode)

namespace {

// Stands in for a later stage's status lookup and notes which id it was asked for. The id is taken
// by value, so the coroutine frame keeps its own copy, while the list behind the pointer must
// outlive the task.
QCoro::Task<std::optional<QString>> stateTestStatus(QStringList* seen, QString orderId) {
  seen->append(orderId);
  co_return QStringLiteral("picked_up");
}

}  // namespace

// Each private slot is one test, and a slot ending in _data fills the table for the slot of the
// same name, which then runs once per row. Because the class carries Q_OBJECT in a .cpp file, the
// moc output has to be included at the end of the file.
class TestNavigationState final : public QObject {
  Q_OBJECT

 private slots:
  void defaults() {
    // The fake host is declared before the state, so it is there while the state is built and is
    // destroyed after it.
    tellumo::test::FakePluginHost host;
    NavigationModalState state;
    QCOMPARE(state._currentPhase, NavigationPhase::toPickup);
    QCOMPARE(state._navigationMode, NavigationMode::online);
    QVERIFY(!state._currentLocation);
    QCOMPARE(state._pickupLocation, LatLng{});
    QCOMPARE(state._deliveryLocation, LatLng{});
    QCOMPARE(state._totalDistance, QStringLiteral("Loading..."));
    QCOMPARE(state._estimatedArrival, QStringLiteral("Loading..."));
    QCOMPARE(state._scanPhase, QStringLiteral("waiting"));
    QCOMPARE(state._selectedMapApp, QStringLiteral("none"));
    QCOMPARE(state._waitingFreeMinutes, 15);
    QCOMPARE(state._waitingRatePerHour, 25.0);
    QCOMPARE(state._totalWaitingCharges, 0.0);
    QCOMPARE(state._currentBearing, 0.0);
    QVERIFY(state._mapController);
    // No timer exists on a fresh state. The pointers stay null until something starts one, so code
    // that uses them has to check first.
    QVERIFY(!state._locationTimer && !state._waitingTimer && !state._loadingTimer &&
            !state._deliveryPollingTimer);
    QVERIFY(state._scanProcessingNotifier && state._scanMessageNotifier);
    QVERIFY(!state._multiOrderSessionId);
    QVERIFY(state.mounted());
  }

  void phaseText_data() {
    QTest::addColumn<NavigationPhase>("phase");
    QTest::addColumn<QString>("text");
    QTest::addRow("toPickup") << NavigationPhase::toPickup << "NavigationPhase.toPickup";
    QTest::addRow("atPickup") << NavigationPhase::atPickup << "NavigationPhase.atPickup";
    QTest::addRow("toDelivery") << NavigationPhase::toDelivery << "NavigationPhase.toDelivery";
    QTest::addRow("completed") << NavigationPhase::completed << "NavigationPhase.completed";
    QTest::addRow("multiOrderPickups")
        << NavigationPhase::multiOrderPickups << "NavigationPhase.multiOrderPickups";
    QTest::addRow("multiOrderDeliveries")
        << NavigationPhase::multiOrderDeliveries << "NavigationPhase.multiOrderDeliveries";
  }
  void phaseText() {
    QFETCH(NavigationPhase, phase);
    QFETCH(QString, text);
    // Each row is checked in both directions, so writing a phase and reading it back must give the
    // same phase. Changing one spelling in only one of the two functions fails here.
    QCOMPARE(navigationPhaseText(phase), text);
    QCOMPARE(navigationPhaseFromText(text), phase);
  }

  void phaseReading_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<NavigationPhase>("phase");
    // The prefix is not required: the reader looks for the phase name inside the text.
    QTest::addRow("bare name") << "toDelivery" << NavigationPhase::toDelivery;
    QTest::addRow("delivery wins over pickup")
        << "atPickup then toDelivery" << NavigationPhase::toDelivery;
    // When two names occur in one text, the order of the checks decides. This text holds
    // multiOrderPickups and completed, and completed has to win even though it comes second.
    QTest::addRow("completed before multi")
        << "multiOrderPickups completed" << NavigationPhase::completed;
    // The capital T stops the match, so the text counts as unknown and falls back to toPickup,
    // like the two rows below.
    QTest::addRow("case matters") << "NavigationPhase.ToDelivery" << NavigationPhase::toPickup;
    QTest::addRow("empty") << "" << NavigationPhase::toPickup;
    QTest::addRow("unknown") << "NavigationPhase.lost" << NavigationPhase::toPickup;
  }
  void phaseReading() {
    QFETCH(QString, text);
    QFETCH(NavigationPhase, phase);
    QCOMPARE(navigationPhaseFromText(text), phase);
  }

  void modeText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<NavigationMode>("mode");
    QTest::addRow("stored offline") << "NavigationMode.offline" << NavigationMode::offline;
    QTest::addRow("stored online") << "NavigationMode.online" << NavigationMode::online;
    // As with the phases, the word may stand anywhere in the text. Text without it reads as
    // online, the empty one included.
    QTest::addRow("contains offline") << "was offline once" << NavigationMode::offline;
    QTest::addRow("nothing") << "" << NavigationMode::online;
  }
  void modeText() {
    QFETCH(QString, text);
    QFETCH(NavigationMode, mode);
    QCOMPARE(navigationModeFromText(text), mode);
    // Reads the mode back from its own stored form, so both functions must agree on the spelling.
    QCOMPARE(navigationModeFromText(navigationModeText(mode)), mode);
  }

  void setStateAnnouncesUntilDisposed() {
    tellumo::test::FakePluginHost host;
    NavigationModalState state;
    // The spy has to be connected before the first setState, since it counts only the signals sent
    // after its creation.
    QSignalSpy changed(&state, &NavigationModalState::changed);
    state.setState([&state] { state._isLoadingRoute = true; });
    QCOMPARE(changed.count(), 1);
    QVERIFY(state._isLoadingRoute);
    state.dispose();
    QVERIFY(!state.mounted());
    // After dispose the callback itself must not run, not just the signal. It would set the flag
    // to false, so the flag still being true below proves that it was skipped.
    state.setState([&state] { state._isLoadingRoute = false; });
    QCOMPARE(changed.count(), 1);
    QVERIFY(state._isLoadingRoute);
  }

  void hooksAreRecordedAndOptional() {
    tellumo::test::FakePluginHost host;
    NavigationModalState state;
    // Unset hooks do nothing and give no status.
    state._saveNavigationState();
    state._updateLiveActivity(true);
    state._triggerCompletionAnimation();
    state._checkLastMileOpportunities();
    // The result has two layers. The outer optional belongs to waitForTask and must hold a value;
    // the inner one is the status and must be empty when no hook is set.
    QCoro::Task<std::optional<QString>> none = state._checkOrderStatus(QStringLiteral("7"));
    const auto noStatus = tellumo::test::waitForTask(std::move(none));
    QVERIFY(noStatus.has_value());
    QVERIFY(!noStatus->has_value());

    QStringList calls;
    QStringList statusIds;
    state.hooks.saveNavigationState = [&calls] { calls << "save"; };
    // The hook always gets the flag, so the two calls below can be told apart in the list: without
    // an argument it logs "live", with true it logs "live forced". That also fixes the default at
    // false.
    state.hooks.updateLiveActivity = [&calls](bool force) {
      calls << (force ? "live forced" : "live");
    };
    state.hooks.triggerCompletionAnimation = [&calls] { calls << "completion"; };
    state.hooks.checkLastMileOpportunities = [&calls] { calls << "last mile"; };
    state.hooks.checkOrderStatus = [&statusIds](QString id) {
      return stateTestStatus(&statusIds, std::move(id));
    };
    state._saveNavigationState();
    state._updateLiveActivity();
    state._updateLiveActivity(true);
    state._triggerCompletionAnimation();
    state._checkLastMileOpportunities();
    QCoro::Task<std::optional<QString>> status = state._checkOrderStatus(QStringLiteral("41"));
    const auto applied = tellumo::test::waitForTask(std::move(status));
    QVERIFY(applied.has_value());
    QCOMPARE(applied->value_or(QString()), QStringLiteral("picked_up"));
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments. The comparison covers the order of the calls as well as their number.
    QCOMPARE(calls, (QStringList{"save", "live", "live forced", "completion", "last mile"}));
    QCOMPARE(statusIds, QStringList{"41"});
  }

  void screenOrderId_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("id");
    // With both members present order_id wins, and the number 12 comes back as the text "12".
    QTest::addRow("order_id first") << R"({"order_id":12,"id":3})" << "12";
    QTest::addRow("id") << R"({"id":"A-7"})" << "A-7";
    QTest::addRow("batch") << R"({"order_id":"multi_1700000000000"})" << "multi_1700000000000";
    QTest::addRow("none") << "{}" << "";
  }
  void screenOrderId() {
    QFETCH(QString, record);
    QFETCH(QString, id);
    tellumo::test::FakePluginHost host;
    NavigationModalState state;
    // Asked before an order is set, when the shared pointer is still null; the answer must be an
    // empty text.
    QCOMPARE(state.screenOrderId(), QString());
    state.order = std::make_shared<Json>(Json::parse(record.toStdString()));
    QCOMPARE(state.screenOrderId(), id);
  }

  void disposeCancelsTimers() {
    tellumo::test::FakePluginHost host;
    NavigationModalState state;
    int ticks = 0;
    state._locationTimer = new QTimer(&state);
    connect(state._locationTimer, &QTimer::timeout, &state, [&ticks] { ++ticks; });
    state._locationTimer->start(5);
    // Waits until the timer has fired at least once. Without this a timer that never ran would
    // pass the checks below. The 20 seconds are only an upper limit, as the wait ends with the
    // first tick.
    QTRY_VERIFY_WITH_TIMEOUT(ticks > 0, 20000);
    state.dispose();
    QVERIFY(!state._locationTimer);
    const int seen = ticks;
    // Leaves room for about ten more ticks of the 5 ms timer, so one that was still running would
    // raise the count.
    QTest::qWait(50);
    QCOMPARE(ticks, seen);
    state.dispose();  // a second release is harmless
  }

  void animationValues() {
    QCOMPARE(NavigationModalState::_pulseAnimation.at(0), 0.8);
    QCOMPARE(NavigationModalState::_pulseAnimation.at(1), 1.2);
    // An interval value stays at its start before its interval and at its end after it.
    QCOMPARE(NavigationModalState::_checkmarkAnimation.at(0.3), 0.0);
    QCOMPARE(NavigationModalState::_checkmarkAnimation.at(0.9), 1.0);
    QCOMPARE(NavigationModalState::_confettiAnimation.at(0.5), 0.0);
    // The fade is already under way at 0.2, while the checkmark above still stands at its start at
    // 0.3.
    QVERIFY(NavigationModalState::_completionFadeAnimation.at(0.2) > 0);
  }
};

TELLUMO_TEST_MAIN(TestNavigationState)
#include "test_navigation_state.moc"
