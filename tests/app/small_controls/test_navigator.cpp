/*
 * Exercises a stack of pages in which a push is a task that completes with a value when its page
 * goes away. init() builds a fresh navigator for each case and data row, and the cases then push,
 * pop, replace or remove pages and look at the stack, the visible page and the push results.
 * watch() turns a running push into a Pending that can be polled, since results are collected
 * through the event loop. Transitions take no time unless a case sets a duration, so most state
 * can be compared right after the call.
 */
#include "support/test_main.h"
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "shared/navigation/navigator.h"
#include "support/task_wait.h"

using namespace tellumo::app;
using tellumo::Json;
namespace tt = tellumo::test;

namespace {

// The name doubles as the object name, which lets a case identify the current page without keeping
// its pointer. The label has no parent; the navigator it is given to takes it over.
QWidget* page(const QString& name) {
  auto* label = new QLabel(name);
  label->setObjectName(name);
  return label;
}

// Bottom page first, so the last entry is the page on top.
QStringList names(const Navigator& navigator) {
  QStringList out;
  for (const RouteSettings& s : navigator.stack()) out << s.name;
  return out;
}

// Keeps a push running and records what it completed with.
struct Pending {
  // An empty optional means the push is still waiting; an optional holding a null Json means it
  // completed without a value. The two must stay distinct, because many removals complete with
  // null.
  std::shared_ptr<std::optional<Json>> result = std::make_shared<std::optional<Json>>();
  QCoro::Task<void> chained;
};

// The task moves to the heap so that its address stays fixed while the continuation refers to it.
// Nothing blocks here: the caller gets the Pending at once and polls its result.
Pending watch(QCoro::Task<Json>&& task) {
  Pending pending;
  // The continuation holds its own share of the result, so it can still write after this Pending
  // has been returned and moved.
  auto result = pending.result;
  auto* owned = new QCoro::Task<Json>(std::move(task));
  pending.chained = owned->then([result, owned](Json value) {
    *result = std::move(value);
    // The first task finished; it can go once its continuation has run.
    QMetaObject::invokeMethod(
        qApp, [owned] { delete owned; }, Qt::QueuedConnection);
  });
  return pending;
}

}  // namespace

class TestNavigator final : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void popCompletesPushWithValue();
  void popOnLastPageDoesNothing();
  void replacementCompletesReplacedPush();
  void removeUntil_data();
  void removeUntil();
  void popUntilStopsAtKeptPage();
  void namedRoutesCarrySettings();
  void unknownRouteShowsNothing();
  void removedPagesAreDeleted();
  void nestedNavigatorsFindTheirOwn();
  void destroyedNavigatorCompletesPendingPushes();
  void slideTransitionEndsWithPageInPlace();
  void popLeavesTheWayItCameIn_data();
  void popLeavesTheWayItCameIn();

 private:
  // Held by pointer so that a case can destroy the navigator halfway through; cleanup() then
  // resets an already empty pointer without effect.
  std::unique_ptr<Navigator> _nav;
};

// Each case: a fresh navigator, 400 x 300, shown, instant transitions, "/" at the bottom.
void TestNavigator::init() {
  _nav = std::make_unique<Navigator>();
  _nav->resize(400, 300);
  _nav->setTransitionDurationMs(0);
  // A null return means the route does not exist. That applies to "/missing" and to names without
  // a leading slash, such as "detail", which cases push as ready-made pages.
  _nav->setRouteFactory([](const RouteSettings& s) -> QWidget* {
    return s.name.startsWith('/') && s.name != "/missing" ? page(s.name) : nullptr;
  });
  _nav->setInitialPage(page("/"), RouteSettings{"/", nullptr});
  _nav->show();
}

void TestNavigator::cleanup() { _nav.reset(); }

