// The driver's Account tab over the stand-in: what it loads and how it falls back, the reviews
// and their time-out, refusals of another driver's data, the waiting terms, clearing the saved
// navigation, sign-out, the sheet frame and the location permission.
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "movexa_test_support.h"
#include "shared/navigation/navigator.h"
#include "shared/services/api_client.h"
#include "shared/widgets/driver_ui.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_switch.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_text_line.h"

using namespace tellumo;
using namespace tellumo::test;
namespace ds = tellumo::devserver;

namespace {

QString accountPageLabel(const QWidget* page, const char* name) {
  const auto* label = page->findChild<QLabel*>(QString::fromLatin1(name));
  return label ? label->text() : QStringLiteral("<none>");
}

// Closes the open sheet from inside, as its own buttons would, handing over `value`. The QVERIFYs
// here leave just this helper, not the calling test, so after a failure the caller goes on to its
// waitForTask with the sheet still open.
void accountPageCloseTopSheet(Json value) {
  auto* content = topSheet<QWidget>();
  QVERIFY(content);
  auto* scope = app::QuillonBottomSheetScope::of(content);
  // The scope may sit around the sheet's content or within it, so the search goes below the
  // content when of() finds nothing.
  if (!scope) scope = content->findChild<app::QuillonBottomSheetScope*>();
  QVERIFY(scope);
  scope->closeSheet(std::move(value));
}

// Counts are kept by route pattern, so `route` is written with its placeholder, as in
// "/api/movexa/profile/:username", the same spelling setFault takes. A concrete path such as
// ".../profile/demo.driver" is not what the callers pass.
int accountPageRequests(DevServerFixture& server, const std::string& route) {
  return server.server().requestCount(route);
}

}  // namespace

// Each case runs against a fresh DriverEnvironment, opens a page and waits for its loads through
// the event loop. A fault or preference that the opening load has to meet is set before
// openAccount(); one meant for a later call is set after the page has settled. Methods that open a
// sheet return a task that is held while the test works the sheet, and waitForTask comes after the
// click or close that ends it. Labels are read after rebuildNow(), because the checks look at
// built widgets and not at the loaded data.
class TestMovexaAccountPage final : public QObject {
  Q_OBJECT

  std::unique_ptr<DriverEnvironment> _env;

  // Returns with the loads still running, so a caller can look at the first-load state or has to
  // wait by itself. The width of 1000 matters to the barrier test, which clicks at a fixed point
  // beside the panel.
  std::unique_ptr<app::MovexaAccountPage> openAccount() {
    auto page = std::make_unique<app::MovexaAccountPage>();
    page->resize(1000, 900);
    page->show();
    return page;
  }

  // The account map starts with a pendingPayout of 0.0 and the earnings merge replaces it, so a
  // value other than 0.0 tells that both the profile and the earnings are in. This holds for the
  // seeded driver with 412.75; a case whose profile fails gets no merge and has to wait on
  // isLoading() instead. The map is tested for presence before it is dereferenced. Groups are not
  // covered: cases about them wait on groups().
  static bool settled(const app::MovexaAccountPage& page) {
    return !page.isLoading() && !page.isLoadingReviews() && page.accountMap() &&
           (*page.accountMap())["pendingPayout"] != Json(0.0);
  }

 private slots:
  // Runs before every case and every data row. The entrance, the time limit and the two notifiers
  // are static or shared state that outlives a page, so they are set anew here; otherwise a sheet
  // left open by a failed case would show up in the next one.
  void init() {
    _env = std::make_unique<DriverEnvironment>();
    _env->signIn();
    app::MovexaAccountPage::setEntranceDurationForTesting(0);
    // 300 ms is well below the delays of the slow cases (1500 ms for reviews, 1000 ms for groups),
    // so there the limit ends the load and not the reply.
    app::MovexaAccountPage::setLoadTimeoutForTesting(300);
    app::bottomSheetOpenNotifier().setValue(false);
    app::hideDockNotifier().setValue(false);
  }
  // QtTest calls this after a failed case too, so the shortened or lengthened limit never leaks
  // into the next one.
  void cleanup() {
    app::MovexaAccountPage::setLoadTimeoutForTesting(0);
    _env.reset();
  }

