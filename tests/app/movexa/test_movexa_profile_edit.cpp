// The profile edit sheet over the stand-in on loopback: opened from the Account tab with the demo
// driver's record, driven through its steps, its prefix, country and date sheets, the identity and
// licence photos picked through the file dialog and uploaded for real, and Save with the page's
// update and its failures.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>
#include "support/test_main.h"

#include "config/app_config.h"
#include "modules/movexa/pages/movexa_account_page/account_sheet_parts.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "modules/movexa/pages/movexa_account_page/profile/profile_edit_modal.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "movexa_test_support.h"
#include "shared/services/app_settings.h"
#include "shared/utils/clock.h"
#include "shared/widgets/network_image_view.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_wheel_date_picker.h"

using namespace tellumo;
using namespace tellumo::test;
namespace ds = tellumo::devserver;
namespace pe = tellumo::app::profile_edit;

namespace {

QString editLabel(const QWidget* root, const char* name) {
  const auto* label = root ? root->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
  return label ? label->text() : QStringLiteral("<none>");
}

// Types into a named field through key events, as a driver would. The old text is selected and
// removed with Backspace first, so an empty `text` leaves the field empty. QVERIFY returns from
// this helper alone: after a failure here the calling test still runs on.
void editRetype(QWidget* root, const char* name, const QString& text) {
  QVERIFY(root);
  auto* field = root->findChild<app::QuillonTextField*>(QString::fromLatin1(name));
  QVERIFY2(field, name);
  QLineEdit* line = field->lineEdit();
  line->setFocus();
  line->selectAll();
  QTest::keyClick(line, Qt::Key_Backspace);
  if (!text.isEmpty()) QTest::keyClicks(line, text);
}

}  // namespace

// Runs the profile edit sheet against a local server that can count requests, inject faults and
// show its stored record. Most tests take the same path: init() signs the demo driver in,
// openSheet() builds the Account page and clicks its edit row, toStep() clicks forward, and the
// test then compares the sheet's fields, the page's account map, the latest banner and the
// server's state. Two tests put a sheet on a bare host widget instead, to give it a record without
// a birth date. Document slots are filled through pickInto(), which queues the file before the
// dialog asks for it.
class TestMovexaProfileEdit final : public QObject {
  Q_OBJECT

  std::unique_ptr<DriverEnvironment> _env;
  // Built by openSheet() or by the test itself, and dropped in cleanup() before `_env`, whose
  // server it talks to.
  std::unique_ptr<app::MovexaAccountPage> _page;
  // Lives as long as the test object, so the picture written once in initTestCase() is there for
  // each test; the folder goes with the object.
  QTemporaryDir _pictures;
  QString _jpeg;

  // Valid between init() and cleanup(), while `_env` is set.
  ds::DevServer& server() { return _env->server.server(); }

  // Builds a fresh page, waits for its record and edit row, and clicks the row. The waits sit in
  // lambdas because the QTRY macros expand to a plain `return;`, which does not compile in a
  // function that returns a pointer. A timeout therefore leaves just the lambda, and callers must
  // check the result with QVERIFY(sheet).
  app::ProfileEditModal* openSheet() {
    _page = std::make_unique<app::MovexaAccountPage>();
    _page->resize(1100, 950);
    _page->show();
    [&] {
      QTRY_VERIFY_WITH_TIMEOUT(!_page->isLoading() && _page->accountMap() &&
                                   _page->findChild<QWidget*>("account_row_edit"),
                               20000);
    }();
    click(_page->findChild<QWidget*>("account_row_edit"));
    app::ProfileEditModal* sheet = nullptr;
    [&] {
      // The assignment is evaluated again on each attempt, so `sheet` ends up with the pointer
      // from the attempt that succeeded, or null after a timeout.
      QTRY_VERIFY_WITH_TIMEOUT(sheet = topSheet<app::ProfileEditModal>("profile_edit_sheet"),
                               20000);
    }();
    return sheet;
  }

  // Moves forward only: from step 1 to 3 it clicks twice, and on a sheet already past `step` the
  // comparison fails. The loop has no wait in it and relies on the click changing the step at
  // once.
  void toStep(app::ProfileEditModal* sheet, int step) {
    while (sheet->currentStep() < step) click(sheet->findChild<QWidget*>("profile_next"));
    QCOMPARE(sheet->currentStep(), step);
  }

