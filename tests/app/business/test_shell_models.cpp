// The business shell's rules apart from its widgets: the sidebar's widths, the desktop tabs and
// the split view, the sheet panel's width, the user-name search and the avatar's sources.
#include <QTest>
#include "support/test_main.h"

#include "modules/business/pages/main_navigation/desktop_tabs_model.h"
#include "modules/business/pages/main_navigation/shell_profile.h"
#include "shared/utils/sidebar_geometry.h"

using namespace tellumo;
using namespace tellumo::app;

namespace {

// "d+40" drags by 40, "e" ends the drag, "c" clicks the handle.
void runSidebarSteps(SidebarGeometry& model, const QString& steps) {
  // Empty parts are skipped, so the empty string of the "start" row runs no step and checks the
  // model's defaults.
  for (const QString& step : steps.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    if (step == QLatin1String("c")) {
      model.tap();
    } else if (step == QLatin1String("e")) {
      model.endDrag();
    } else {
      // Whatever is neither "c" nor "e" counts as a drag: the first character is dropped and the
      // rest read as a signed number, so "d-120" drags by -120.
      model.dragBy(step.mid(1).toDouble());
    }
  }
}

// "tap:2", "open:1", "close:0", "add", "left:0", "right:0", "drop:2>0", "exit", "div:100/1000".
void runTabSteps(DesktopTabsModel& model, const QString& steps) {
  // The steps run from left to right on one model, so each builds on the tabs the earlier ones
  // left. A verb that matches no test below does nothing, so a new verb needs its own branch here.
  for (const QString& step : steps.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString verb = step.section(QLatin1Char(':'), 0, 0);
    // Takes all that follows the first colon: "2>0" for "drop:2>0", and an empty string for "add"
    // and "exit", which don't read it.
    const QString arg = step.section(QLatin1Char(':'), 1);
    if (verb == QLatin1String("tap")) model.onBottomNavTapped(arg.toInt());
    if (verb == QLatin1String("open")) model.openTab(arg.toInt());
    if (verb == QLatin1String("close")) model.closeTab(arg.toInt());
    if (verb == QLatin1String("add")) model.addTab();
    if (verb == QLatin1String("left")) model.splitFromMenu(arg.toInt(), true);
    if (verb == QLatin1String("right")) model.splitFromMenu(arg.toInt(), false);
    if (verb == QLatin1String("drop")) {
      // The dragged tab comes before the ">" and the tab it lands on after it, so "drop:2>0" calls
      // startSplit(2, 0).
      model.startSplit(arg.section(QLatin1Char('>'), 0, 0).toInt(),
                       arg.section(QLatin1Char('>'), 1).toInt());
    }
    if (verb == QLatin1String("exit")) model.exitSplit();
    if (verb == QLatin1String("div")) {
      // The first number is the signed distance dragged and the second the width it is measured
      // against, so "div:-400/1000" moves the divider left by 0.4 of that width.
      model.dragDivider(arg.section(QLatin1Char('/'), 0, 0).toDouble(),
                        arg.section(QLatin1Char('/'), 1).toDouble());
    }
  }
}

// Wraps a payload as the middle of three dot-separated segments, the shape of a JWT. The payload
// is base64url without the trailing "=" padding, as JWTs need; the outer segments stay the same
// for each row, so only the payload can change a result.
QString tokenWithPayload(const QByteArray& payload) {
  return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") +
         QString::fromLatin1(
             payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
         QStringLiteral(".c2ln");
}

}  // namespace

// Qt Test runs each private slot as a test and calls it once per row of the slot with the same
// name plus "_data", so the two names must stay in step. Each row streams its values in the order
// of the addColumn calls, and QFETCH finds them by column name and exact type. avatarAndTexts has
// no rows and runs once. Q_OBJECT in a .cpp file is why the .moc file is included at the end.
class TestShellModels final : public QObject {
  Q_OBJECT

