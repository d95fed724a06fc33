// The driver frame over the stand-in: the profile and its e-mail fallback, tabs kept and made
// afresh, the notifier reactions, no tab moving as the sheet flags flip, the ping only while the
// frame lives, the AI suggestion check with a scripted position through to the bid and the direct
// acceptance, and the frame going away in the middle of everything.
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/navigation_modal/navigation_modal.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "modules/movexa/pages/movexa_main_page/ai_suggestion_sheet.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "modules/movexa/pages/movexa_main_page/movexa_pager.h"
#include "modules/movexa/pages/movexa_main_page/sidebar_avatar.h"
#include "modules/movexa/pages/movexa_main_page/sidebar_model.h"
#include "movexa_test_support.h"
#include "shared/utils/clock.h"
#include "shared/widgets/network_image_view.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_swipe_action.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_line.h"

using namespace tellumo;
using namespace tellumo::test;
namespace ds = tellumo::devserver;

namespace {

Json frameOpportunity(std::int64_t orderId) {
  return Json{{"order_id", orderId},        {"pickup_lat", 52.3779},
              {"pickup_lng", 4.9006},       {"pickup_street", "Prins Hendrikkade 33"},
              {"pickup_city", "Amsterdam"}, {"delivery_lat", 52.3105},
              {"delivery_lng", 4.7683},     {"total_price", 142.5},
              {"distanceToPickup", 600.0},  {"pickupToDelivery", 11000.0}};
}

// Where each text of the shown tab stands in the frame; equal texts in their order of height.
using FrameTexts = QMap<QString, QList<QPoint>>;

FrameTexts frameTextsOf(QWidget* frame, QWidget* page) {
  FrameTexts texts;
  const auto add = [&](QWidget* w, const QString& text) {
    if (!text.isEmpty() && w->isVisibleTo(frame)) texts[text] << w->mapTo(frame, QPoint(0, 0));
  };
  for (QLabel* label : page->findChildren<QLabel*>()) add(label, label->text());
  for (auto* line : page->findChildren<app::QuillonTextLine*>()) add(line, line->text());
  for (QList<QPoint>& places : texts) {
    std::sort(places.begin(), places.end(),
              [](QPoint a, QPoint b) { return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x(); });
  }
  return texts;
}

// The texts once loads and entrances are over: the same four times in a row, as on a
// busy machine a layout can hold still for a reading while the next step waits.
FrameTexts frameSettledTexts(QWidget* frame, QWidget* page) {
  FrameTexts last = frameTextsOf(frame, page);
  int same = 0;
  for (int i = 0; i < 60 && same < 3; ++i) {
    QTest::qWait(250);
    FrameTexts now = frameTextsOf(frame, page);
    same = now == last && !now.isEmpty() ? same + 1 : 0;
    last = std::move(now);
  }
  return last;
}

std::size_t frameCount(DevServerFixture& server, std::vector<Json> ds::DevState::*member) {
  return server.server().withState([member](ds::DevState& s) { return (s.*member).size(); });
}

Json frameLast(DevServerFixture& server, std::vector<Json> ds::DevState::*member) {
  return server.server().withState([member](ds::DevState& s) { return (s.*member).back(); });
}

// A click where the driver sees `target`: whatever lies on top there in its window takes it.
void clickWhereShown(QWidget* target) {
  QVERIFY(target);
  QWidget* window = target->window();
  const QPoint at = target->mapTo(window, target->rect().center());
  QWidget* top = window->childAt(at);
  QVERIFY(top);
  QTest::mouseClick(top, Qt::LeftButton, {}, top->mapFrom(window, at));
}

}  // namespace

class TestMovexaFrame final : public QObject {
  Q_OBJECT

  std::unique_ptr<DriverEnvironment> _env;

  std::unique_ptr<app::MovexaMainPage> openFrame() {
    auto frame = std::make_unique<app::MovexaMainPage>();
    frame->resize(1400, 900);
    frame->show();
    return frame;
  }