  // The press goes to the slot's tap area, as a pointer over the tile sends it there.
  void tapSlot(app::ProfileEditModal* sheet, pe::DocumentSlot slot) {
    // The tile's name is built from the slot's document type; for `idFront` that is
    // "document_slot_front_id".
    QWidget* tile = sheet->findChild<QWidget*>(QStringLiteral("document_slot_") +
                                               QLatin1String(pe::documentType(slot)));
    QVERIFY(tile);
    click(tile->findChild<app::QuillonTap*>());
  }

  // Picks `path` from the gallery for one slot and waits for its upload to end.
  void pickInto(app::ProfileEditModal* sheet, pe::DocumentSlot slot, const QString& path) {
    // Queued before the gallery is chosen, because the file dialog takes its answer from this
    // queue.
    _env->plugins.queueOpenFile(path);
    // Counting from the current value lets one test pick several files. The wait below looks at
    // the request count and not at the sheet, so callers still wait for the banner or field that
    // the reply sets.
    const int before = server().requestCount("/api/documents/upload-document");
    tapSlot(sheet, slot);
    click(waitForTopSheet("document_source_sheet")->findChild<QWidget*>("source_gallery"));
    QTRY_COMPARE_WITH_TIMEOUT(server().requestCount("/api/documents/upload-document"), before + 1,
                              20000);
  }

