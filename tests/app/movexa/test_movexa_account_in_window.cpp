// The driver's Account tab in the program's own window: the root view, its page stack, the
// driver frame and its tabs, with the sheets over the window as the program shows them, against
// the stand-in on loopback.
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include "support/test_main.h"

#include "auth/pages/login_page.h"
#include "modules/movexa/pages/movexa_account_page/account_sheet_parts.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "modules/movexa/pages/movexa_account_page/security/account_settings_modal.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_list.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_management_modal.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "modules/movexa/pages/movexa_messages_page/group_chat_page.h"
#include "modules/movexa/pages/movexa_messages_page/movexa_messages_page.h"
#include "movexa_test_support.h"
#include "my_app.h"
#include "shared/navigation/navigator.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_text_field.h"

using namespace tellumo;
using namespace tellumo::test;
namespace ds = tellumo::devserver;

class TestMovexaAccountInWindow final : public QObject {
  Q_OBJECT

  std::unique_ptr<DriverEnvironment> _env;
  std::unique_ptr<app::MyApp> _app;

  ds::DevServer& server() { return _env->server.server(); }

  // The page a route shows, inside whatever the stack wraps it in.
  template <typename Page>
  static Page* routePage(app::Navigator* navigator) {
    QWidget* current = navigator ? navigator->currentPage() : nullptr;
    if (!current) return nullptr;
    if (auto* page = qobject_cast<Page*>(current)) return page;
    return current->findChild<Page*>();
  }

  // The window as the program starts it with the driver's stored session.
  app::MovexaAccountPage* openAccountTab() {
    _app = std::make_unique<app::MyApp>();
    _app->resize(1400, 900);
    _app->show();
    app::MovexaMainPage* frame = nullptr;
    app::MovexaAccountPage* page = nullptr;
    [&] {
      // The stored session starts at the automatic sign-in, which leads on to the frame.
      QTRY_VERIFY_WITH_TIMEOUT(!_app->isLoading(), 20000);
      QTRY_VERIFY_WITH_TIMEOUT(frame = routePage<app::MovexaMainPage>(_app->navigator()), 20000);
      // The frame may still be settling its first tab; ask until the Account tab shows.
      QTRY_VERIFY_WITH_TIMEOUT((frame->currentIndex() == 4 || (frame->_navigateToPage(4), false)) &&
                                   (page = frame->findChild<app::MovexaAccountPage*>()) &&
                                   !page->isLoading() && page->accountMap() &&
                                   page->findChild<QWidget*>("account_row_settings"),
                               20000);
    }();
    return page;
  }

 private slots:
  // A signed-in demo driver, the bundle's logos, no entrances.
  void init() {
    _env = std::make_unique<DriverEnvironment>();
    _env->signIn();
    app::MyApp::setAssetsDirectoryForTesting(qEnvironmentVariable("TELLUMO_BUILD_DIR") +
                                             "/data/assets");
    app::MovexaAccountPage::setEntranceDurationForTesting(0);
    app::accountsheet::setEntranceScaleForTesting(0);
    app::bottomSheetOpenNotifier().setValue(false);
  }
  void cleanup() {
    for (app::SideSheetRoute* sheet : app::SideSheetRoute::openSheets()) delete sheet;
    _app.reset();
    app::MyApp::setAssetsDirectoryForTesting({});
    app::accountsheet::setEntranceScaleForTesting(1);
    _env.reset();
  }