void TestNavigator::popCompletesPushWithValue() {
  QSignalSpy changed(_nav.get(), &Navigator::currentPageChanged);
  auto pending = watch(_nav->push(page("detail"), RouteSettings{"detail", Json{{"id", 7}}}));
  QCOMPARE(names(*_nav), QStringList({"/", "detail"}));
  QCOMPARE(_nav->currentPage()->objectName(), "detail");
  QVERIFY(_nav->currentPage()->isVisible());
  QVERIFY(_nav->canPop());

  _nav->pop(Json{{"picked", true}});
  QCOMPARE(names(*_nav), QStringList({"/"}));
  QCOMPARE(_nav->currentPage()->objectName(), "/");
  QVERIFY(_nav->currentPage()->isVisible());
  QTRY_VERIFY(pending.result->has_value());
  // The first star reaches the shared optional, the second the Json inside it.
  QVERIFY(**pending.result == (Json{{"picked", true}}));
  // One signal for the push and one for the pop; the initial page was set before the spy was
  // connected.
  QCOMPARE(changed.count(), 2);
}

void TestNavigator::popOnLastPageDoesNothing() {
  QPointer<QWidget> root = _nav->currentPage();
  // The value goes nowhere, as no push is waiting for the bottom page.
  _nav->pop(Json("ignored"));
  QCOMPARE(_nav->depth(), 1);
  QCOMPARE(_nav->currentPage(), root.data());
  QVERIFY(!_nav->canPop());
}

void TestNavigator::replacementCompletesReplacedPush() {
  // The third argument of pushReplacement belongs to the page being replaced, so "replaced"
  // arrives at the first push while the second starts its own wait. replaceNamed below passes no
  // value, and the second push ends with null.
  auto first = watch(_nav->pushNamed("/splash"));
  auto second =
      watch(_nav->pushReplacement(page("/onboarding"), {"/onboarding", nullptr}, Json("replaced")));
  QCOMPARE(names(*_nav), QStringList({"/", "/onboarding"}));
  QTRY_VERIFY(first.result->has_value());
  QVERIFY(**first.result == Json("replaced"));
  QVERIFY(!second.result->has_value());

  QVERIFY(_nav->replaceNamed("/login"));
  QCOMPARE(names(*_nav), QStringList({"/", "/login"}));
  QTRY_VERIFY(second.result->has_value());
  QVERIFY((*second.result)->is_null());
}

void TestNavigator::removeUntil_data() {
  QTest::addColumn<QString>("kept");
  QTest::addColumn<QStringList>("expected");
  // An empty name makes the predicate refuse every page, so even the root is removed and the new
  // page stands alone.
  QTest::newRow("nothing kept") << QString() << QStringList({"/login"});
  QTest::newRow("root kept") << "/" << QStringList({"/", "/login"});
  QTest::newRow("middle kept") << "/b" << QStringList({"/", "/a", "/b", "/login"});
}

void TestNavigator::removeUntil() {
  QFETCH(QString, kept);
  QFETCH(QStringList, expected);
  std::vector<Pending> pushes;
  for (const char* name : {"/a", "/b", "/c"}) pushes.push_back(watch(_nav->pushNamed(name)));
  QPointer<QWidget> c = _nav->currentPage();

  auto login = watch(_nav->pushNamedAndRemoveUntil(
      "/login", [kept](const RouteSettings& s) { return !kept.isEmpty() && s.name == kept; }));
  QCOMPARE(names(*_nav), expected);
  QCOMPARE(_nav->currentPage()->objectName(), "/login");
  // Every removed page's push completes with null; kept ones keep waiting.
  QTRY_VERIFY(pushes[2].result->has_value());
  QVERIFY((*pushes[2].result)->is_null());
  QTRY_VERIFY(c.isNull());
  // The push of "/a" must still be waiting in the "/b" row, where "/a" lies below the kept page,
  // and must have completed in the other two rows.
  QCOMPARE(pushes[0].result->has_value(), !expected.contains("/a"));
  QVERIFY(!login.result->has_value());
}