 private slots:
  void init() {
    // A fresh stand-in, keyring and preferences; notifiers back at their first values.
    _env = std::make_unique<DriverEnvironment>();
    app::mapsBottomSwipeDirectionNotifier().setValue(0);
    app::bottomSheetOpenNotifier().setValue(false);
    app::hideDockNotifier().setValue(false);
    app::activeOrderNotifier().setValue(std::nullopt);
    app::navigationModalOpenNotifier().setValue(false);
    app::navigationRunActiveNotifier().setValue(false);
  }
  void cleanup() {
    app::Clock::reset();
    _env.reset();
  }

  void profileOfTheStoredUserName() {
    _env->signIn();
    auto frame = openFrame();
    QTRY_VERIFY(frame->userData().has_value());
    QCOMPARE((*frame->userData())["username"], Json("demo.driver"));
    QCOMPARE(frame->sidebar()->findChild<QLabel*>("user_card_title")->text(),
             QString("@demo.driver"));
  }

  void profileFallsBackToTheEmailInOtherLetterCase() {
    _env->signIn();
    app::PreferenceStore::instance().setString("email", "DRIVER@Tellumo.Example");
    _env->server.server().setFault("/api/movexa/profile/:username", ds::Fault{.status = 404});
    auto frame = openFrame();
    QTRY_VERIFY(frame->userData().has_value());
    QCOMPARE((*frame->userData())["email"], Json("driver@tellumo.example"));
    QCOMPARE(app::PreferenceStore::instance().getString("movexa_username").value_or(""),
             QString("demo.driver"));
    QCOMPARE(_env->server.server().requestCount("/api/driver/all-users"), 1);
  }

  void aForeignEntryIsNotAdopted() {
    _env->server.server().withState([](ds::DevState& state) {
      ds::User courier;
      courier.userType = "Driver";
      courier.username = "demo.courier";
      courier.email = "courier@tellumo.example";
      courier.driverId = 502;
      courier.password = ds::PasswordHash::create("CourierDemo#2025");
      (void)state.users.add(std::move(courier));
    });
    _env->signIn();
    app::PreferenceStore::instance().setString("email", "courier@tellumo.example");
    _env->server.server().setFault("/api/movexa/profile/:username", ds::Fault{.status = 404});
    auto frame = openFrame();
    QTRY_COMPARE(_env->server.server().requestCount("/api/driver/all-users"), 1);
    QTest::qWait(50);
    QVERIFY(!frame->userData());
    QCOMPARE(app::PreferenceStore::instance().getString("username").value_or(""),
             QString("demo.driver"));
    QVERIFY(!app::PreferenceStore::instance().getString("movexa_username"));
    // The card falls back to the signed-in name and its letter.
    QCOMPARE(frame->sidebar()->findChild<QLabel*>("user_card_title")->text(),
             QString("Jonas Berger"));
  }

  void avatarOfTheProfileImage_data() {
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("picture");
    QImage dot(4, 4, QImage::Format_ARGB32);
    dot.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    dot.save(&buffer, "PNG");
    const QString dataUri = "data:image/png;base64," + QString::fromLatin1(png.toBase64());
    QTest::addRow("path on the host") << "/uploads/profile-images/profile-demo-seller.png" << true;
    QTest::addRow("missing picture") << "/uploads/nobody.png" << false;
    QTest::addRow("data uri") << dataUri << true;
    QTest::addRow("damaged data uri") << dataUri.chopped(3) + "@@@" << false;
    QTest::addRow("svg text") << "<svg xmlns='http://www.w3.org/2000/svg'/>" << false;
  }