  // The vehicle cards in the window's own fonts: every button has the room its label needs.
  void vehicleCardButtonsKeepTheirLabels() {
    app::MovexaAccountPage* page = openAccountTab();
    QVERIFY(page);
    click(page->findChild<QWidget*>("account_row_vehicles"));
    app::VehicleManagementModal* sheet = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (sheet = topSheet<app::VehicleManagementModal>("vehicle_management_sheet")) &&
            !sheet->list()->isLoading() && sheet->findChild<QWidget*>("vehicle_set_primary"),
        20000);
    QTest::qWait(50);
    for (const char* name :
         {"vehicle_primary", "vehicle_set_primary", "vehicle_edit", "vehicle_delete"}) {
      for (app::QuillonButton* button : sheet->findChildren<app::QuillonButton*>(name)) {
        const QFontMetrics metrics(button->labelFont());
        const int label = metrics.horizontalAdvance(button->options().label);
        QVERIFY2(button->width() >= label + 20,
                 qPrintable(QString("%1: %2 for %3").arg(name).arg(button->width()).arg(label)));
      }
    }
  }

  // A group founded on the Account tab opens its chat once the driver turns to Messages, also
  // when the group list arrives after the tab's pause; the hand-over is gone after it.
  void aNewGroupOpensItsChatOnMessages() {
    server().withState([](ds::DevState& state) {
      Json& group = state.movexaGroups.front();
      Json members = Json::array();
      for (const Json& m : group["members"]) {
        if (m["userId"] != Json("demo.driver")) members.push_back(m);
      }
      members[0]["isHost"] = true;
      group["members"] = members;
      group["hostUserId"] = "2011";
    });
    app::MovexaAccountPage* page = openAccountTab();
    QVERIFY(page);
    auto* frame = routePage<app::MovexaMainPage>(_app->navigator());
    QVERIFY(frame);
    // Messages seen once before, as a driver looks round the tabs.
    frame->_navigateToPage(3);
    QTRY_VERIFY_WITH_TIMEOUT(frame->findChild<app::MovexaMessagesPage*>(), 20000);
    QTest::qWait(300);
    frame->_navigateToPage(4);
    QTRY_VERIFY_WITH_TIMEOUT((page = frame->findChild<app::MovexaAccountPage*>()) &&
                                 !page->isLoading() && page->accountMap() &&
                                 page->findChild<QWidget*>("groups_create"),
                             20000);
    click(page->findChild<QWidget*>("groups_create"));
    QWidget* sheet = waitForTopSheet("create_group_sheet");
    auto* name = sheet->findChild<app::QuillonTextField*>("group_name_field");
    QVERIFY(name);
    name->lineEdit()->setFocus();
    QTest::keyClicks(name->lineEdit(), "Dairy Dawn");
    auto* create = sheet->findChild<app::QuillonButton*>("create_group_button");
    QTRY_VERIFY_WITH_TIMEOUT(create->options().onPressed, 20000);
    click(create);
    QTRY_VERIFY_WITH_TIMEOUT(!topSheet<QWidget>("create_group_sheet"), 20000);
    const QString created = QString::fromStdString(server().withState([](ds::DevState& state) {
      return state.movexaGroups.back()["groupId"].get<std::string>();
    }));
    QTRY_COMPARE_WITH_TIMEOUT(page->groups().size(), std::size_t(1), 20000);

    // A backend slower than the tab's pause before it opens the group: the list comes later.
    server().setFault("/api/movexa-groups/user/:user", ds::Fault{.delayMs = 2500});
    frame->_navigateToPage(3);
    app::Navigator* navigator = _app->navigator();
    app::GroupChatPage* chat = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(chat = routePage<app::GroupChatPage>(navigator), 20000);
    QCOMPARE(chat->groupId(), created);
    QTRY_VERIFY(chat->isVisible());
    QCOMPARE(chat->displayName(), QString("Dairy Dawn"));
    QVERIFY(!app::PreferenceStore::instance().containsKey("new_group_to_open"));
  }

  // A confirmed deletion leaves the deleted account's screens for the sign-in, which is then
  // the only page of the window.
  void aConfirmedDeletionOpensTheSignIn() {
    app::MovexaAccountPage* page = openAccountTab();
    QVERIFY(page);
    click(page->findChild<QWidget*>("account_row_settings"));
    app::AccountSettingsModal* sheet = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (sheet = topSheet<app::AccountSettingsModal>("account_settings_sheet")) &&
            sheet->loadsPending() == 0,
        20000);
    clickChild(sheet, "settings_delete_account");
    QWidget* confirm = waitForTopSheet("delete_account_sheet");
    auto* field = confirm->findChild<app::QuillonTextField*>("delete_password");
    QVERIFY(field);
    field->lineEdit()->setFocus();
    QTest::keyClicks(field->lineEdit(), "DriverDemo#2025");
    click(confirm->findChild<QWidget*>("delete_confirm"));
    app::Navigator* navigator = _app->navigator();
    QTRY_VERIFY_WITH_TIMEOUT(routePage<app::LoginPage>(navigator), 20000);
    QCOMPARE(navigator->depth(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(openSheetCount(), 0, 20000);
    QTRY_VERIFY(!_app->findChild<app::MovexaAccountPage*>());
    QVERIFY(routePage<app::LoginPage>(navigator)->isVisible());
    QVERIFY(!app::AppSettings::instance().isLoggedIn());
    QVERIFY(!_env->plugins.secureStorage().count("auth_token"));
  }
};

TELLUMO_TEST_MAIN(TestMovexaAccountInWindow)
#include "test_movexa_account_in_window.moc"
