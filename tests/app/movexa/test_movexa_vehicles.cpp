// The vehicle list sheet over the stand-in: its cards, the frame flags while the list and the
// wizard are up, set primary and delete with their banners and failures, and saves that run
// on after the list sheet has closed.
#include <QLabel>
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_list.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_management_modal.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "movexa_test_support.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"

using namespace tellumo;
using namespace tellumo::test;
namespace ds = tellumo::devserver;

namespace {

// The scope is looked up from the content, so the widget passed must sit inside a sheet. A failed
// QVERIFY returns from this helper alone: the test is marked failed, but its caller runs on.
void vehiclesCloseSheet(QWidget* content) {
  QVERIFY(content);
  auto* scope = app::QuillonBottomSheetScope::of(content);
  QVERIFY(scope);
  scope->closeSheet();
}

// The texts come in the order findChildren walks the widget tree. Tests read an index as a card's
// place in the list, so index 1 is the second card.
QStringList vehiclesTexts(const QWidget* sheet, const char* name) {
  QStringList texts;
  for (const QLabel* label : sheet->findChildren<QLabel*>(QString::fromLatin1(name))) {
    texts << label->text();
  }
  return texts;
}

}  // namespace

// Each case starts from a fresh environment in which driver 2001 has two vehicles: 71, the primary
// Sprinter, at index 0, and 72, the Transit, at index 1. Cases act through the sheet or call the
// list's functions directly, then compare three places that can drift apart: the server's state,
// the list and the page's account map.
class TestMovexaVehicles final : public QObject {
  Q_OBJECT

  std::unique_ptr<DriverEnvironment> _env;
  // What the test's wizard was opened with; the real wizard takes its place later.
  std::optional<app::VehicleWizardArgs> _wizard;