  void loadsTheProfileEarningsAndReviews() {
    auto page = openAccount();
    // Has to come before the first wait: once the event loop runs, the replies arrive and the
    // first-load view gives way to the sections.
    QVERIFY(page->findChild<QWidget*>("account_first_load")->isVisible());
    QTRY_VERIFY(settled(*page));
    page->rebuildNow();
    const Json& map = *page->accountMap();
    QCOMPARE(map["userId"], Json("demo.driver"));
    QCOMPARE(map["address"]["street"], Json("Prinsengracht 263"));
    QCOMPARE(map["verification"]["status"], Json("Approved"));
    // The amount that settled() waits for. It comes from the earnings reply, merged over the 0.0
    // the profile's map begins with.
    QCOMPARE(map["pendingPayout"], Json(412.75));
    QCOMPARE(map["totalDeliveries"], Json(868));
    QCOMPARE(app::PreferenceStore::instance().getString("movexa_username").value_or(""),
             QString("demo.driver"));
    QCOMPARE(accountPageLabel(page.get(), "account_name"), QString("Jonas Berger"));
    QCOMPARE(accountPageLabel(page.get(), "account_username"), QString("@demo.driver"));
    QCOMPARE(accountPageLabel(page.get(), "account_zip"), QString("1016 GV"));
    QCOMPARE(page->reviews().size(), 3u);
    QCOMPARE(page->averageRating(), 4.5);
    QCOMPARE(accountPageLabel(page.get(), "reviews_average"), QString("4.5"));
    // The average's stars round to the nearest whole: 4.5 fills five, where 4.4 would fill four.
    QCOMPARE(page->findChild<QWidget*>("reviews_average_stars")->property("filled").toInt(), 5);
    auto* row = page->findChild<app::QuillonListTile*>("reviews_row");
    QVERIFY(row && row->subtitleLine());
    QCOMPARE(row->subtitleLine()->text(), QString("3 reviews"));
  }