void TestNavigator::popUntilStopsAtKeptPage() {
  for (const char* name : {"/a", "/b", "/c"}) QVERIFY(_nav->showNamed(name));
  _nav->popUntil([](const RouteSettings& s) { return s.name == "/a"; });
  QCOMPARE(names(*_nav), QStringList({"/", "/a"}));
  QVERIFY(_nav->currentPage()->isVisible());
  // Nothing kept: stops at the last page rather than emptying the stack.
  _nav->popUntil([](const RouteSettings&) { return false; });
  // With "/" and "/a" left, one page goes and the last stays, although the predicate refuses it
  // too.
  QCOMPARE(names(*_nav), QStringList({"/"}));
}

void TestNavigator::namedRoutesCarrySettings() {
  auto pending = watch(_nav->pushNamed("/login", Json{{"prefill", "demo.seller"}}));
  QWidget* login = _nav->currentPage();
  auto* inner = new QWidget(login);
  // Found from the page and from any widget inside it.
  for (const QWidget* w :
       {static_cast<const QWidget*>(login), static_cast<const QWidget*>(inner)}) {
    const RouteSettings s = Navigator::settingsOf(w);
    QCOMPARE(s.name, "/login");
    QVERIFY(s.arguments == (Json{{"prefill", "demo.seller"}}));
  }
  // The outermost navigator is not a page of anything, and a plain child of it lies outside its
  // pages, so both give empty settings.
  QVERIFY(Navigator::settingsOf(_nav.get()).name.isEmpty());
  QVERIFY(Navigator::settingsOf(new QWidget(_nav.get())).name.isEmpty());
}

void TestNavigator::unknownRouteShowsNothing() {
  QPointer<QWidget> before = _nav->currentPage();
  const auto result = tt::waitForTask(_nav->pushNamed("/missing"), 2000);
  QVERIFY(result.has_value());
  QVERIFY(result->is_null());
  QVERIFY(!_nav->replaceNamed("/missing"));
  // The route has to be resolved before pages are removed: clearing the stack first would leave
  // nothing to show once the factory returns null.
  QVERIFY(!_nav->showNamedAndRemoveUntil("/missing", nullptr));
  QCOMPARE(names(*_nav), QStringList({"/"}));
  QCOMPARE(_nav->currentPage(), before.data());
}

void TestNavigator::removedPagesAreDeleted() {
  QVERIFY(_nav->showNamed("/a"));
  QPointer<QWidget> a = _nav->currentPage();
  _nav->pop();
  QVERIFY(!a.isNull());  // deleted later, not under the caller
  QVERIFY(!a->isVisible());
  QTRY_VERIFY(a.isNull());

  QPointer<QWidget> root = _nav->currentPage();
  // Setting an initial page again replaces the existing stack instead of adding to it.
  _nav->setInitialPage(page("/fresh"), {"/fresh", nullptr});
  QCOMPARE(names(*_nav), QStringList({"/fresh"}));
  QTRY_VERIFY(root.isNull());
}

void TestNavigator::nestedNavigatorsFindTheirOwn() {
  auto* tab = new Navigator();
  tab->setTransitionDurationMs(0);
  auto* tabPage = new QWidget();
  auto* deep = new QLabel(tabPage);
  tab->setInitialPage(tabPage, {"tab", nullptr});
  _nav->push(tab, {"tabs", nullptr});

  QCOMPARE(Navigator::of(deep), tab);
  QCOMPARE(Navigator::rootOf(deep), _nav.get());
  // The search starts above the given widget. A navigator used as a page therefore finds the one
  // around it, and the outermost one finds none.
  QCOMPARE(Navigator::of(tab), _nav.get());
  QCOMPARE(Navigator::rootOf(_nav.get()), nullptr);
  QCOMPARE(Navigator::settingsOf(deep).name, "tab");
  QCOMPARE(Navigator::settingsOf(tab).name, "tabs");
}

void TestNavigator::destroyedNavigatorCompletesPendingPushes() {
  auto pending = watch(_nav->pushNamed("/a"));
  QPointer<QWidget> a = _nav->currentPage();
  _nav.reset();
  // Destroying the navigator deletes its pages within the same call, unlike a pop, and still
  // completes the waiting push so that its caller does not hang.
  QVERIFY(a.isNull());
  QTRY_VERIFY(pending.result->has_value());
  QVERIFY((*pending.result)->is_null());
}