  void avatarOfTheProfileImage() {
    QFETCH(QString, reference);
    QFETCH(bool, picture);
    _env->server.server().withState([&reference](ds::DevState& state) {
      state.movexaDrivers.front()["profile"]["profile_image"] = reference.toStdString();
    });
    _env->signIn();
    auto frame = openFrame();
    QTRY_VERIFY(frame->userData().has_value());
    auto* avatar = frame->sidebar()->findChild<app::SidebarAvatar*>("sidebar_avatar");
    QVERIFY(avatar);
    QTRY_VERIFY(avatar->picture()->state() != app::NetworkImageView::State::Loading);
    QCOMPARE(avatar->showsImage(), picture);
    // The letter stands in whenever no picture shows.
    QCOMPARE(avatar->picture()->fallback()->isVisible(), !picture);
  }

  void tabsKeptAndMadeAfresh() {
    _env->signIn();
    auto frame = openFrame();
    app::MovexaPager* pager = frame->pager();
    QPointer<QWidget> home = pager->page(0);
    QVERIFY(qobject_cast<app::MovexaHomePage*>(home.data()));
    int clicks = 0;
    QObject listening;
    connect(&app::QuillonHaptics::instance(), &app::QuillonHaptics::requested, &listening,
            [&clicks](app::QuillonHaptics::Kind kind) {
              if (kind == app::QuillonHaptics::Kind::SelectionClick) ++clicks;
            });
    frame->_navigateToPage(0);
    QCOMPARE(clicks, 0);
    frame->_navigateToPage(1);
    QCOMPARE(clicks, 1);
    QPointer<QWidget> maps = pager->page(1);
    QVERIFY(maps);
    QVERIFY(!pager->dragEnabled());
    frame->_navigateToPage(2);
    QVERIFY(pager->dragEnabled());
    QTRY_VERIFY(!maps);
    QPointer<QWidget> orders = pager->page(2);
    frame->_navigateToPage(3);
    frame->_navigateToPage(1);
    QVERIFY(pager->page(1));
    QVERIFY(pager->page(1) != maps.data());
    QCOMPARE(pager->page(0), home.data());
    QCOMPARE(pager->page(2), orders.data());
    QTRY_VERIFY(!pager->page(3));
  }

  void dragMovesToTheNeighbour() {
    _env->signIn();
    auto frame = openFrame();
    app::MovexaPager* pager = frame->pager();
    pager->dragBy(-pager->width() * 0.6);
    pager->endDrag(0);
    QTRY_COMPARE(frame->currentIndex(), 1);
    // On Maps the page area stays.
    QVERIFY(!pager->dragEnabled());
  }