 private slots:
  void initTestCase() {
    // The file name matters: a later test expects the picked copy to be called "id-front.jpg" too.
    _jpeg = _pictures.filePath("id-front.jpg");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(0x1E, 0x88, 0xE5));
    QVERIFY(picture.save(_jpeg, "JPEG", 90));
  }

  // A signed-in demo driver with the US date format, no entrances and no banner left over.
  void init() {
    // The environment comes first and the driver is signed in before a page exists, since the page
    // loads its record as soon as it is built. The entrance settings and the notifier are static,
    // so they are set again for each test whatever the last one left.
    _env = std::make_unique<DriverEnvironment>();
    _env->signIn();
    app::MovexaAccountPage::setEntranceDurationForTesting(0);
    app::accountsheet::setEntranceScaleForTesting(0);
    app::bottomSheetOpenNotifier().setValue(false);
  }
  // Qt Test runs this after a failed test as well. The page goes before the environment it uses,
  // and the clock is reset so that a date fixed by one test does not reach the next.
  void cleanup() {
    _page.reset();
    app::Clock::reset();
    app::accountsheet::setEntranceScaleForTesting(1);
    _env.reset();
  }

  void opensWithTheRecordAndKeepsEditsAcrossSteps() {
    app::ProfileEditModal* sheet = openSheet();
    QVERIFY(sheet);
    // The header hides while the sheet is open; the sheet flag of the frame stays down.
    QVERIFY(_page->isHeaderHidden());
    QVERIFY(!app::bottomSheetOpenNotifier().value());
    QCOMPARE(editLabel(sheet, "profile_step_title"), QString("Personal"));
    const pe::ProfileFields& f = sheet->fields();
    QCOMPARE(f.firstName, QString("Jonas"));
    // "+31 20 555 0141" keeps its own prefix; the stored Netherlands stays.
    QCOMPARE(f.prefix, QString("+31"));
    QCOMPARE(f.phone, QString("20 555 0141"));
    QCOMPARE(f.country, QString("Netherlands"));
    // Month first: 04/12/1988 is 12 April, which the server stores as 1988-04-12.
    QCOMPARE(editLabel(sheet, "profile_date_text"), QString("04/12/1988"));
    editRetype(sheet, "profile_first_name", "  Jo ");
    // Continue checks nothing.
    editRetype(sheet, "profile_email", "");
    click(sheet->findChild<QWidget*>("profile_next"));
    QCOMPARE(sheet->currentStep(), 2);
    QCOMPARE(editLabel(sheet, "profile_step_title"), QString("Address"));
    QCOMPARE(editLabel(sheet, "profile_country_name"), QString("Netherlands"));
    click(sheet->findChild<QWidget*>("profile_back"));
    QCOMPARE(sheet->currentStep(), 1);
    // The spaces survive the trip to step 2 and back, so changing steps does not trim. Saving
    // does: there " Jo " becomes "Jo".
    auto* first = sheet->findChild<app::QuillonTextField*>("profile_first_name");
    QCOMPARE(first->text(), QString("  Jo "));
    // Dismissed: nothing goes out, the map is as it was, the header comes back.
    for (app::SideSheetRoute* route : app::SideSheetRoute::openSheets()) route->closeWith(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!_page->isHeaderHidden(), 20000);
    QCOMPARE(server().requestCount("/api/driver/update-profile"), 0);
    QCOMPARE((*_page->accountMap())["firstName"], Json("Jonas"));
  }

  void prefixAndCountryCoupling() {
    app::ProfileEditModal* sheet = openSheet();
    QVERIFY(sheet);
    click(sheet->findChild<QWidget*>("profile_prefix"));
    QWidget* prefixes = waitForTopSheet("prefix_sheet");
    // Both "+1" rows are marked once +1 is chosen; the Canada row selects the United States.
    click(prefixes->findChild<QWidget*>("prefix_option_1"));
    QTRY_VERIFY_WITH_TIMEOUT(!topSheet<QWidget>("prefix_sheet"), 20000);
    QCOMPARE(sheet->fields().prefix, QString("+1"));
    QCOMPARE(sheet->fields().country, QString("United States"));
    click(sheet->findChild<QWidget*>("profile_prefix"));
    prefixes = waitForTopSheet("prefix_sheet");
    // Rows 0 and 1 share "+1" and are both marked, so the mark follows the prefix and not the row
    // that was clicked. Row 2 has another prefix and stays unmarked.
    QCOMPARE(prefixes->findChild<QWidget*>("prefix_option_0")->property("selected").toBool(), true);
    QCOMPARE(prefixes->findChild<QWidget*>("prefix_option_1")->property("selected").toBool(), true);
    QCOMPARE(prefixes->findChild<QWidget*>("prefix_option_2")->property("selected").toBool(),
             false);
    click(prefixes->findChild<QWidget*>("sheet_cancel"));
    QTRY_VERIFY_WITH_TIMEOUT(!topSheet<QWidget>("prefix_sheet"), 20000);

    toStep(sheet, 2);
    // Picks a row by its index in the country list and waits for the list to close, so the next
    // click lands on the edit sheet again.
    const auto chooseCountry = [&](int row) {
      click(sheet->findChild<QWidget*>("profile_country"));
      click(waitForTopSheet("country_sheet")
                ->findChild<QWidget*>(QStringLiteral("country_option_%1").arg(row)));
      QTRY_VERIFY_WITH_TIMEOUT(!topSheet<QWidget>("country_sheet"), 20000);
    };
    // A country normally brings its prefix along: "+1" from the first half of the test becomes
    // "+49".
    chooseCountry(14);  // Germany
    QCOMPARE(sheet->fields().prefix, QString("+49"));
    QCOMPARE(editLabel(sheet, "profile_country_flag"), pe::countryToFlag("Germany"));
    chooseCountry(1);  // Canada leaves the prefix
    QCOMPARE(sheet->fields().country, QString("Canada"));
    QCOMPARE(sheet->fields().prefix, QString("+49"));
  }

  void datesFromTheWheels() {
    // The clock is fixed before the sheet is built, because the wheels take their latest date from
    // it: with 1 June 2025 as today, no later birth date can be chosen.
    app::Clock::setNow(QDateTime(QDate(2025, 6, 1), QTime(9, 0)));
    app::ProfileEditModal* sheet = openSheet();
    QVERIFY(sheet);
    click(sheet->findChild<QWidget*>("profile_date"));
    QWidget* dates = waitForTopSheet("date_sheet");
    // The date sheet writes the day first with dots, so the same 12 April reads 12.04.1988 here
    // and 04/12/1988 on the edit sheet.
    QCOMPARE(editLabel(dates, "date_sheet_current"), QString("12.04.1988"));
    auto* wheels = dates->findChild<app::QuillonWheelDatePicker*>("date_wheels");
    QCOMPARE(wheels->date(), QDate(1988, 4, 12));
    QCOMPARE(wheels->maximumDate(), QDate(2025, 6, 1));
    wheels->setDate(QDate(1988, 3, 3));
    click(dates->findChild<QWidget*>("date_confirm"));
    QTRY_VERIFY_WITH_TIMEOUT(!topSheet<QWidget>("date_sheet"), 20000);
    // A confirmed date is shown in the dotted form, even though the stored one was shown in the US
    // form before.
    QCOMPARE(editLabel(sheet, "profile_date_text"), QString("03.03.1988"));
    QCOMPARE(sheet->fields().dateOfBirth, std::optional<QDate>(QDate(1988, 3, 3)));
    // Closed without Confirm: nothing changes.
    click(sheet->findChild<QWidget*>("profile_date"));
    dates = waitForTopSheet("date_sheet");
    // Moving the wheels changes nothing on the edit sheet by itself; the date is taken over on
    // Confirm.
    dates->findChild<app::QuillonWheelDatePicker*>("date_wheels")->setDate(QDate(1970, 1, 1));
    // Closes just the route that holds the date sheet. The edit sheet has to stay open, as its
    // fields are read below.
    for (app::SideSheetRoute* route : app::SideSheetRoute::openSheets()) {
      if (route->findChild<QWidget*>("date_sheet")) route->closeWith(nullptr);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!topSheet<QWidget>("date_sheet"), 20000);
    QCOMPARE(sheet->fields().dateText, QString("03.03.1988"));
  }

  // A record without a birth date gives the wheels a starting point counted back from today, and
  // Confirm takes it over even if the wheels were not touched.
  void wheelsStartNineThousandDaysBackWithoutADate() {
    app::Clock::setNow(QDateTime(QDate(2025, 6, 1), QTime(9, 0)));
    auto* sheet = new app::ProfileEditModal(true, Json::parse(R"({"firstName":"A"})"), {});
    // Stands in for the page as the parent window of the sheet. It is deleted at the end, after
    // the count of open sheets has dropped to zero.
    auto* host = new QWidget();
    host->resize(900, 900);
    host->show();
    (void)app::QuillonBottomSheet::show(sheet, host);
    QTRY_VERIFY(topSheet<app::ProfileEditModal>("profile_edit_sheet"));
    QCOMPARE(editLabel(sheet, "profile_date_text"), QString("Date Of Birth"));
    click(sheet->findChild<QWidget*>("profile_date"));
    QWidget* dates = waitForTopSheet("date_sheet");
    QCOMPARE(editLabel(dates, "date_sheet_current"), QString("Select Date"));
    click(dates->findChild<QWidget*>("date_confirm"));
    QTRY_VERIFY_WITH_TIMEOUT(!topSheet<QWidget>("date_sheet"), 20000);
    // 9125 is 25 times 365. The six leap days in between are not counted, so 1 June 2025 leads to
    // 7 June 2000 and not to 1 June.
    QCOMPARE(sheet->fields().dateOfBirth, std::optional<QDate>(QDate(2025, 6, 1).addDays(-9125)));
    for (app::SideSheetRoute* route : app::SideSheetRoute::openSheets()) route->closeWith(nullptr);
    QTRY_COMPARE(openSheetCount(), 0);
    delete host;
  }

  void saveAsksForWhatIsMissing() {
    app::ProfileEditModal* sheet = openSheet();
    QVERIFY(sheet);
    // A single space counts as missing, so the check works on trimmed text.
    editRetype(sheet, "profile_last_name", " ");
    toStep(sheet, 3);
    // On step 3 the same button saves. Both names and the phone belong to step 1, so a missing one
    // brings the sheet back there.
    click(sheet->findChild<QWidget*>("profile_next"));
    // Back on the first step, the reason under the field.
    QCOMPARE(sheet->currentStep(), 1);
    auto* last = sheet->findChild<app::QuillonTextField*>("profile_last_name");
    QCOMPARE(last->errorText().value_or("-"), QString("Last Name is required"));
    // The mark goes on the field that failed and leaves its neighbours alone.
    QCOMPARE(sheet->findChild<app::QuillonTextField*>("profile_first_name")->errorText(),
             std::nullopt);
    // With the last name filled in again, the check gets as far as the phone number.
    editRetype(sheet, "profile_phone", "");
    editRetype(sheet, "profile_last_name", "Berg");
    toStep(sheet, 3);
    click(sheet->findChild<QWidget*>("profile_next"));
    QCOMPARE(sheet->currentStep(), 1);
    QCOMPARE(sheet->findChild<app::QuillonTextField*>("profile_phone")->errorText().value_or("-"),
             QString("Phone number is required"));
    QCOMPARE(server().requestCount("/api/driver/update-profile"), 0);
    QVERIFY(topSheet<app::ProfileEditModal>("profile_edit_sheet"));
  }

  // The texts are all filled in here, so the check reaches the birth date. That one is reported by
  // a banner and leaves the sheet on step 3, unlike a missing text, which jumps back to step 1.
  void saveWithoutADateShowsTheBanner() {
    auto* host = new QWidget();
    host->resize(900, 900);
    host->show();
    // Counted by the save callback through a reference, so it has to outlive the sheet, which is
    // closed before the test ends.
    int saves = 0;
    auto* sheet = new app::ProfileEditModal(
        false, Json::parse(R"({"firstName":"A","lastName":"B","email":"e","phone":"+1555"})"),
        [&saves](Json) { ++saves; });
    (void)app::QuillonBottomSheet::show(sheet, host);
    QTRY_VERIFY(topSheet<app::ProfileEditModal>("profile_edit_sheet"));
    toStep(sheet, 3);
    click(sheet->findChild<QWidget*>("profile_next"));
    QCOMPARE(app::TopNotification::latestMessageForTesting(), QString("Date Of Birth Is Required"));
    QCOMPARE(sheet->currentStep(), 3);
    QCOMPARE(saves, 0);
    for (app::SideSheetRoute* route : app::SideSheetRoute::openSheets()) route->closeWith(nullptr);
    QTRY_COMPARE(openSheetCount(), 0);
    delete host;
  }

  // Follows one edit the whole way: into the account map at the click, to the server with the
  // photo's address, back into the map with the reply, and into the next opening of the sheet.
  void saveShowsAtOnceThenStoresWithPhotos() {
    app::ProfileEditModal* sheet = openSheet();
    QVERIFY(sheet);
    editRetype(sheet, "profile_first_name", " Jo ");
    toStep(sheet, 3);
    QVERIFY(!sheet->findChild<QWidget*>("document_slot_front_id")->property("hasPhoto").toBool());
    pickInto(sheet, pe::DocumentSlot::idFront, _jpeg);
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Front ID uploaded successfully"), 20000);
    // `documentUrls` is indexed by slot: 0 is the front of the ID, 1 its back.
    const QString url = sheet->fields().documentUrls[0].value_or("");
    QVERIFY2(url.startsWith(_env->server.baseUrl() + "/uploads/driver-documents/2001/front_id-"),
             qPrintable(url));
    // Filed under the driver's user name, the picked copy keeps the file's name.
    QVERIFY(sheet->findChild<QWidget*>("document_check_badge"));
    QCOMPARE(QFileInfo(sheet->pickedPhoto(pe::DocumentSlot::idFront).value_or("")).fileName(),
             QString("id-front.jpg"));
    click(sheet->findChild<QWidget*>("profile_next"));
    // The page shows the edit at once; the reply puts the stored values in.
    QCOMPARE((*_page->accountMap())["firstName"], Json("Jo"));
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Profile updated successfully!"), 20000);
    const Json stored = demoDriverMember(server(), "profile");
    QCOMPARE(stored["first_name"], Json("Jo"));
    // The phone was not touched, so it is stored with its original spacing. The date shown as
    // 04/12/1988 is stored in ISO form.
    QCOMPARE(stored["phone"], Json("+31 20 555 0141"));
    QCOMPARE(stored["date_of_birth"], Json("1988-04-12"));
    QCOMPARE(stored["country"], Json("Netherlands"));
    QCOMPARE(stored["front_id_image_url"], Json(url.toStdString()));
    // A slot without a photo stays null in the record.
    QVERIFY(stored["back_id_image_url"].is_null());
    const Json map = *_page->accountMap();
    QCOMPARE(map["front_id_image_url"], Json(url.toStdString()));
    // The map keeps the country inside a nested `address` object, while the server's record has it
    // at the top level.
    QCOMPARE(map["address"]["country"], Json("Netherlands"));
    // The header comes back once the first sheet has closed; the next opening has to wait for
    // that.
    QTRY_VERIFY_WITH_TIMEOUT(!_page->isHeaderHidden(), 20000);

    // The next opening shows the stored photo, loaded from the stand-in.
    click(_page->findChild<QWidget*>("account_row_edit"));
    app::ProfileEditModal* again = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(again = topSheet<app::ProfileEditModal>("profile_edit_sheet"), 20000);
    toStep(again, 3);
    auto* image = again->findChild<QWidget*>("document_slot_front_id")
                      ->findChild<app::NetworkImageView*>("document_image");
    QVERIFY(image);
    // Reaching Loaded proves that the stored address can really be fetched, beyond being a
    // matching string.
    QTRY_COMPARE_WITH_TIMEOUT(image->state(), app::NetworkImageView::State::Loaded, 20000);
  }

  // What the driver leaves alone goes back as the stand-in stored it; a retyped number is
  // joined to its prefix.
  void anUnchangedSaveWritesTheRecordBack_data() {
    QTest::addColumn<QString>("number");  // typed into the phone field when set
    QTest::addColumn<QString>("phone");
    // An empty `number` means the phone field is left alone.
    QTest::addRow("untouched") << QString() << "+31 20 555 0141";
    // Retyping the same digits gives back the stored text with its space after the prefix. A
    // really new number is trimmed and joined without one: "+31" and " 20 555 0199 " make "+3120
    // 555 0199".
    QTest::addRow("same number retyped") << "20 555 0141"
                                         << "+31 20 555 0141";
    QTest::addRow("new number") << " 20 555 0199 "
                                << "+3120 555 0199";
  }
  void anUnchangedSaveWritesTheRecordBack() {
    QFETCH(QString, number);
    QFETCH(QString, phone);
    // Taken before the sheet opens, as the copy that the stored record is compared with after
    // saving.
    const Json before = demoDriverMember(server(), "profile");
    app::ProfileEditModal* sheet = openSheet();
    QVERIFY(sheet);
    if (!number.isEmpty()) editRetype(sheet, "profile_phone", number);
    toStep(sheet, 2);
    QCOMPARE(sheet->findChild<app::QuillonTextField*>("profile_street")->text(),
             QString("Prinsengracht"));
    QCOMPARE(sheet->findChild<app::QuillonTextField*>("profile_street_number")->text(),
             QString("263"));
    toStep(sheet, 3);
    click(sheet->findChild<QWidget*>("profile_next"));
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Profile updated successfully!"), 20000);
    const Json stored = demoDriverMember(server(), "profile");
    QCOMPARE(stored["phone"], Json(phone.toStdString()));
    // The phone is left out because one row changes it; it is compared with its own column above.
    for (const char* key : {"first_name", "last_name", "email", "street", "street_number",
                            "zip_code", "city", "country", "date_of_birth"}) {
      QVERIFY2(stored[key] == before[key], key);
    }
  }

  // Three ways to fail: an error status, a 200 reply whose body says the update did not succeed,
  // and a body that breaks off. The last banner is given as a beginning only, since the text after
  // it describes the error.
  void refusedUpdatesPutTheEarlyCopyBack_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");  // replaces the reply's body when set
    QTest::addColumn<bool>("truncate");
    QTest::addColumn<QString>("banner");
    QTest::addRow("server error") << 500 << "" << false << "Failed to update profile";
    QTest::addRow("200 refused") << 0 << R"({"success":false})" << false
                                 << "Failed to update profile";
    QTest::addRow("cut-off answer") << 0 << "" << true << "Error updating profile: ";
  }
  void refusedUpdatesPutTheEarlyCopyBack() {
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(bool, truncate);
    QFETCH(QString, banner);
    // `times = 1` limits the fault to one request. `replaceBody` is set just for the row that has
    // a body, so the other rows do not swap in an empty one.
    ds::Fault fault{.status = status, .truncateBody = truncate, .times = 1};
    if (!body.isEmpty()) fault.replaceBody = body.toStdString();
    server().setFault("/api/driver/update-profile", fault);
    app::ProfileEditModal* sheet = openSheet();
    QVERIFY(sheet);
    editRetype(sheet, "profile_first_name", "Jo");
    toStep(sheet, 3);
    click(sheet->findChild<QWidget*>("profile_next"));
    // Compared without a wait: the edit is in the map as soon as the click returns, before the
    // refusal arrives.
    QCOMPARE((*_page->accountMap())["firstName"], Json("Jo"));
    QTRY_VERIFY_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting().startsWith(banner),
                             20000);
    QVERIFY(app::TopNotification::latestMessageForTesting() != "Profile updated successfully!");
    // After the refusal the old name has to return, or the page would go on showing a value the
    // server does not have.
    QTRY_COMPARE_WITH_TIMEOUT((*_page->accountMap())["firstName"], Json("Jonas"), 20000);
  }

  void noIdentitySendsNothing() {
    // Save always hands over an e-mail, which names the driver; a map and a save without any
    // identity send nothing.
    _page = std::make_unique<app::MovexaAccountPage>();
    QTRY_VERIFY_WITH_TIMEOUT(!_page->isLoading() && _page->accountMap(), 20000);
    // Removes the user name, e-mail and id keys from the loaded map. The save below carries just a
    // first name, so neither side can name the driver and the update stops before a request is
    // made.
    for (const char* key : {"username", "email", "user_id", "userId", "id"}) {
      _page->accountMap()->erase(key);
    }
    QVERIFY(waitForTask(_page->_updateProfileInDatabase(Json{{"firstName", "X"}}, Json::object())));
    QCOMPARE(app::TopNotification::latestMessageForTesting(), QString("Error: No user ID found"));
    QCOMPARE(server().requestCount("/api/driver/update-profile"), 0);
  }

  // Each failure has its own wording: 413 adds the server's message, 500 gives the status alone,
  // and a reply without a usable address is reported as such. The faults last for one request,
  // which lets the final try go through.
  void uploadFailuresMarkTheSlot() {
    app::ProfileEditModal* sheet = openSheet();
    QVERIFY(sheet);
    toStep(sheet, 3);
    server().setFault("/api/documents/upload-document", ds::Fault{.status = 413, .times = 1});
    pickInto(sheet, pe::DocumentSlot::idBack, _jpeg);
    QTRY_COMPARE_WITH_TIMEOUT(
        app::TopNotification::latestMessageForTesting(),
        QString("Error uploading photo: Exception: Upload failed: 413 - Injected fault"), 20000);
    QVERIFY(sheet->uploadFailed(pe::DocumentSlot::idBack));
    // A failed upload leaves the slot without an address, so there is nothing for a save to write.
    QVERIFY(!sheet->fields().documentUrls[1]);
    QVERIFY(sheet->findChild<QWidget*>("document_failed_badge"));
    QVERIFY(!sheet->findChild<QWidget*>("document_check_badge"));

    server().setFault("/api/documents/upload-document", ds::Fault{.status = 500, .times = 1});
    pickInto(sheet, pe::DocumentSlot::licenseBack, _jpeg);
    QTRY_COMPARE_WITH_TIMEOUT(
        app::TopNotification::latestMessageForTesting(),
        QString("Error uploading photo: Exception: Upload failed with status: 500"), 20000);
    // The upload itself succeeds here, but an empty "url" is treated as a failure, the same as a
    // missing one would have no photo to point to.
    server().setFault("/api/documents/upload-document",
                      ds::Fault{.replaceBody = std::string(R"({"url":""})"), .times = 1});
    pickInto(sheet, pe::DocumentSlot::licenseFront, _jpeg);
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Error uploading photo: Exception: No image URL in response"),
                              20000);
    // A second try of the same slot that goes through clears the mark.
    pickInto(sheet, pe::DocumentSlot::idBack, _jpeg);
    QTRY_VERIFY_WITH_TIMEOUT(sheet->fields().documentUrls[1].has_value(), 20000);
    QVERIFY(!sheet->uploadFailed(pe::DocumentSlot::idBack));
    QCOMPARE(app::TopNotification::latestMessageForTesting(),
             QString("Back ID uploaded successfully"));
  }

  // Entrances run at their real length and leave no effect behind: a badge or camera glyph
  // with an effect of its own inside an entering card is otherwise never drawn on screen.
  void documentEntrancesLeaveNoEffectBehind() {
    // init() switched entrances off, so they are turned on again before the sheet is built.
    app::accountsheet::setEntranceScaleForTesting(1);
    app::ProfileEditModal* sheet = openSheet();
    QVERIFY(sheet);
    toStep(sheet, 3);
    // The cards and the slots enter with an effect of their own, which must go once done.
    const auto lingering = [sheet] {
      QStringList names;
      for (QWidget* widget : sheet->findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        // Looks at the cards and tiles alone. Badges and glyphs inside them may keep effects of
        // their own and must not be counted.
        const bool entering =
            name == "id_card" || name == "license_card" || name.startsWith("document_slot_");
        if (entering && widget->graphicsEffect()) names << name;
      }
      return names;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(lingering().isEmpty(), qPrintable(lingering().join(", ")), 20000);
    // Without a card on screen the list above would be empty as well, so this shows that there was
    // something to check.
    QVERIFY(sheet->findChild<QWidget*>("id_card"));
  }

  void noCameraEndsInTheBanner() {
    app::ProfileEditModal* sheet = openSheet();
    QVERIFY(sheet);
    toStep(sheet, 3);
    tapSlot(sheet, pe::DocumentSlot::idFront);
    click(waitForTopSheet("document_source_sheet")->findChild<QWidget*>("source_camera"));
    QTRY_VERIFY_WITH_TIMEOUT(
        app::TopNotification::latestMessageForTesting().startsWith("Error capturing photo: "),
        20000);
    QVERIFY(!sheet->pickedPhoto(pe::DocumentSlot::idFront));
    QCOMPARE(server().requestCount("/api/documents/upload-document"), 0);
    // A dismissed chooser or a cancelled dialog does nothing at all.
    tapSlot(sheet, pe::DocumentSlot::idFront);
    waitForTopSheet("document_source_sheet");
    // The chooser is the last route in the list because it was opened on top of the edit sheet,
    // which stays open.
    app::SideSheetRoute::openSheets().last()->closeWith(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!topSheet<QWidget>("document_source_sheet"), 20000);
    // An empty answer plays the part of a cancelled file dialog.
    _env->plugins.queueOpenFile(std::nullopt);
    tapSlot(sheet, pe::DocumentSlot::idFront);
    click(waitForTopSheet("document_source_sheet")->findChild<QWidget*>("source_gallery"));
    QTRY_VERIFY_WITH_TIMEOUT(!topSheet<QWidget>("document_source_sheet"), 20000);
    // There is no event to wait for when nothing should happen, so a short pause gives an unwanted
    // pick time to show up.
    QTest::qWait(50);
    QVERIFY(!sheet->pickedPhoto(pe::DocumentSlot::idFront));
  }

  void aSheetClosedDuringAnUploadStaysQuiet() {
    app::ProfileEditModal* sheet = openSheet();
    QVERIFY(sheet);
    toStep(sheet, 3);
    // The reply is held back for 800 ms, which leaves time to close the sheet while the upload is
    // still running.
    server().setFault("/api/documents/upload-document", ds::Fault{.delayMs = 800, .times = 1});
    _env->plugins.queueOpenFile(_jpeg);
    tapSlot(sheet, pe::DocumentSlot::idFront);
    click(waitForTopSheet("document_source_sheet")->findChild<QWidget*>("source_gallery"));
    // The picked copy is set before the upload ends, so it marks the moment to close.
    QTRY_VERIFY_WITH_TIMEOUT(sheet->pickedPhoto(pe::DocumentSlot::idFront).has_value(), 20000);
    const QString before = app::TopNotification::latestMessageForTesting();
    for (app::SideSheetRoute* route : app::SideSheetRoute::openSheets()) route->closeWith(nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(openSheetCount(), 0, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(server().requestCount("/api/documents/upload-document"), 1, 20000);
    // Longer than the 800 ms delay, so the reply has had time to arrive and any banner it caused
    // would be visible below.
    QTest::qWait(1200);
    QCOMPARE(app::TopNotification::latestMessageForTesting(), before);
    QCOMPARE(server().requestCount("/api/driver/update-profile"), 0);
  }

  void storedDevelopmentAddressesResolveAgainstTheBackend() {
    // Names the local server both as the backend and as the development origin. The reload makes
    // the app read this configuration, and the one at the end, after `config` is gone, takes it
    // away again for later tests.
    auto config = std::make_unique<TestConfig>(
        _env->server.baseUrl(), Json{{"dev_server_origin", _env->server.baseUrl().toStdString()}});
    app::AppConfig::reload();
    const std::string path = "driver-documents/2001/front_id-seeded.jpg";
    QFile file(_jpeg);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::string bytes = file.readAll().toStdString();
    // The picture and its address are put into the server's state before the page loads the
    // record, so the sheet sees them as if stored earlier.
    server().withState([&](ds::DevState& state) {
      state.accountUploads[path] = ds::DevState::AccountUpload{"image/jpeg", bytes};
      for (Json& driver : state.movexaDrivers) {
        if (driver.value("user_id", Json()) == Json(2001)) {
          driver["profile"]["front_id_image_url"] =
              _env->server.baseUrl().toStdString() + "/uploads/" + path;
        }
      }
    });
    app::ProfileEditModal* sheet = openSheet();
    QVERIFY(sheet);
    // The origin is cut off: "<origin>/uploads/driver-documents/2001/front_id-seeded.jpg" becomes
    // a path starting at "/uploads/". The image below loads only if that path is joined to the
    // backend's address again.
    QCOMPARE(sheet->fields().documentUrls[0].value_or(""),
             QString::fromStdString("/uploads/" + path));
    toStep(sheet, 3);
    auto* image = sheet->findChild<QWidget*>("document_slot_front_id")
                      ->findChild<app::NetworkImageView*>("document_image");
    QVERIFY(image);
    QTRY_COMPARE_WITH_TIMEOUT(image->state(), app::NetworkImageView::State::Loaded, 20000);
    for (app::SideSheetRoute* route : app::SideSheetRoute::openSheets()) route->closeWith(nullptr);
    QTRY_COMPARE(openSheetCount(), 0);
    _page.reset();
    config.reset();
    app::AppConfig::reload();
  }
};

TELLUMO_TEST_MAIN(TestMovexaProfileEdit)
#include "test_movexa_profile_edit.moc"