  // The third row leaves the status at 0 and cuts the body instead, so the fallback has to cover a
  // reply that cannot be parsed as well as an error status.
  void aFailedProfileShowsTheFallback_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("truncate");
    QTest::addRow("500") << 500 << false;
    QTest::addRow("404") << 404 << false;
    QTest::addRow("truncated") << 0 << true;
  }
  // The user id "temp-user" marks the fallback record. The name still comes out as Jonas Berger
  // because it is taken from the saved user data, not from the reply. Waiting is on isLoading(),
  // as settled() looks for merged earnings, which the last check shows are not even asked for.
  void aFailedProfileShowsTheFallback() {
    QFETCH(int, status);
    QFETCH(bool, truncate);
    _env->server.server().setFault("/api/movexa/profile/:username",
                                   ds::Fault{.status = status, .truncateBody = truncate});
    auto page = openAccount();
    QTRY_VERIFY(!page->isLoading());
    page->rebuildNow();
    QCOMPARE((*page->accountMap())["userId"], Json("temp-user"));
    QCOMPARE(accountPageLabel(page.get(), "account_name"), QString("Jonas Berger"));
    // An absent address part reads "N/A", while an absent phone number stays blank; the two are
    // treated differently on purpose of the labels' own rules, so both are pinned.
    QCOMPARE(accountPageLabel(page.get(), "account_street"), QString("N/A"));
    QCOMPARE(accountPageLabel(page.get(), "account_phone"), QString(""));
    // No earnings merge after a fallback.
    QCOMPARE(accountPageRequests(_env->server, "/api/movexa/driver/:driver/earnings"), 0);
  }

  // The names have to go from every source in turn: the preferences, then the token, and then
  // loadUserData() reads the user again so that AppSettings does not keep the names it already
  // holds. The reload must come last, or it would find what is still to be removed.
  void withoutAnyNameTheFallbackIsDriver() {
    app::PreferenceStore& p = app::PreferenceStore::instance();
    for (const char* key : {"username", "user_name", "user_email"}) p.remove(key);
    // Without a token no user name can be restored from it either.
    _env->plugins.secureStorage().clear();
    (void)waitForTask(app::AppSettings::instance().loadUserData());
    auto page = openAccount();
    QTRY_VERIFY(!page->isLoading());
    page->rebuildNow();
    QCOMPARE(accountPageLabel(page.get(), "account_name"), QString("Driver"));
    QCOMPARE(accountPageLabel(page.get(), "account_email"), QString(""));
    QCOMPARE(accountPageLabel(page.get(), "account_country"), QString("N/A"));
    // With no name to look up there is no profile request at all; the page goes straight to the
    // fallback.
    QCOMPARE(accountPageRequests(_env->server, "/api/movexa/profile/:username"), 0);
  }

  void slowReviewsEndAsEmpty() {
    _env->server.server().setFault("/api/reviews/driver/:driver", ds::Fault{.delayMs = 1500});
    auto page = openAccount();
    // The wait of 1400 ms is shorter than the 1500 ms delay, so it can succeed solely through the
    // page's own 300 ms limit. A longer wait would also pass on the late reply.
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoadingReviews(), 1400);
    QVERIFY(page->reviews().empty());
    QCOMPARE(page->averageRating(), 0.0);
    page->rebuildNow();
    // With no reviews the summary is not built, so there is no average of 0.0 on show.
    QVERIFY(!page->findChild<QWidget*>("reviews_summary"));
  }

  void anotherDriversDataIsRefused_data() {
    QTest::addColumn<QString>("path");
    QTest::addRow("profile") << "/api/movexa/profile/someone.else";
    QTest::addRow("earnings") << "/api/movexa/driver/9999/earnings";
    QTest::addRow("reviews") << "/api/reviews/driver/9999";
    QTest::addRow("waiting") << "/api/movexa/driver/9999/waiting-settings";
  }
  // Works without a page: the requests go out through ApiClient under the session that init()
  // signed in. Each path is tried twice, once with the foreign id and once with the driver's own,
  // so a route that refuses everybody fails as well.
  void anotherDriversDataIsRefused() {
    QFETCH(QString, path);
    const std::optional<app::ApiResponse> reply = waitForTask(app::ApiClient::get(path));
    QVERIFY(reply);
    QCOMPARE(reply->status, 403);
    // The caller's own e-mail and user id are accepted.
    const QString own =
        QString(path).replace("someone.else", "driver@tellumo.example").replace("9999", "2001");
    const std::optional<app::ApiResponse> mine = waitForTask(app::ApiClient::get(own));
    QVERIFY(mine);
    QCOMPARE(mine->status, 200);
  }

  void aPageGoneMidLoadStoresNothing() {
    _env->server.server().setFault("/api/movexa/profile/:username", ds::Fault{.delayMs = 200});
    auto page = openAccount();
    // 50 ms lets the request go out while its reply, held for 200 ms, is still to come. Without
    // this pause the page could go before it had asked for anything.
    QTest::qWait(50);
    page.reset();
    // The replies come after the page is gone; ASan reports any write into it.
    QTest::qWait(400);
    // Proves that a load was under way when the page went; with a count of 0 the case would have
    // tested nothing.
    QCOMPARE(accountPageRequests(_env->server, "/api/movexa/profile/:username"), 1);
  }

  void refreshKeepsTheSectionsAndWaitsForEveryLoad() {
    auto page = openAccount();
    QTRY_VERIFY(settled(*page));
    page->rebuildNow();
    // Set after the first load has settled, so the delay falls on the refresh and gives the checks
    // below a time in which it is still running.
    _env->server.server().setFault("/api/reviews/driver/:driver", ds::Fault{.delayMs = 150});
    // The loads' own time limit is not what this case is about; a loaded machine can pass 5 s.
    app::MovexaAccountPage::setLoadTimeoutForTesting(60000);
    auto refresh = page->_refreshAllData();
    // Read before the event loop runs again: the flag has to be up as soon as the call returns,
    // not with the first reply.
    QVERIFY(page->isRefreshing());
    page->rebuildNow();
    // The content stays on show during a refresh; the first-load view is for a page that has
    // nothing yet.
    QVERIFY(page->findChild<QWidget*>("account_scroll")->isVisible());
    waitForTask(std::move(refresh));
    QVERIFY(!page->isRefreshing());
    app::MovexaAccountPage::setLoadTimeoutForTesting(0);
    // One request from opening the page and one from the refresh. The refresh task ends after the
    // delayed reviews are in, which is why the three reviews can be checked at once.
    QCOMPARE(accountPageRequests(_env->server, "/api/reviews/driver/:driver"), 2);
    QCOMPARE(page->reviews().size(), 3u);
  }

  void frameFlagsAreUndoneByABarrierTap() {
    auto page = openAccount();
    QTRY_VERIFY(settled(*page));
    // The flags are checked right after the call and before the wait for the sheet, since the
    // frame has to make room before the sheet is on view.
    auto shown = page->_showReviewsModal();
    QVERIFY(app::bottomSheetOpenNotifier().value());
    QVERIFY(page->isHeaderHidden());
    // A second hide changes nothing; the header comes back once.
    page->_hideHeader();
    QTRY_VERIFY(topSheet<QWidget>("reviews_sheet"));
    QCOMPARE(topSheet<QWidget>("reviews_sheet")->findChildren<QWidget*>("review_card").size(), 3);
    // The barrier: a press beside the panel.
    app::SideSheetRoute* route = app::SideSheetRoute::openSheets().back();
    // The point lies at the left of the 1000 wide page, clear of the panel. The click closes the
    // sheet without a value, and the task then has to run to its end and undo both flags just as a
    // normal close does.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(100, 450));
    waitForTask(std::move(shown));
    QVERIFY(!app::bottomSheetOpenNotifier().value());
    QVERIFY(!page->isHeaderHidden());
  }

  // A review with texts as long as a reply within the size limits can carry: the detail sheet
  // shows the start of each, cut with an ellipsis.
  void aHugeReviewOpensInItsDetailSheet() {
    auto page = openAccount();
    QTRY_VERIFY(settled(*page));
    // 64 Ki letters, a blank and 64 Ki more make 131073 characters. The blank gives the text one
    // place to break, far beyond where it is cut.
    const QString comment = QString(64 * 1024, QLatin1Char('a')) + QLatin1Char(' ') +
                            QString(64 * 1024, QLatin1Char('b'));
    const QString name(128 * 1024, QLatin1Char('n'));
    const Json review{
        {"rating", 4}, {"customer_name", name.toStdString()}, {"comment", comment.toStdString()}};
    auto shown = page->_showReviewDetailModal(review);
    QTRY_VERIFY(topSheet<QWidget>("review_detail_sheet"));
    QWidget* sheet = topSheet<QWidget>("review_detail_sheet");
    QLabel* text = nullptr;
    // The label is found by the first 100 letters of its text. The customer's name is all "n", so
    // its label cannot match.
    for (auto* label : sheet->findChildren<QLabel*>()) {
      if (label->text().startsWith(comment.left(100))) text = label;
    }
    QVERIFY(text);
    // 10000 characters of the comment plus the one-character ellipsis. chopped(1) takes the
    // ellipsis off again, and what remains has to be a true beginning of the comment.
    QCOMPARE(text->text().size(), 10001);
    QVERIFY(comment.startsWith(text->text().chopped(1)));
    QVERIFY(text->text().endsWith(QChar(0x2026)));
    auto* customer = sheet->findChild<QLabel*>("review_detail_customer");
    QVERIFY(customer);
    // An upper bound of 2000 characters and the ellipsis, not an exact length as for the comment.
    QVERIFY(customer->text().size() <= 2001);
    QVERIFY(name.startsWith(customer->text().chopped(1)));
    accountPageCloseTopSheet(nullptr);
    waitForTask(std::move(shown));
  }

  void clearNavigationData_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("banner");
    QTest::addRow("cleared") << 0 << true << "Navigation data cleared successfully";
    QTest::addRow("server error") << 500 << true << "Error Clearing Nav Data";
    QTest::addRow("cancelled") << 0 << false << "";
  }
  // The saved navigation goes from the preferences as soon as the driver confirms, even when the
  // server answers 500: that row shows the error banner but still expects the keys to be gone.
  // Cancelling keeps the keys, shows no banner and sends nothing.
  void clearNavigationData() {
    QFETCH(int, status);
    QFETCH(bool, confirm);
    QFETCH(QString, banner);
    app::PreferenceStore& p = app::PreferenceStore::instance();
    for (const char* key :
         {"multi_order_session_id", "navigation_state", "quick_navigation_state"}) {
      p.setString(key, "x");
    }
    // A status of 0 in the table means no fault, so the server answers as usual.
    if (status) {
      _env->server.server().setFault("/api/navigation/clear-all/:driver",
                                     ds::Fault{.status = status});
    }
    auto page = openAccount();
    QTRY_VERIFY(settled(*page));
    auto clearing = page->_settingsClearNavigationData();
    QTRY_VERIFY(topSheet<QWidget>("clear_navigation_sheet"));
    click(topSheet<QWidget>(confirm ? "clear_navigation_confirm" : "clear_navigation_cancel"));
    waitForTask(std::move(clearing));
    QCOMPARE(bannerText(), banner);
    QCOMPARE(p.containsKey("navigation_state"), !confirm);
    QCOMPARE(p.containsKey("quick_navigation_state"), !confirm);
    QCOMPARE(accountPageRequests(_env->server, "/api/navigation/clear-all/:driver"),
             confirm ? 1 : 0);
  }

  void waitingTermsLoadSaveAndRefusal() {
    auto page = openAccount();
    QTRY_VERIFY(settled(*page));
    waitForTask(page->_loadWaitingTimeSettings());
    QVERIFY(page->waitingSettingsLoaded());
    QCOMPARE(page->freeWaitingMinutes(), 15);
    // Edited in euros (display currency Dollar here, so 1:1), stored as the body's two members.
    waitForTask(page->applyWaitingEdit(20, std::nullopt));
    const Json stored = _env->server.server().withState(
        [](ds::DevState& state) { return state.movexaDrivers.front()["waiting_settings"]; });
    // The edit gave the minutes alone, yet both members are stored: the missing rate is filled
    // with the loaded 25.0, so a save of one term does not wipe the other.
    QCOMPARE(stored, Json::parse(R"({"waiting_free_minutes":20,"waiting_rate_per_hour":25.0})"));
    _env->server.server().setFault("/api/movexa/driver/:driver/waiting-settings",
                                   ds::Fault{.status = 500});
    // The second save meets the fault set after the first one. The new rate of 40.0 must not stay
    // on the page: it goes back to 25.0, and the 20 minutes saved before are kept.
    waitForTask(page->applyWaitingEdit(std::nullopt, 40.0));
    QCOMPARE(bannerText(), QString("Failed to save waiting time settings"));
    QCOMPARE(page->waitingRatePerHour(), 25.0);
    QCOMPARE(page->freeWaitingMinutes(), 20);
  }

  // The rate is kept in one currency and edited in another. The case does not know the exchange
  // rate: it reads the amount shown, doubles it and expects the stored 25.0 to become 50.0. Were
  // 25.0 shown as 23.00, entering 46.00 would have to give 50.0.
  void waitingEditInTheDisplayCurrency() {
    app::AppSettings::instance().setMovexaCurrency("Euro");
    auto page = openAccount();
    QTRY_VERIFY(settled(*page));
    waitForTask(page->_loadWaitingTimeSettings());
    auto editing = page->_showWaitingTimeEditDialog(true);
    QTRY_VERIFY(topSheet<QWidget>("waiting_edit_sheet"));
    auto* field = topSheet<app::QuillonTextField>("waiting_edit_field");
    QVERIFY(field);
    const double shown = field->text().toDouble();
    // A field still showing 25.0 would mean that no conversion took place, and the doubling below
    // would pass without testing it.
    QVERIFY2(shown > 0 && shown != 25.0, qPrintable(field->text()));
    // The blanks around the number check that the editor trims its input. Rounding to two decimals
    // costs a little on the way back, hence the tolerance of 0.02 instead of an exact comparison.
    field->setText(QStringLiteral("  ") + QString::number(shown * 2, 'f', 2) + QStringLiteral(" "));
    click(topSheet<QWidget>("waiting_edit_save"));
    waitForTask(std::move(editing));
    QVERIFY2(qAbs(page->waitingRatePerHour() - 50.0) < 0.02,
             qPrintable(QString::number(page->waitingRatePerHour())));
  }

  // Sign-out leaves the page for another route, so the page sits in a Navigator here and is handed
  // over by plain pointer instead of being held by the test. The test does not wait for the task
  // but for the navigator to arrive at the new page.
  void signOutEndsTheSessionWithoutARequest() {
    app::Navigator navigator;
    navigator.setTransitionDurationMs(0);
    // Stands for the app's routes with empty widgets that carry the route's name, which is how
    // currentPage() can be checked against "/login" below.
    navigator.setRouteFactory([](const app::RouteSettings& s) -> QWidget* {
      auto* w = new QWidget();
      w->setObjectName(s.name);
      return w;
    });
    auto* page = new app::MovexaAccountPage();
    navigator.setInitialPage(page, app::RouteSettings{QStringLiteral("/movexa")});
    navigator.resize(1000, 900);
    navigator.show();
    QTRY_VERIFY(settled(*page));
    // Two entries beyond the session's own. Both stores have to end up empty, so removing just the
    // sign-in keys would not do.
    app::PreferenceStore::instance().setString("stored_accounts", "[]");
    _env->plugins.secureStorage()["two_factor_code"] = "123456";
    const std::size_t before = _env->server.server().recordedRequests().size();
    QPointer<app::MovexaAccountPage> watched(page);
    auto signingOut = page->_handleSignOut();
    QTRY_VERIFY(topSheet<QWidget>("sign_out_sheet"));
    click(topSheet<QWidget>("sign_out_confirm"));
    // A depth of 1 means that the account page is no longer beneath the login page, so there is no
    // way back into the ended session.
    QTRY_COMPARE(navigator.depth(), 1);
    QTRY_COMPARE(navigator.currentPage()->objectName(), QString("/login"));
    QCOMPARE(_env->server.server().recordedRequests().size(), before);
    QVERIFY(app::PreferenceStore::instance().keys().isEmpty());
    QVERIFY(_env->plugins.secureStorage().empty());
  }

  void signOutCancelledKeepsEverything() {
    auto page = openAccount();
    QTRY_VERIFY(settled(*page));
    // The row and its sheet show the red leave mark, not a back chevron.
    const auto redInk = [](QWidget* w) {
      const QImage image = w->grab().toImage();
      int red = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          const QColor c = image.pixelColor(x, y);
          // Counts clearly red pixels; the bounds leave out greys and pale edge pixels. More than
          // 20 of them means a drawn mark and not a stray dot.
          if (c.red() > 200 && c.green() < 110 && c.blue() < 110) ++red;
        }
      }
      return red;
    };
    QWidget* row = page->findChild<QWidget*>("sign_out_row");
    QVERIFY(row);
    QVERIFY2(redInk(row) > 20, qPrintable(QString::number(redInk(row))));
    auto signingOut = page->_handleSignOut();
    QTRY_VERIFY(topSheet<QWidget>("sign_out_sheet"));
    auto* mark =
        topSheet<QWidget>("sign_out_sheet")->findChild<app::driverui::Glyph*>("sheet_title_glyph");
    QVERIFY(mark);
    QCOMPARE(mark->style().glyph, app::QuillonGlyph::LeaveSquare);
    QVERIFY2(redInk(mark) > 20, qPrintable(QString::number(redInk(mark))));
    click(topSheet<QWidget>("sign_out_cancel"));
    waitForTask(std::move(signingOut));
    QVERIFY(app::AppSettings::instance().isLoggedIn());
    QVERIFY(!_env->plugins.secureStorage().empty());
    QVERIFY(app::PreferenceStore::instance().containsKey("user_id"));
  }

  void locationPermission_data() {
    QTest::addColumn<int>("permission");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<bool>("openedSettings");
    QTest::addRow("while in use") << int(app::LocationPermission::WhileInUse) << true << false;
    QTest::addRow("denied") << int(app::LocationPermission::Denied) << false << false;
    QTest::addRow("denied forever") << int(app::LocationPermission::DeniedForever) << false << true;
  }
  // Switching on with a refusal has to be tried from both states. The switch starts on, so the
  // first refusal leaves it on; after switching it off, a second refusal has to leave it off. A
  // grant turns it on and saves it.
  void locationPermission() {
    QFETCH(int, permission);
    QFETCH(bool, granted);
    QFETCH(bool, openedSettings);
    _env->plugins.setLocationPermission(static_cast<app::LocationPermission>(permission));
    _env->queuePositions(1);
    auto page = openAccount();
    QTRY_VERIFY(!page->isLoading());
    waitForTask(page->setLocationSharing(true));
    QCOMPARE(page->locationPermissionGranted(), granted);
    QCOMPARE(page->locationSharing(), true);  // the default; a refusal leaves it
    waitForTask(page->setLocationSharing(false));
    waitForTask(page->setLocationSharing(true));
    QCOMPARE(page->locationSharing(), granted);
    QCOMPARE(app::PreferenceStore::instance().getBool("locationSharing").value_or(false), granted);
    bool opened = false;
    for (const auto& call : _env->plugins.calls()) {
      opened = opened || call.method == "openAppSettings";
    }
    // The app's settings are opened for "denied forever" alone, where asking again would bring up
    // no prompt; a plain denial must not send the driver there.
    QCOMPARE(opened, openedSettings);
  }

  void theGroupShowsWithItsHostBadge() {
    auto page = openAccount();
    // Groups load apart from the profile, so the wait is on them and not on settled().
    QTRY_COMPARE(page->groups().size(), 1u);
    page->rebuildNow();
    QCOMPARE(accountPageLabel(page.get(), "group_name"), QString("Night Riders"));
    QCOMPARE(accountPageLabel(page.get(), "group_details"), QString("4 members  •  48213907"));
    QVERIFY(page->findChild<QWidget*>("group_host_badge"));
    // One group at a time: Create opens nothing.
    click(page->findChild<QWidget*>("groups_create"));
    QCOMPARE(bannerText(), QString("You can only be in one group at a time."));
    QCOMPARE(openSheetCount(), 0);
    // While a sheet is open the action row and the card buttons are gone from view.
    app::bottomSheetOpenNotifier().setValue(true);
    page->rebuildNow();
    for (const char* name : {"groups_create", "group_chat_button"}) {
      // Buttons that the rebuild left out pass as well as hidden ones: the rule is that none is
      // visible.
      for (const QWidget* button : page->findChildren<QWidget*>(name)) {
        QVERIFY2(!button->isVisible(), name);
      }
    }
  }

  void aFailedGroupLoadShowsNoGroup_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("delayMs");
    QTest::addRow("500") << 500 << 0;
    QTest::addRow("slow") << 0 << 1000;
  }
  void aFailedGroupLoadShowsNoGroup() {
    QFETCH(int, status);
    QFETCH(int, delayMs);
    _env->server.server().setFault("/api/movexa-groups/user/:user",
                                   ds::Fault{.status = status, .delayMs = delayMs});
    auto page = openAccount();
    // The request is awaited first, so that the empty panel found next belongs to a load that was
    // really made.
    QTRY_COMPARE(accountPageRequests(_env->server, "/api/movexa-groups/user/:user"), 1);
    // Shorter than the 1000 ms delay of the slow row, so the page's own limit has to end the load.
    // There is no rebuildNow() here: the page must bring up the panel by itself.
    QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QWidget*>("groups_none"), 900);
    QVERIFY(page->groups().empty());
  }

  // The page and the server are checked apart. The driver's own list is empty afterwards, while
  // the server keeps the group with three of its four members and a new host, 2011.
  void theHostLeavesAndTheRoleMoves() {
    auto page = openAccount();
    QTRY_COMPARE(page->groups().size(), 1u);
    auto leaving = page->_showLeaveGroupConfirmation();
    QTRY_VERIFY(topSheet<QWidget>("leave_group_sheet"));
    QCOMPARE(topSheet<QLabel>("leave_group_text")->text(),
             QString("Permanently delete this group (Night Riders, 4)"));
    click(topSheet<QWidget>("leave_group_confirm"));
    waitForTask(std::move(leaving));
    QVERIFY(page->groups().empty());
    QCOMPARE(bannerText(), QString("Successfully left the group!"));
    const Json group = _env->server.server().withState(
        [](ds::DevState& state) { return state.movexaGroups.front(); });
    QCOMPARE(group["hostUserId"], Json("2011"));
    QCOMPARE(group["members"].size(), 3u);
  }

  // Goes past the question straight to the request. The wording belongs to the server, so it is
  // not pinned; it must merely be there and differ from the page's own general text. The group
  // stays listed, since the driver is still in it.
  void aRefusedLeaveShowsTheServersText() {
    auto page = openAccount();
    QTRY_COMPARE(page->groups().size(), 1u);
    _env->server.server().setFault("/api/movexa-groups/movexa/leave", ds::Fault{.status = 400});
    waitForTask(page->_leaveCurrentGroup());
    QVERIFY(!bannerText().isEmpty());
    QVERIFY(bannerText() != QString("Failed to leave group"));
    QCOMPARE(page->groups().size(), 1u);
  }

  // The saved showDock is the reverse of the notifier: false there has to become true here.
  // Opening the page alone does not carry it over; opening the settings sheet does, before any
  // switch is touched.
  void theDockSwitchReachesTheNotifierOnFirstOpening() {
    app::PreferenceStore::instance().setBool("showDock", false);
    auto page = openAccount();
    QTRY_VERIFY(!page->isLoading());
    QVERIFY(!app::hideDockNotifier().value());
    auto shown = page->_showAppSettingsModal();
    QTRY_VERIFY(topSheet<QWidget>("app_settings_sheet"));
    QVERIFY(app::hideDockNotifier().value());
    QVERIFY(app::bottomSheetOpenNotifier().value());
    accountPageCloseTopSheet(nullptr);
    waitForTask(std::move(shown));
    QVERIFY(!app::bottomSheetOpenNotifier().value());
  }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included here,
// after the class it refers to.
TELLUMO_TEST_MAIN(TestMovexaAccountPage)
#include "test_movexa_account_page.moc"