void TestNavigator::slideTransitionEndsWithPageInPlace() {
  _nav->setTransitionDurationMs(40);
  QPointer<QWidget> below = _nav->currentPage();
  _nav->push(page("slid"), {"slid", nullptr}, PageTransition::Slide);
  QWidget* top = _nav->currentPage();
  // Starts off to the right, the old page still showing beneath it.
  QVERIFY(top->x() > 0);
  QVERIFY(below->isVisible());
  QTRY_COMPARE(top->pos(), QPoint(0, 0));
  QTRY_VERIFY(!below->isVisible());
  QCOMPARE(top->size(), _nav->size());

  // A navigation in the middle of a transition settles it first.
  _nav->push(page("faded"), {"faded", nullptr}, PageTransition::Fade);
  _nav->pop();
  QCOMPARE(_nav->currentPage(), top);
  QCOMPARE(top->pos(), QPoint(0, 0));
  QVERIFY(top->isVisible());
  QVERIFY(top->graphicsEffect() == nullptr);
}

void TestNavigator::popLeavesTheWayItCameIn_data() {
  QTest::addColumn<int>("transition");
  QTest::addColumn<bool>("popUntil");
  QTest::newRow("slide, pop") << int(PageTransition::Slide) << false;
  QTest::newRow("fade, pop") << int(PageTransition::Fade) << false;
  QTest::newRow("slide, pop until") << int(PageTransition::Slide) << true;
}

void TestNavigator::popLeavesTheWayItCameIn() {
  QFETCH(int, transition);
  QFETCH(bool, popUntil);
  const auto t = PageTransition(transition);
  QPointer<QWidget> below = _nav->currentPage();
  if (popUntil) QVERIFY(_nav->showNamed("/middle"));
  QPointer<QWidget> middle = _nav->currentPage();
  auto pending = watch(_nav->push(page("top"), {"top", nullptr}, t));
  QPointer<QWidget> top = _nav->currentPage();
  // Set only after the pushes, so the pages arrive instantly and the 300 ms apply to the way out.
  _nav->setTransitionDurationMs(300);

  if (popUntil) {
    // The stack "/", "/middle", "top" shrinks to "/". Only the top page is seen leaving; the
    // middle one is just deleted.
    _nav->popUntil([](const RouteSettings& s) { return s.name == "/"; });
  } else {
    _nav->pop(Json("done"));
  }
  // The stack and the push's result change at once; the page leaves over the one it uncovers.
  QCOMPARE(_nav->currentPage(), below.data());
  QVERIFY(below->isVisible());
  QCOMPARE(below->pos(), QPoint(0, 0));
  QVERIFY(top && top->isVisible());
  QTRY_VERIFY(pending.result->has_value());
  if (t == PageTransition::Slide) {
    // The guard on top is needed at each poll, since the page may be deleted while the test waits.
    QTRY_VERIFY(top && top->x() > 0);
  } else {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(top->graphicsEffect());
    QVERIFY(effect);
    QTRY_VERIFY(top && effect->opacity() < 1.0);
  }
  QTRY_VERIFY_WITH_TIMEOUT(top.isNull(), 3000);
  if (popUntil) QTRY_VERIFY(middle.isNull());
  QVERIFY(below->isVisible());

  // Another navigation settles a leaving page first.
  QVERIFY(_nav->showNamed("/again"));
  QPointer<QWidget> again = _nav->currentPage();
  // This pop starts another 300 ms exit, and the next push arrives during it. The leaving page
  // must be hidden at once but deleted later, hence the two separate checks.
  _nav->pop();
  QVERIFY(_nav->showNamed("/next"));
  QVERIFY(!again.isNull() && !again->isVisible());
  QTRY_VERIFY(again.isNull());
}

TELLUMO_TEST_MAIN(TestNavigator)
#include "test_navigator.moc"