  // Gives back a page that has finished loading and has an account map, which the cases
  // dereference without a check of their own. The wait sits in a lambda because QTRY_VERIFY leaves
  // by a bare return, which would not compile in a function with a result. After a timeout the
  // page is still returned, with the test marked failed.
  std::unique_ptr<app::MovexaAccountPage> openAccount() {
    auto page = std::make_unique<app::MovexaAccountPage>();
    page->resize(1000, 900);
    page->show();
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading() && page->accountMap(), 20000); }();
    return page;
  }

  // The task from the call is dropped, so the sheet is found by polling. The condition assigns
  // sheet afresh on each try and also waits for the first load to end. Without a sheet the result
  // is null, hence the QVERIFY after each call.
  app::VehicleManagementModal* openList(app::MovexaAccountPage& page) {
    (void)app::showVehicleManagementModal(&page);
    app::VehicleManagementModal* sheet = nullptr;
    [&] {
      QTRY_VERIFY_WITH_TIMEOUT(
          (sheet = topSheet<app::VehicleManagementModal>("vehicle_management_sheet")) &&
              !sheet->list()->isLoading(),
          20000);
    }();
    return sheet;
  }

  // Reads what the server holds, not what the page shows, so a case can tell a real save from a
  // mere change on screen. A missing driver or a driver without vehicles gives a null Json.
  Json storedVehicles() {
    return _env->server.server().withState([](ds::DevState& state) {
      for (const Json& driver : state.movexaDrivers) {
        if (driver.value("user_id", Json()) == Json(2001)) return driver.value("vehicles", Json());
      }
      return Json();
    });
  }

  // Puts a plain widget in the wizard's place and keeps its arguments, so that a case can call
  // onSave itself with the map it wants, or not call it at all. It has to run before Add or Edit
  // is clicked. The factory captures this, so it must not outlive the test object; cleanup takes
  // it out.
  void useTestWizard() {
    app::VehicleManagementModal::setWizardFactory([this](app::VehicleWizardArgs args) {
      _wizard = std::move(args);
      auto* wizard = new QWidget();
      wizard->setObjectName(QStringLiteral("test_wizard"));
      wizard->setMinimumSize(300, 300);
      return wizard;
    });
  }

 private slots:
  void init() {
    _env = std::make_unique<DriverEnvironment>();
    _env->signIn();
    // The durations, the sheet flag and the banner delay are static and outlast a case. With the
    // two times at 0, a case waits only for the work itself, and a flag left up by an earlier case
    // cannot hide the header here.
    app::MovexaAccountPage::setEntranceDurationForTesting(0);
    app::bottomSheetOpenNotifier().setValue(false);
    app::VehicleList::setBannerDelayForTesting(0);
    _wizard.reset();
  }
  // No wizard is left registered and the chain's flag is back at rest.
  void cleanup() {
    app::VehicleManagementModal::setWizardFactory(nullptr);
    app::VehicleManagementModal::setSubSheetOpen(false);
    // Ends the delay of 0 that init put in place.
    app::VehicleList::setBannerDelayForTesting(-1);
    // The kept arguments hold the onSave callback, so they go before the environment that a save
    // would talk to.
    _wizard.reset();
    _env.reset();
  }

  void cardsAndTheFrameFlags() {
    auto page = openAccount();
    app::VehicleManagementModal* sheet = openList(*page);
    QVERIFY(sheet);
    // The flag and the hidden header go together: both are up while the list is open and both are
    // back at rest once it has closed, as the end of this case checks.
    QVERIFY(app::bottomSheetOpenNotifier().value());
    QVERIFY(page->isHeaderHidden());
    QVERIFY(!app::VehicleManagementModal::subSheetOpen());
    QCOMPARE(sheet->findChildren<QWidget*>("vehicle_card").size(), 2);
    QCOMPARE(vehiclesTexts(sheet, "vehicle_title"),
             QStringList({"2022 Mercedes-Benz Sprinter 316 CDI", "2020 Ford Transit Custom"}));
    QCOMPARE(vehiclesTexts(sheet, "vehicle_subtitle"),
             QStringList({"⭐ Active today · Refrigerated Truck · License Plate: NL-84-TX",
                          "Dry Goods Van · License Plate: NL-27-KB"}));
    // One star for two cards: only the primary vehicle carries it.
    QCOMPARE(sheet->findChildren<QWidget*>("vehicle_star_primary").size(), 1);
    // The primary's own card shows this button inactive, since there is nothing left to set. The
    // button that does the work, vehicle_set_primary, is on the other card.
    auto* primary = sheet->findChild<app::QuillonButton*>("vehicle_primary");
    QVERIFY(primary && !primary->isActive());
    // The wizard is there: Add and Edit with it.
    QVERIFY(app::VehicleManagementModal::hasWizard());
    QVERIFY(sheet->findChild<QWidget*>("vehicle_add"));
    QCOMPARE(sheet->findChildren<QWidget*>("vehicle_edit").size(), 2);
    // Every card button has the room its whole label needs.
    for (const char* name :
         {"vehicle_primary", "vehicle_set_primary", "vehicle_edit", "vehicle_delete"}) {
      for (app::QuillonButton* button : sheet->findChildren<app::QuillonButton*>(name)) {
        // The size hint is the width the button asks for with its present label, so the check
        // follows changes of text or font without fixed numbers. A narrower button would cut its
        // label.
        const int needed = button->sizeHint().width();
        QVERIFY2(button->width() >= needed,
                 qPrintable(QString("%1: %2 of %3").arg(name).arg(button->width()).arg(needed)));
      }
    }
    vehiclesCloseSheet(sheet);
    // Polled, because the flag need not fall within the call that closes the sheet.
    QTRY_VERIFY_WITH_TIMEOUT(!app::bottomSheetOpenNotifier().value(), 20000);
    QVERIFY(!page->isHeaderHidden());
  }

  void setPrimaryReloadsAndUpdatesTheAccount() {
    auto page = openAccount();
    app::VehicleManagementModal* sheet = openList(*page);
    QVERIFY(sheet);
    // The first match is the button on card 1, as card 0 is already primary; the click therefore
    // asks for vehicle 72.
    click(sheet->findChild<QWidget*>("vehicle_set_primary"));
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Primary vehicle set ⭐"), 20000);
    // These two are compared without polling: when the banner shows, the account map and the
    // server must already name vehicle 72 as primary.
    QCOMPARE((*page->accountMap())["vehicle"]["id"], Json(72));
    QCOMPARE(storedVehicles()[1]["is_primary_vehicle"], Json(1));
    // The cards may be rebuilt after the banner, so this is polled. While the list has fewer than
    // two subtitles, value(1) gives an empty string instead of reading past the end.
    QTRY_COMPARE_WITH_TIMEOUT(vehiclesTexts(sheet, "vehicle_subtitle").value(1),
                              QString("⭐ Active today · Dry Goods Van · License Plate: NL-27-KB"),
                              20000);
  }

  void setPrimaryFailures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");  // replaces the stand-in's answer when not empty
    QTest::addColumn<QString>("banner");
    QTest::addRow("500") << 500 << ""
                         << "Error setting primary vehicle: Exception: Status 500";
    // An answer that says success is false is passed over in silence, so the banner expected here
    // is empty, unlike the one for status 500.
    QTest::addRow("success false") << 0 << R"({"success":false})"
                                   << "";
  }
  void setPrimaryFailures() {
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, banner);
    auto page = openAccount();
    app::VehicleManagementModal* sheet = openList(*page);
    QVERIFY(sheet);
    // A copy, not a reference: the account map may change in place, and the comparison at the end
    // needs the value from before the click.
    const Json accountVehicle = (*page->accountMap())["vehicle"];
    ds::Fault fault{.status = status};
    if (!body.isEmpty()) fault.replaceBody = body.toStdString();
    _env->server.server().setFault("/api/movexa/vehicle/:vehicle/set-primary", fault);
    // Opening the sheet has already asked for the list, so the count is taken now and compared
    // later. An equal count shows that a failed change causes no reload.
    const int lists = _env->server.server().requestCount("/api/movexa/vehicles/:driver");
    click(sheet->findChild<QWidget*>("vehicle_set_primary"));
    QTRY_COMPARE_WITH_TIMEOUT(
        _env->server.server().requestCount("/api/movexa/vehicle/:vehicle/set-primary"), 1, 20000);
    // An empty banner would match at once, before the answer has been dealt with. The 300 ms give
    // an unwanted banner, reload or account change time to appear.
    if (banner.isEmpty()) QTest::qWait(300);
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(), banner, 20000);
    QCOMPARE(_env->server.server().requestCount("/api/movexa/vehicles/:driver"), lists);
    QCOMPARE((*page->accountMap())["vehicle"], accountVehicle);
  }

  void deleteAfterConfirmation() {
    auto page = openAccount();
    app::VehicleManagementModal* sheet = openList(*page);
    QVERIFY(sheet);
    // Cancel deletes nothing and keeps the list open.
    click(sheet->findChildren<QWidget*>("vehicle_delete").value(0));
    // The confirmation is a sheet of its own above the list, so its buttons are looked up in the
    // top sheet and not in the list's sheet.
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<QWidget>("vehicle_delete_sheet"), 20000);
    click(topSheet<QWidget>("vehicle_delete_sheet")->findChild<QWidget*>("vehicle_delete_cancel"));
    QTRY_VERIFY_WITH_TIMEOUT(!topSheet<QWidget>("vehicle_delete_sheet"), 20000);
    QCOMPARE(storedVehicles().size(), 2u);
    QVERIFY(topSheet<QWidget>("vehicle_management_sheet"));

    // Index 0 is vehicle 71, the primary. Once it is gone, the account must move to the remaining
    // vehicle, which is why id 72 is expected below.
    click(sheet->findChildren<QWidget*>("vehicle_delete").value(0));
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<QWidget>("vehicle_delete_sheet"), 20000);
    click(topSheet<QWidget>("vehicle_delete_sheet")->findChild<QWidget*>("vehicle_delete_confirm"));
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Vehicle deleted successfully!"), 20000);
    QCOMPARE(storedVehicles().size(), 1u);
    QCOMPARE(sheet->list()->vehicles().size(), 1u);
    QCOMPARE((*page->accountMap())["vehicle"]["id"], Json(72));

    // A refused delete keeps the list; the last one empties it and leaves the account alone.
    _env->server.server().setFault("/api/movexa/vehicle/:vehicle",
                                   ds::Fault{.status = 500, .times = 1});
    (void)app::VehicleList::_deleteVehicleFromDatabase(sheet->list(), 0);
    // The delete above was called directly, past the confirmation sheet. Its error banner carries
    // the status, and the vehicle must still be in the list.
    QTRY_COMPARE_WITH_TIMEOUT(
        app::TopNotification::latestMessageForTesting(),
        QString("Error deleting vehicle: Exception: Failed to delete vehicle: 500"), 20000);
    QCOMPARE(sheet->list()->vehicles().size(), 1u);
    // The fault was set for one request and the refused delete has used it up, so the same call
    // now goes through.
    waitForTask(app::VehicleList::_deleteVehicleFromDatabase(sheet->list(), 0));
    QTRY_VERIFY_WITH_TIMEOUT(sheet->findChild<QWidget*>("vehicle_list_empty"), 20000);
    // With no vehicle left there is nothing to move the account to, so it keeps 72 although that
    // vehicle has just been deleted.
    QCOMPARE((*page->accountMap())["vehicle"]["id"], Json(72));
  }

  void saveFailures_data() {
    // A status of 0 leaves the answer's own status alone and goes with a replaced body. Those rows
    // therefore get past the status check and fail on the success field.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("banner");
    // A 201 is refused just as a 500 is: being in the 2xx range is not enough for a save.
    QTest::addRow("201") << 201 << ""
                         << "Error saving vehicle: Exception: Failed to save vehicle: 201";
    QTest::addRow("500") << 500 << ""
                         << "Error saving vehicle: Exception: Failed to save vehicle: 500";
    // Without a success field the save counts as failed, and a missing message is written into the
    // banner as null.
    QTest::addRow("no success") << 0 << R"({"message_id":1})"
                                << "Error saving vehicle: Exception: API returned error: null";
    QTest::addRow("success false")
        << 0 << R"({"success":false,"message":"Plate taken"})"
        << "Error saving vehicle: Exception: API returned error: Plate taken";
  }
  void saveFailures() {
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, banner);
    auto page = openAccount();
    // The list is made by hand over the page's account map, with no sheet and no load. It is empty
    // from the start, and a refused save must leave it so.
    auto list = std::make_shared<app::VehicleList>(page->accountMap(), nullptr, page.get());
    ds::Fault fault{.status = status};
    if (!body.isEmpty()) fault.replaceBody = body.toStdString();
    _env->server.server().setFault("/api/movexa/vehicle", fault);
    waitForTask(
        app::VehicleList::_saveVehicleToDatabase(list, Json{{"vehicleMake", "Iveco"}}, true));
    QCOMPARE(app::TopNotification::latestMessageForTesting(), banner);
    QCOMPARE(list->vehicles().size(), 0u);
  }

  void noOwnerNoSave() {
    auto page = openAccount();
    (void)app::PreferenceStore::instance().remove("movexa_username");
    (void)app::PreferenceStore::instance().remove("username");
    // With both stored names removed, the account is the last source of an owner, and the id
    // temp-user counts as none. The save then fails before a request is sent, as the count of 0 at
    // the end shows.
    auto account = std::make_shared<Json>(Json{{"userId", "temp-user"}, {"id", "temp-user"}});
    auto list = std::make_shared<app::VehicleList>(account, nullptr, page.get());
    waitForTask(app::VehicleList::_saveVehicleToDatabase(list, Json::object(), true));
    QCOMPARE(app::TopNotification::latestMessageForTesting(),
             QString("Error saving vehicle: Exception: No user ID found"));
    // Loading without an owner ends normally with an empty list.
    waitForTask(app::VehicleList::_loadVehicles(list));
    QVERIFY(list->vehicles().empty());
    QCOMPARE(_env->server.server().requestCount("/api/movexa/vehicle"), 0);
  }

  void addHandsOverAndSavesAfterTheListClosed() {
    useTestWizard();
    auto page = openAccount();
    app::VehicleManagementModal* sheet = openList(*page);
    QVERIFY(sheet);
    const Json accountVehicle = (*page->accountMap())["vehicle"];
    // Slow enough that the save certainly ends after every sheet has gone.
    _env->server.server().setFault("/api/movexa/vehicle", ds::Fault{.delayMs = 300});
    int notifierFalls = 0;
    // Counts each fall of the flag. Between the list closing and the wizard opening it must stay
    // up, or the page's header would show for a moment; a check of the final value alone would
    // miss such a dip.
    const int listener = app::bottomSheetOpenNotifier().addListener([&notifierFalls] {
      if (!app::bottomSheetOpenNotifier().value()) ++notifierFalls;
    });
    click(sheet->findChild<QWidget*>("vehicle_add"));
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<QWidget>("test_wizard"), 20000);
    // The wizard replaces the list's sheet and does not lie on top of it, so the sheet pointer is
    // not used again from here on.
    QVERIFY(!topSheet<QWidget>("vehicle_management_sheet"));
    QVERIFY(app::VehicleManagementModal::subSheetOpen());
    QVERIFY(app::bottomSheetOpenNotifier().value());
    QCOMPARE(notifierFalls, 0);
    QVERIFY(page->isHeaderHidden());
    // Add passes no existing vehicle; that is what tells it from Edit.
    QVERIFY(_wizard && !_wizard->existingVehicle);

    // The wizard closes itself, then hands its map over.
    vehiclesCloseSheet(topSheet<QWidget>("test_wizard"));
    _wizard->onSave(
        Json{{"vehicleMake", "Iveco"}, {"vehicleModel", "Daily"}, {"cargoCapacity", "1200"}});
    // The callback is dropped while the answer is still held back by 300 ms, so the save has to
    // keep what it needs by itself.
    _wizard.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!app::bottomSheetOpenNotifier().value(), 20000);
    QVERIFY(!app::VehicleManagementModal::subSheetOpen());
    QVERIFY(!page->isHeaderHidden());
    QCOMPARE(openSheetCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Vehicle added successfully!"), 20000);
    // The listener writes to notifierFalls, a local of this function, so it is removed before that
    // goes out of scope.
    app::bottomSheetOpenNotifier().removeListener(listener);
    const Json stored = storedVehicles();
    QCOMPARE(stored.size(), 3u);
    // The capacity is turned into a decimal number on its way: "1200" from the wizard is stored as
    // "1200.0".
    QCOMPARE(stored[2]["cargo_capacity"], Json("1200.0"));
    QCOMPARE(stored[2]["is_primary_vehicle"], Json(0));
    // An addition leaves the account's vehicle alone.
    QCOMPARE((*page->accountMap())["vehicle"], accountVehicle);
  }

  void editingThePrimaryKeepsIt() {
    useTestWizard();
    auto page = openAccount();
    app::VehicleManagementModal* sheet = openList(*page);
    QVERIFY(sheet);
    click(sheet->findChildren<QWidget*>("vehicle_edit").value(0));
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<QWidget>("test_wizard"), 20000);
    QVERIFY(_wizard && _wizard->existingVehicle);
    // Edit at index 0 hands over the primary, vehicle 71, so the save below is an update of that
    // vehicle and not an addition.
    QCOMPARE((*_wizard->existingVehicle)["id"], Json(71));
    vehiclesCloseSheet(topSheet<QWidget>("test_wizard"));
    // The map says nothing about being primary. The stored flag must still be 1 afterwards, so the
    // save has to carry it over from the existing vehicle.
    _wizard->onSave(Json{
        {"vehicleMake", "Mercedes-Benz"}, {"vehicleModel", "eSprinter"}, {"vehicleYear", "2024"}});
    _wizard.reset();
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Vehicle updated successfully!"), 20000);
    const Json stored = storedVehicles();
    QCOMPARE(stored[0]["vehicle_model"], Json("eSprinter"));
    QCOMPARE(stored[0]["is_primary_vehicle"], Json(1));
    // Unlike an addition, an edit of the primary also reaches the account map. It is polled
    // because it may arrive after the banner.
    QTRY_COMPARE_WITH_TIMEOUT((*page->accountMap())["vehicle"].value("vehicle_model", Json()),
                              Json("eSprinter"), 20000);
  }

  void aDismissedWizardSavesNothing() {
    useTestWizard();
    auto page = openAccount();
    app::VehicleManagementModal* sheet = openList(*page);
    QVERIFY(sheet);
    click(sheet->findChild<QWidget*>("vehicle_add"));
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<QWidget>("test_wizard"), 20000);
    // The sheet closes without a call to onSave, as when the driver dismisses the wizard.
    vehiclesCloseSheet(topSheet<QWidget>("test_wizard"));
    QTRY_VERIFY_WITH_TIMEOUT(!app::bottomSheetOpenNotifier().value(), 20000);
    QVERIFY(!page->isHeaderHidden());
    // The checks that follow are for things that must not happen, so they wait 200 ms for a late
    // save or a reopened sheet to show itself.
    QTest::qWait(200);
    QCOMPARE(openSheetCount(), 0);
    QCOMPARE(_env->server.server().requestCount("/api/movexa/vehicle"), 0);
  }
};

TELLUMO_TEST_MAIN(TestMovexaVehicles)
#include "test_movexa_vehicles.moc"