 private slots:
  void sidebarWidths_data();
  void sidebarWidths();
  void desktopTabs_data();
  void desktopTabs();
  void panelWidthFollowsTheWindow_data();
  void panelWidthFollowsTheWindow();
  void usernameSearch_data();
  void usernameSearch();
  void avatarImageUrl_data();
  void avatarImageUrl();
  void avatarAndTexts();
};

// The rows start from a width of 260 and pin each limit from both sides. "remembered" is the width
// a click brings back, which a drag alone leaves at 260 even when it ends at 360.
void TestShellModels::sidebarWidths_data() {
  QTest::addColumn<QString>("steps");
  QTest::addColumn<double>("width");
  QTest::addColumn<bool>("collapsed");
  QTest::addColumn<double>("remembered");
  QTest::addColumn<bool>("wide");
  QTest::newRow("start") << "" << 260.0 << false << 260.0 << true;
  // 260 - 120 = 140 is still narrow and half a pixel more is wide, so the limit itself belongs to
  // the narrow side.
  QTest::newRow("140 is narrow") << "d-120" << 140.0 << false << 260.0 << false;
  QTest::newRow("140.5 is wide") << "d-120,d+0.5" << 140.5 << false << 260.0 << true;
  // Two separate limits apply. During a drag the sidebar counts as collapsed at 82 (260 - 178) but
  // not at 83, and its width still follows the drag. Only the end of the drag snaps it to 72, and
  // that happens below 110.
  QTest::newRow("82 collapses while dragging") << "d-178" << 82.0 << true << 260.0 << false;
  QTest::newRow("83 does not") << "d-177" << 83.0 << false << 260.0 << false;
  QTest::newRow("ends at 109.9: snaps") << "d-150.1,e" << 72.0 << true << 260.0 << false;
  QTest::newRow("ends at 110: stays") << "d-150,e" << 110.0 << false << 260.0 << false;
  QTest::newRow("clamped at 72") << "d-1000" << 72.0 << true << 260.0 << false;
  QTest::newRow("clamped at 360") << "d+1000,e" << 360.0 << false << 260.0 << true;
  QTest::newRow("click collapses, click restores") << "c" << 72.0 << true << 260.0 << false;
  QTest::newRow("and back") << "c,c" << 260.0 << false << 260.0 << true;
  // Only the click that collapsed remembers; the drag out to 200 and back does not.
  QTest::newRow("remembers 300") << "d+40,e,c,d+128,d-130,e" << 72.0 << true << 300.0 << false;
  // 260 + 40 = 300 is stored by the first click. The drag then goes 72 + 128 = 200 and back by
  // 130, which is held at 72, and its end leaves 300 stored; the last click therefore returns to
  // 300.
  QTest::newRow("restores 300") << "d+40,e,c,d+128,d-130,e,c" << 300.0 << false << 300.0 << true;
  // Here the drag ends at 200, so the sidebar is no longer collapsed and the second click
  // collapses it again, replacing the stored 300 with 200.
  QTest::newRow("a dragged-out sidebar collapses on click")
      << "d+40,e,c,d+128,e,c" << 72.0 << true << 200.0 << false;
}

void TestShellModels::sidebarWidths() {
  QFETCH(QString, steps);
  QFETCH(double, width);
  QFETCH(bool, collapsed);
  QFETCH(double, remembered);
  QFETCH(bool, wide);
  // Each row gets a new model, so no row depends on the one before it.
  SidebarGeometry model;
  runSidebarSteps(model, steps);
  QCOMPARE(model.width, width);
  QCOMPARE(model.collapsed, collapsed);
  QCOMPARE(model.widthBeforeCollapse, remembered);
  QCOMPARE(model.wide(), wide);
}

// "tabs" holds one page index per tab. "active", "left" and "right" are positions in that list,
// while "current" is a page index: {2, 2} with active 1 shows page 2.
void TestShellModels::desktopTabs_data() {
  QTest::addColumn<QString>("steps");
  QTest::addColumn<QList<int>>("tabs");
  QTest::addColumn<int>("active");
  QTest::addColumn<int>("current");
  QTest::addColumn<bool>("split");  // the split view shows
  QTest::addColumn<int>("left");
  QTest::addColumn<int>("right");
  QTest::addColumn<double>("ratio");
  using L = QList<int>;
  QTest::newRow("start") << "" << L{0} << 0 << 0 << false << 0 << 0 << 0.5;
  QTest::newRow("sidebar tap writes the active tab")
      << "tap:2" << L{2} << 0 << 2 << false << 0 << 0 << 0.5;
  // The new tab copies the page on show, so {2} becomes {2, 2} and not {2, 0}.
  QTest::newRow("+ adds the current page and activates it")
      << "tap:2,add" << L{2, 2} << 1 << 2 << false << 0 << 0 << 0.5;
  QTest::newRow("a tap after + changes only the new tab")
      << "tap:2,add,tap:0" << L{2, 0} << 1 << 0 << false << 0 << 0 << 0.5;
  // [Home, Orders, Products] with Orders active: closing Home keeps Orders active.
  QTest::newRow("closing before the active tab keeps it")
      << "add,add,open:0,tap:0,open:1,tap:2,open:2,tap:1,open:1,close:0" << L{2, 1} << 0 << 2
      << false << 0 << 0 << 0.5;
  // The steps build {0, 1, 2} and open tab 1. Closing it moves page 2 into position 1, so the
  // active position stays 1 while the page changes from 1 to 2.
  QTest::newRow("closing the active tab: its right neighbour")
      << "add,tap:1,add,tap:2,open:1,close:1" << L{0, 2} << 1 << 2 << false << 0 << 0 << 0.5;
  QTest::newRow("closing the last active tab: the new last")
      << "add,tap:3,close:1" << L{0} << 0 << 0 << false << 0 << 0 << 0.5;
  QTest::newRow("a single tab cannot close")
      << "tap:4,close:0" << L{4} << 0 << 4 << false << 0 << 0 << 0.5;
  // The split holds tabs 0 and 2 of three. Removing tab 1 moves the right side and the active tab
  // from 2 to 1, so both still mean the same tab.
  QTest::newRow("split kept: closing between its tabs")
      << "add,add,left:0,right:2,close:1" << L{0, 0} << 1 << 0 << true << 0 << 1 << 0.5;
  // Dropping 3 on 1 gives left 1 and right 3. Closing tab 0 lowers both by one, to 0 and 2, and
  // the active tab goes from 3 to 2.
  QTest::newRow("split kept: positions shift")
      << "add,add,add,drop:3>1,close:0" << L{0, 0, 0} << 2 << 0 << true << 0 << 2 << 0.5;
  QTest::newRow("split ended: one of its tabs closed")
      << "add,add,left:0,right:2,close:0" << L{0, 0} << 1 << 0 << false << 2 << 0 << 0.5;
  // The tab not named in the menu fills the free side: left:0 gives 0 beside 1, and right:0 in the
  // next row gives 1 beside 0. Tab 1, active since "add", stays active in both.
  QTest::newRow("Split Left with two tabs")
      << "add,left:0" << L{0, 0} << 1 << 0 << true << 0 << 1 << 0.5;
  QTest::newRow("Split Right with two tabs")
      << "add,right:0" << L{0, 0} << 1 << 0 << true << 1 << 0 << 0.5;
  QTest::newRow("Split Left with one tab does nothing")
      << "left:0" << L{0} << 0 << 0 << false << 0 << 0 << 0.5;
  QTest::newRow("drop: target left, dragged right and active")
      << "add,add,open:0,drop:2>0" << L{0, 0, 0} << 2 << 0 << true << 0 << 2 << 0.5;
  // A tab can't stand on both sides, so tab 1 keeps the left as the target, and tab 0, the first
  // other one, takes the right and becomes active.
  QTest::newRow("drop on itself takes the first other tab")
      << "add,add,drop:1>1" << L{0, 0, 0} << 0 << 0 << true << 1 << 0 << 0.5;
  // The ratio moves by distance over width from its start at one half: 0.5 + 100/1000 = 0.6. In
  // the next two rows 0.5 + 0.4 = 0.9 is held at 0.75 and 0.5 - 0.4 = 0.1 at 0.25.
  QTest::newRow("divider: 100 of 1000 is 0.1")
      << "add,left:0,div:100/1000" << L{0, 0} << 1 << 0 << true << 0 << 1 << 0.6;
  QTest::newRow("divider stops at 0.75")
      << "add,left:0,div:400/1000" << L{0, 0} << 1 << 0 << true << 0 << 1 << 0.75;
  QTest::newRow("divider stops at 0.25")
      << "add,left:0,div:-400/1000" << L{0, 0} << 1 << 0 << true << 0 << 1 << 0.25;
  // The first split was left at 0.6; that ratio must not carry over into the split made after
  // "exit".
  QTest::newRow("a new split starts at one half")
      << "add,left:0,div:100/1000,exit,right:1" << L{0, 0} << 1 << 0 << true << 0 << 1 << 0.5;
  // The tabs become {1, 3, 3}, then tab 2 is opened and its page set to 4. Leaving the split must
  // keep tab 2 and page 4 rather than go back to one of the split's pages.
  QTest::newRow("exit after opening another tab shows that tab's page")
      << "tap:1,add,tap:3,add,left:0,open:2,tap:4,exit" << L{1, 3, 4} << 2 << 4 << false << 0 << 1
      << 0.5;
  QTest::newRow("a sidebar tap on a split's active tab changes that side")
      << "add,drop:1>0,tap:3" << L{0, 3} << 1 << 3 << true << 0 << 1 << 0.5;
}

void TestShellModels::desktopTabs() {
  QFETCH(QString, steps);
  QFETCH(QList<int>, tabs);
  QFETCH(int, active);
  QFETCH(int, current);
  QFETCH(bool, split);
  QFETCH(int, left);
  QFETCH(int, right);
  QFETCH(double, ratio);
  DesktopTabsModel model;
  runTabSteps(model, steps);
  QCOMPARE(model.tabs, tabs);
  QCOMPARE(model.activeTab, active);
  QCOMPARE(model.currentIndex, current);
  QCOMPARE(model.showsSplit(), split);
  // The sides and the ratio are compared only while the split shows, so the last three values in
  // the other rows are fillers, such as the 2 and 0 of "split ended".
  if (split) {
    QCOMPARE(model.splitLeftTab, left);
    QCOMPARE(model.splitRightTab, right);
    // The ratio comes from floating-point sums such as 0.5 + 0.1, so it is compared within a
    // tolerance.
    QVERIFY(qAbs(model.splitRatio - ratio) < 1e-9);
  }
}

// The middle rows give 40% of the window: 560 of 1400 and 600 of 1500. At 1200 that would be 480,
// which is raised to 520, and at 2000 it would be 800, which is cut to 680.
void TestShellModels::panelWidthFollowsTheWindow_data() {
  QTest::addColumn<double>("window");
  QTest::addColumn<int>("panel");
  QTest::newRow("1200: lower bound") << 1200.0 << 520;
  QTest::newRow("1400") << 1400.0 << 560;
  QTest::newRow("1500") << 1500.0 << 600;
  QTest::newRow("2000: upper bound") << 2000.0 << 680;
}

void TestShellModels::panelWidthFollowsTheWindow() {
  QFETCH(double, window);
  QFETCH(int, panel);
  QCOMPARE(DesktopTabsModel::rightPanelWidth(window), panel);
}

// The sources are tried in the order token, stored name, session user name, user id. A candidate
// is trimmed first, then passed over if it is empty or still has a blank inside. The columns are
// optional so that a missing source and an empty one can be told apart.
void TestShellModels::usernameSearch_data() {
  QTest::addColumn<std::optional<QString>>("token");
  QTest::addColumn<std::optional<QString>>("stored");
  QTest::addColumn<std::optional<QString>>("userName");
  QTest::addColumn<std::optional<QString>>("userId");
  QTest::addColumn<std::optional<QString>>("found");
  QTest::addColumn<bool>("fromToken");
  using O = std::optional<QString>;
  const O none;
  QTest::newRow("payload username") << O(tokenWithPayload(R"({"username":" tok.user "})"))
                                    << O("stored") << none << none << O("tok.user") << true;
  QTest::newRow("payload user.username") << O(tokenWithPayload(R"({"user":{"username":"nested"}})"))
                                         << O("stored") << none << none << O("nested") << true;
  // The blank inside "two words" rules out the token's name, so the stored name is found and
  // fromToken must be false although a token was given.
  QTest::newRow("payload name with a blank") << O(tokenWithPayload(R"({"username":"two words"})"))
                                             << O("stored") << none << none << O("stored") << false;
  QTest::newRow("token without payload")
      << O("opaque-token") << O(" stored ") << none << none << O("stored") << false;
  QTest::newRow("empty token") << O("") << O("stored") << none << none << O("stored") << false;
  QTest::newRow("blank stored name: the session's")
      << none << O("   ") << O("demo.seller") << O("1001") << O("demo.seller") << false;
  QTest::newRow("spaced names everywhere but the id")
      << none << O("demo seller") << O("Mara Lindqvist") << O("1001") << O("1001") << false;
  // The payload is valid JSON but an array, not an object, and the other sources are blank, spaced
  // or empty. The result is then no value at all, not an empty string.
  QTest::newRow("nothing usable") << O(tokenWithPayload(R"(["a"])")) << O(" ") << O("a b") << O("")
                                  << none << false;
}

void TestShellModels::usernameSearch() {
  QFETCH(std::optional<QString>, token);
  QFETCH(std::optional<QString>, stored);
  QFETCH(std::optional<QString>, userName);
  QFETCH(std::optional<QString>, userId);
  QFETCH(std::optional<QString>, found);
  QFETCH(bool, fromToken);
  const shell_profile::UsernameFound result =
      shell_profile::findUsername({token, stored, userName, userId});
  QCOMPARE(result.name, found);
  QCOMPARE(result.fromToken, fromToken);
}

void TestShellModels::avatarImageUrl_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("developmentHost");
  QTest::addColumn<QString>("url");
  const QString base = QStringLiteral("http://127.0.0.1:3006");
  // An empty path must give an empty address, not the bare base address.
  QTest::newRow("empty") << ""
                         << ""
                         << "";
  QTest::newRow("leading slash") << "/uploads/a.png"
                                 << "" << base + "/uploads/a.png";
  // Joined with one slash, never "http://hostuploads/a.png".
  QTest::newRow("no leading slash") << "uploads/a.png"
                                    << "" << base + "/uploads/a.png";
  QTest::newRow("absolute") << "https://cdn.tellumo.example/x.png"
                            << ""
                            << "https://cdn.tellumo.example/x.png";
  QTest::newRow("loopback kept without a development host") << "http://localhost:3006/x.png"
                                                            << ""
                                                            << "http://localhost:3006/x.png";
  // A development host that carries a port replaces host and port, so 3006 becomes 4000; the next
  // row has no port and keeps 3006. The path "/x.png" stays as it is in both.
  QTest::newRow("loopback to the development host and port") << "http://localhost:3006/x.png"
                                                             << "127.0.0.2:4000"
                                                             << "http://127.0.0.2:4000/x.png";
  QTest::newRow("loopback to the development host, port kept") << "http://localhost:3006/x.png"
                                                               << "127.0.0.2"
                                                               << "http://127.0.0.2:3006/x.png";
}