  // Real mouse events, seen by the pager's filter as the window would deliver them: a
  // sideways drag on a swipe row swipes the row, anywhere else it moves the page area.
  void swipeRowsKeepTheirDrags_data() {
    QTest::addColumn<bool>("onRow");
    QTest::newRow("on a swipe row") << true;
    QTest::newRow("beside it") << false;
  }
  void swipeRowsKeepTheirDrags() {
    QFETCH(bool, onRow);
    QPointer<app::QuillonSwipeAction> row;
    app::MovexaPager pager(
        2,
        [&row](int index) {
          auto* page = new QWidget();
          if (index == 0) {
            app::QuillonSwipeActionOptions options;
            app::QuillonSwipeSpec remove;
            remove.label = QStringLiteral("Delete");
            options.trailing = remove;
            row = new app::QuillonSwipeAction(new QLabel(QStringLiteral("a row")), options, page);
            row->setGeometry(0, 0, 400, 60);
          }
          return page;
        },
        {0});
    pager.resize(400, 300);
    pager.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pager));
    QVERIFY(row);
    QWidget* target = onRow ? static_cast<QWidget*>(row->tap()) : pager.page(0);
    const QPoint from = onRow ? QPoint(300, 30) : QPoint(300, 200);
    const QPointF origin = target->mapToGlobal(QPointF(0, 0));
    QTest::mousePress(target, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 8; ++step) {
      const QPointF at = QPointF(from) - QPointF(15.0 * step, 0);
      QMouseEvent move(QEvent::MouseMove, at, origin + at, Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
      QApplication::sendEvent(target, &move);
    }
    if (onRow) {
      QVERIFY2(row->offset() < -60, qPrintable(QString::number(row->offset())));
      QCOMPARE(pager.position(), 0.0);
    } else {
      QVERIFY(pager.position() > 0.2);
      QCOMPARE(row->offset(), 0.0);
    }
    QTest::mouseRelease(target, Qt::LeftButton, {}, from - QPoint(120, 0));
  }

  void notifierReactions() {
    _env->signIn();
    // The Map tab's payout check answers from the preference, so only the frame asks for the
    // profile here.
    app::PreferenceStore::instance().setBool("movexa_payout_account_verified", true);
    auto frame = openFrame();
    // Another tab: the swipe request is ignored and stays.
    app::mapsBottomSwipeDirectionNotifier().setValue(3);
    QCOMPARE(frame->currentIndex(), 0);
    QCOMPARE(app::mapsBottomSwipeDirectionNotifier().value(), 3);
    app::mapsBottomSwipeDirectionNotifier().setValue(0);
    frame->_navigateToPage(1);
    app::mapsBottomSwipeDirectionNotifier().setValue(-1);
    QCOMPARE(frame->currentIndex(), 0);
    QCOMPARE(app::mapsBottomSwipeDirectionNotifier().value(), 0);
    frame->_navigateToPage(1);
    app::mapsBottomSwipeDirectionNotifier().setValue(3);
    QCOMPARE(frame->currentIndex(), 2);
    QCOMPARE(app::mapsBottomSwipeDirectionNotifier().value(), 0);

    // An active order changing while Maps shows closes the sheet flag; none while none informs
    // nobody.
    frame->_navigateToPage(1);
    app::bottomSheetOpenNotifier().setValue(true);
    app::activeOrderNotifier().setValue(std::nullopt);
    QVERIFY(app::bottomSheetOpenNotifier().value());
    app::activeOrderNotifier().setValue(Json{{"order_id", 5}});
    QVERIFY(!app::bottomSheetOpenNotifier().value());

    // A refresh request loads the profile again.
    QTRY_COMPARE(_env->server.server().requestCount("/api/movexa/profile/:username"), 1);
    app::refreshUserDataNotifier().setValue(app::refreshUserDataNotifier().value() + 1);
    QTRY_COMPARE(_env->server.server().requestCount("/api/movexa/profile/:username"), 2);
    frame.reset();
    // The frame's listeners went with it.
    app::refreshUserDataNotifier().setValue(app::refreshUserDataNotifier().value() + 1);
    QCOMPARE(app::hideDockNotifier().listenerCount(), 0);
    QCOMPARE(app::mapsBottomSwipeDirectionNotifier().listenerCount(), 0);
  }

  // A sheet opening and closing flips the dock flags; on no tab does a text that stays on
  // screen move under the pointer, nor does the page area.
  void sheetFlagsMoveNothing_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("text");
    QTest::addRow("Home") << 0 << "";
    QTest::addRow("Maps") << 1 << "";
    QTest::addRow("Orders") << 2 << "";
    QTest::addRow("Messages") << 3 << "";
    // Below the group section, whose buttons hide while a sheet is open.
    QTest::addRow("Account") << 4 << "Carbon Footprint";
  }
  void sheetFlagsMoveNothing() {
    QFETCH(int, tab);
    QFETCH(QString, text);
    _env->signIn();
    app::PreferenceStore::instance().setBool("movexa_payout_account_verified", true);
    app::MovexaAccountPage::setEntranceDurationForTesting(0);
    auto frame = openFrame();
    frame->_navigateToPage(tab);
    app::MovexaPager* pager = frame->pager();
    QTRY_VERIFY(pager->page(tab));
    QWidget* page = pager->page(tab);
    const QRect area = pager->geometry();
    const FrameTexts before = frameSettledTexts(frame.get(), page);
    QVERIFY(before.size() >= 3);
    if (!text.isEmpty()) QVERIFY2(before.contains(text), qPrintable(before.keys().join(", ")));
    const auto compare = [&](const char* when) {
      const FrameTexts now = frameSettledTexts(frame.get(), page);
      QCOMPARE(pager->geometry(), area);
      int kept = 0;
      for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!now.contains(it.key())) continue;
        ++kept;
        QVERIFY2(now[it.key()] == it.value(), qPrintable(QStringLiteral("%1: \"%2\" from %3 to %4")
                                                             .arg(when, it.key())
                                                             .arg(it.value().front().y())
                                                             .arg(now[it.key()].front().y())));
      }
      QVERIFY(kept >= 3);
      if (!text.isEmpty()) QVERIFY(now.contains(text));
    };
    app::bottomSheetOpenNotifier().setValue(true);
    app::hideDockNotifier().setValue(true);
    compare("open");
    app::bottomSheetOpenNotifier().setValue(false);
    app::hideDockNotifier().setValue(false);
    compare("closed");
    app::MovexaAccountPage::setEntranceDurationForTesting(-1);
  }

  void pingRunsOnlyWhileTheFrameLives() {
    _env->signIn();
    _env->queuePositions();
    auto frame = openFrame();
    QTRY_VERIFY(_env->server.server().requestCount("/api/driver/location") >= 2);
    QVERIFY(app::driverLocationServiceRunning());
    frame.reset();
    QVERIFY(!app::driverLocationServiceRunning());
    // Pings already under way end within their waits; no new tick starts one.
    QTest::qWait(2500);
    const int after = _env->server.server().requestCount("/api/driver/location");
    QTest::qWait(500);
    QCOMPARE(_env->server.server().requestCount("/api/driver/location"), after);
    QVERIFY(app::AppSettings::instance().lastApp().value_or("") == "movexa");
  }

  void suggestionThroughToTheBid() {
    _env->signIn();
    _env->queuePositions();
    auto frame = openFrame();
    (void)frame->_checkAiOrderSuggestions();
    QTRY_VERIFY(topSheet<app::AiSuggestionSheet>());
    QVERIFY(frame->isAiSuggestionSheetOpen());
    QVERIFY(frame->suggestedOrderIds().contains(5231));
    // The radius setting (10 km) went as whole metres, the position as its shortest text.
    QCOMPARE(_env->server.server().requestCount("/api/movexa/last-mile-opportunities"), 1);
    QVERIFY(topSheet<QLabel>("ai_sheet_subtitle")->text().startsWith("Order #5231 · $142.50"));
    QVERIFY(topSheet<QWidget>("ai_vehicle_chip"));
    click(topSheet<app::QuillonButton>("ai_bid_button"));
    QTRY_VERIFY(topSheet<app::AiBidPad>());
    QTRY_VERIFY(!frame->isAiSuggestionSheetOpen());
    QVERIFY(!frame->isCheckingAiSuggestions());
    auto* pad = topSheet<app::AiBidPad>();
    for (int digit : {2, 5, 0, 0})
      click(pad->findChild<app::QuillonTap*>(QString("ai_key_%1").arg(digit)));
    QCOMPARE(pad->cents(), 2500);
    QCOMPARE(pad->findChild<QLabel*>("ai_bid_amount")->text(), QString("$25.00"));
    click(pad->findChild<app::QuillonButton*>("ai_submit_button"));
    QTRY_COMPARE(frameCount(_env->server, &ds::DevState::movexaBids), 1u);
    const Json bid = frameLast(_env->server, &ds::DevState::movexaBids);
    QCOMPARE(bid["bid_amount"], Json(25.0));
    QCOMPARE(bid["driver_username"], Json("demo.driver"));
    QCOMPARE(bid["vehicle_type"], Json("refrigerated"));
    QCOMPARE(bid["price_mode"], Json("total"));
    QCOMPARE(bid["message"], Json("AI suggestion"));
    QCOMPARE(bid["auction_id"], Json(903));
    QTRY_COMPARE(bannerText(), QString("Bid submitted for Order #5231  $25.00 🎯"));
  }

  void gatesAndTheBlock() {
    _env->signIn();
    _env->queuePositions();
    app::MovexaMainPage::setSuggestionBlockForTesting(1500);
    app::Clock::setNow(QDateTime(QDate(2025, 3, 1), QTime(9, 0)));
    auto frame = openFrame();
    (void)frame->_checkAiOrderSuggestions();
    QTRY_VERIFY(topSheet<app::AiSuggestionSheet>());
    // While the sheet shows a check does nothing.
    (void)frame->_checkAiOrderSuggestions();
    QCOMPARE(_env->server.server().requestCount("/api/movexa/last-mile-opportunities"), 1);
    click(topSheet<app::QuillonButton>("ai_skip_button"));
    QTRY_VERIFY(!frame->isCheckingAiSuggestions());
    app::Clock::advance(89000);
    (void)frame->_checkAiOrderSuggestions();
    QCOMPARE(_env->server.server().requestCount("/api/movexa/last-mile-opportunities"), 1);
    QVERIFY(!frame->isCheckingAiSuggestions());
    app::Clock::advance(1000);
    (void)frame->_checkAiOrderSuggestions();
    QTRY_VERIFY(topSheet<app::AiSuggestionSheet>());
    // 5231 is blocked: the next best is offered.
    QVERIFY(topSheet<QLabel>("ai_sheet_subtitle")->text().startsWith("Order #5233"));
    click(topSheet<app::QuillonButton>("ai_skip_button"));
    QTRY_VERIFY(!frame->isCheckingAiSuggestions());
    QTRY_VERIFY(!frame->suggestedOrderIds().contains(5231));
    // The navigation screen blocks a check before it counts.
    app::navigationModalOpenNotifier().setValue(true);
    app::Clock::advance(90000);
    const auto before = frame->lastAiCheck();
    (void)frame->_checkAiOrderSuggestions();
    QCOMPARE(frame->lastAiCheck(), before);
  }

  void noSuggestionOverTheResumeOfARunningRun() {
    _env->signIn();
    _env->queuePositions();
    auto frame = openFrame();
    // The stand-in holds a run of the driver: the board offers Resume.
    frame->_navigateToPage(app::kOrdersTab);
    app::QuillonButton* resume = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (resume = frame->findChild<app::QuillonButton*>("orders_resume")) && resume->isVisible(),
        10000);
    // A check on the board does not start.
    (void)frame->_checkAiOrderSuggestions();
    QVERIFY(!frame->lastAiCheck());
    QVERIFY(!frame->isCheckingAiSuggestions());
    // One started on Home whose answer comes once the driver is at Resume shows nothing.
    frame->_navigateToPage(app::kHomeTab);
    _env->server.server().setFault("/api/movexa/last-mile-opportunities",
                                   ds::Fault{.delayMs = 600});
    (void)frame->_checkAiOrderSuggestions();
    QVERIFY(frame->lastAiCheck());
    frame->_navigateToPage(app::kOrdersTab);
    QTRY_VERIFY_WITH_TIMEOUT(!frame->isCheckingAiSuggestions(), 10000);
    QCOMPARE(_env->server.server().requestCount("/api/movexa/last-mile-opportunities"), 1);
    QVERIFY(!topSheet<app::AiSuggestionSheet>());
    QVERIFY(frame->suggestedOrderIds().isEmpty());
    _env->server.server().clearFaults();
    // So the driver's first click on Resume opens the run.
    QTRY_VERIFY(resume->isVisible());
    clickWhereShown(resume);
    QVERIFY(app::navigationModalOpenNotifier().value());
    QPointer<app::NavigationModal> modal = app::NavigationModal::current();
    QVERIFY(modal);
    modal->close();
    QTRY_VERIFY(!app::navigationModalOpenNotifier().value());
    // Away from the board the run does not hold suggestions back.
    frame->_navigateToPage(app::kHomeTab);
    app::Clock::setNow(QDateTime::currentDateTime().addSecs(120));
    (void)frame->_checkAiOrderSuggestions();
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<app::AiSuggestionSheet>(), 10000);
  }

  void directAcceptanceAndFailures() {
    _env->signIn();
    auto frame = openFrame();
    // No open auction for this order: the amount goes as a direct acceptance.
    QVERIFY(waitForTask(frame->_submitAiBid(frameOpportunity(5233), std::nullopt, 12)));
    QCOMPARE(frameCount(_env->server, &ds::DevState::movexaAcceptances), 1u);
    const Json accepted = frameLast(_env->server, &ds::DevState::movexaAcceptances);
    QCOMPARE(accepted["accepted_via"], Json("ai_suggestion_background"));
    QCOMPARE(accepted["bid_amount"], Json(12.0));
    QCOMPARE(bannerText(), QString("Order #5233 accepted! $12.00 🎯"));

    // A lookup the backend could not serve posts nothing.
    _env->server.server().setFault("/api/movexa/auctions", ds::Fault{.status = 503});
    QVERIFY(waitForTask(frame->_submitAiBid(frameOpportunity(5232), std::nullopt, 5)));
    QCOMPARE(bannerText(), QString("Bid failed: Exception: HTTP 503"));
    QCOMPARE(frameCount(_env->server, &ds::DevState::movexaAcceptances), 1u);
    QCOMPARE(_env->server.server().requestCount("/api/movexa/accept-order/:order"), 1);
    _env->server.server().clearFaults();

    // A refused bid.
    _env->server.server().setFault("/api/movexa/auctions/:auction/bids", ds::Fault{.status = 500});
    QVERIFY(waitForTask(frame->_submitAiBid(frameOpportunity(5231), std::nullopt, 30)));
    QVERIFY(bannerText().endsWith("HTTP 500"));
    QCOMPARE(frameCount(_env->server, &ds::DevState::movexaBids), 0u);
    _env->server.server().clearFaults();

    // A taken order is refused by the stand-in.
    QVERIFY(waitForTask(frame->_submitAiBid(frameOpportunity(5233), std::nullopt, 12)));
    QCOMPARE(bannerText(), QString("Bid failed: Exception: HTTP 409"));
  }

  void displayCurrencyIsConvertedOnce() {
    _env->signIn();
    app::AppSettings::instance().setMovexaCurrency("Euro");
    auto frame = openFrame();
    QVERIFY(waitForTask(frame->_submitAiBid(frameOpportunity(5231), std::nullopt, 100)));
    // 100 € typed, 108.70 $ sent; the banner shows what was typed.
    QCOMPARE(frameLast(_env->server, &ds::DevState::movexaBids)["bid_amount"], Json(108.7));
    QVERIFY(bannerText().contains(QString::fromUtf8("€100.00")));
  }

  void frameGoesWithASheetOpenAndRequestsOut() {
    _env->signIn();
    _env->queuePositions();
    auto frame = openFrame();
    (void)frame->_checkAiOrderSuggestions();
    QTRY_VERIFY(topSheet<app::AiSuggestionSheet>());
    click(topSheet<QWidget>("ai_bid_field"));
    QTRY_VERIFY(topSheet<app::AiBidPad>());
    _env->server.server().setFault("/api/movexa/auctions", ds::Fault{.delayMs = 300});
    (void)frame->_submitAiBid(frameOpportunity(5231), std::nullopt, 10);
    _env->server.server().setFault("/api/movexa/profile/:username", ds::Fault{.delayMs = 300});
    app::refreshUserDataNotifier().setValue(app::refreshUserDataNotifier().value() + 1);
    frame.reset();
    for (app::SideSheetRoute* sheet : app::SideSheetRoute::openSheets()) sheet->closeWith(nullptr);
    QTest::qWait(500);
    QCOMPARE(frameCount(_env->server, &ds::DevState::movexaBids), 0u);
  }
};

TELLUMO_TEST_MAIN(TestMovexaFrame)
#include "test_movexa_frame.moc"