void TestShellModels::avatarImageUrl() {
  QFETCH(QString, path);
  QFETCH(QString, developmentHost);
  QFETCH(QString, url);
  QCOMPARE(shell_profile::imageUrl(path, developmentHost, QStringLiteral("http://127.0.0.1:3006")),
           url);
  // The same row runs again with a base that ends in a slash; the joined address must be the same,
  // with no double slash before "uploads".
  QCOMPARE(shell_profile::imageUrl(path, developmentHost, QStringLiteral("http://127.0.0.1:3006/")),
           url);
}

void TestShellModels::avatarAndTexts() {
  using Kind = shell_profile::Avatar::Kind;
  // A 1 x 1 PNG.
  const QString png = QStringLiteral(
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+"
      "M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
  // No profile, an empty picture and SVG markup given as text all fall back to the initial.
  QCOMPARE(shell_profile::avatarOf(Json()).kind, Kind::Initial);
  QCOMPARE(shell_profile::avatarOf(Json{{"profilePic", ""}}).kind, Kind::Initial);
  QCOMPARE(shell_profile::avatarOf(Json{{"profilePic", "<svg viewBox='0 0 1 1'/>"}}).kind,
           Kind::Initial);
  const auto data =
      shell_profile::avatarOf(Json{{"profilePic", ("data:image/png;base64," + png).toStdString()}});
  QCOMPARE(data.kind, Kind::Bytes);
  // The bytes must be the decoded image, which starts with the PNG signature, and not the base64
  // text. The hex escape ends at "P" because that is no hex digit.
  QVERIFY(data.bytes.startsWith("\x89PNG"));
  // "!" is outside the base64 alphabet, so the whole picture is refused instead of being decoded
  // in part.
  QCOMPARE(shell_profile::avatarOf(Json{{"profilePic", "data:image/png;base64,iVBOR!w0=="}}).kind,
           Kind::Initial);
  // The path comes back just as given; joining it to a host is the work of imageUrl.
  const auto path = shell_profile::avatarOf(Json{{"profilePic", "/uploads/p.png"}});
  QCOMPARE(path.kind, Kind::Network);
  QCOMPARE(path.path, QStringLiteral("/uploads/p.png"));

  // A numeric userName is turned into text and wins over the name passed beside it. The next two
  // checks drop to that name and then to the fallback label.
  QCOMPARE(shell_profile::handleLine(Json{{"userName", 12345}}, QStringLiteral("x"), "Business"),
           QStringLiteral("@12345"));
  QCOMPARE(shell_profile::handleLine(Json(), QStringLiteral("demo.seller"), "Business"),
           QStringLiteral("@demo.seller"));
  QCOMPARE(shell_profile::handleLine(Json(), std::nullopt, "Business"),
           QStringLiteral("@Business"));
  QCOMPARE(shell_profile::businessLine(Json{{"businessName", ""}}, "Business"),
           QStringLiteral("Business"));
  QCOMPARE(shell_profile::businessLine(Json{{"businessName", "Orchard"}}, "Business"),
           QStringLiteral("Orchard"));
  QCOMPARE(shell_profile::initialOf(QStringLiteral("mara")), QStringLiteral("M"));
  QCOMPARE(shell_profile::initialOf(std::nullopt), QStringLiteral("B"));
}

TELLUMO_TEST_APPLESS_MAIN(TestShellModels)
#include "test_shell_models.moc"
