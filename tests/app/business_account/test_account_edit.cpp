// The business details edit sheet against the stand-in: what it opens with, moving between its
// pages, the save read back from the stand-in, refused saves, dismissal, placeholder profiles,
// its pickers and the birthdate wheels; and the follower rows of the followers sheet.
#include <QTest>
#include "support/test_main.h"
#include "support/json_text.h"

#include "account_test_support.h"
#include "business_test_support.h"
#include "modules/business/pages/business_account/account_edit_rules.h"
#include "modules/business/pages/business_account/business_account_page.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_swipe_action.h"
#include "shared/widgets/quillon_switch.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_wheel_date_picker.h"
#include "tellumo/devserver/dev_state.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;
using namespace tellumo::test::account;

namespace {

// A null sheet gives a null field. The name must be the field's exact object name, as any other
// also gives nullptr.
QuillonTextField* field(QWidget* sheet, const char* name) {
  return sheet ? sheet->findChild<QuillonTextField*>(QString::fromLatin1(name)) : nullptr;
}

// Presses Next or Back and waits for the page it leads to.
void turnPage(QWidget* sheet, const char* button, const QString& subtitle) {
  // The subtitle must match the expected page's exactly, so a press that leads to the wrong page
  // times out here. The fixed wait afterwards keeps handling events, letting whatever the turn
  // still has running go on before the next press.
  press(sheet, button);
  QTRY_COMPARE(lineText(sheet, "edit_page_subtitle"), subtitle);
  QTest::qWait(300);
}

// The sheet's subtitles in page order; turnPage() takes the one of the page it should arrive at.
const QString kPersonal = QStringLiteral("Personal details");
const QString kBusiness = QStringLiteral("Business details");
const QString kPrivacy = QStringLiteral("Privacy & visibility");

}  // namespace

class TestAccountEdit final : public QObject {
  Q_OBJECT

 private slots:
  void init() { _env = std::make_unique<SellerEnvironment>(); }
  void cleanup() {
    _window.reset();
    _env.reset();
  }

  void opensFilledFromTheProfile();
  void pagesMoveWithoutSending();
  void saveRoundTrip();
  void refusedSaveKeepsTheSheet_data();
  void refusedSaveKeepsTheSheet();
  void dismissalSendsNothing();
  void placeholderOpensNoSheet();
  void pickers();
  void birthdateWheels();
  void followerRows();

 private:
  // Returns once the first profile load has finished, whether or not it succeeded: a refused load
  // counts as well, which the placeholder case relies on.
  BusinessAccountPage* openAccount() {
    _window = std::make_unique<BusinessWindow>();
    auto* page = _window->host(new BusinessAccountPage());
    // In a lambda because QTRY_COMPARE returns without a value.
    [&] { QTRY_COMPARE(page->profileLoadsFinished(), 1); }();
    return page;
  }
  // Opens the sheet through the tab's edit button.
  QWidget* openEditSheet(BusinessAccountPage* page) {
    // Expects a real profile; on a placeholder the same button brings a banner and no sheet, and
    // the wait below would time out.
    press(page, "edit_business_info");
    QWidget* sheet = nullptr;
    [&] { QTRY_VERIFY((sheet = openSheetWith("personal_edit_sheet"))); }();
    return sheet;
  }
  // Lays the changes over the seller's stored record, account 1001, and leaves its other keys
  // alone. A null value is stored as JSON null and doesn't remove the key. A record that isn't an
  // object yet becomes an empty one first.
  void changeStoredProfile(const Json& changes) {
    _env->server.server().withState([&](devserver::DevState& state) {
      Json& kept = state.accountProfiles[1001];
      if (!kept.is_object()) kept = Json::object();
      for (auto it = changes.begin(); it != changes.end(); ++it) kept[it.key()] = it.value();
    });
  }
  int profileUpdates() { return _env->server.server().requestCount("/api/business/profile"); }

  std::unique_ptr<SellerEnvironment> _env;
  std::unique_ptr<BusinessWindow> _window;
};

void TestAccountEdit::opensFilledFromTheProfile() {
  // The address has to be taken apart: "Hauptstraße 5, 10115 Berlin, Germany" gives street, house
  // number, postal code, city and country. With business_country null, the country can come only
  // from that text, and a null size falls back to "1-10 employees". The phone's "(+351)" becomes
  // the dial code and the rest stays as the number.
  changeStoredProfile({{"businessAddress", "Hauptstraße 5, 10115 Berlin, Germany"},
                       {"business_country", nullptr},
                       {"business_size", nullptr},
                       {"phone", "(+351) 912 345 678"}});
  BusinessAccountPage* page = openAccount();
  QVERIFY(page->findChild<QWidget*>(QStringLiteral("profile_summary")));
  QWidget* sheet = openEditSheet(page);
  QVERIFY(page->_isEditingPersonal);
  // The summary steps aside while the sheet is open.
  QTRY_VERIFY(!page->findChild<QWidget*>(QStringLiteral("profile_summary")));
  const Json& record = page->userData();
  QCOMPARE(field(sheet, "edit_first_name")->text(), json::textOr(json::first(record, {"firstname"})));
  QCOMPARE(field(sheet, "edit_email")->text(), json::textOr(json::first(record, {"email"})));
  // Without this, the comparison above would also pass with both sides empty.
  QVERIFY(!field(sheet, "edit_email")->text().isEmpty());
  QCOMPARE(field(sheet, "edit_birthdate")->text(), QStringLiteral("1984-05-17"));
  QCOMPARE(field(sheet, "edit_street")->text(), QStringLiteral("Hauptstraße"));
  QCOMPARE(field(sheet, "edit_house_number")->text(), QStringLiteral("5"));
  QCOMPARE(field(sheet, "edit_postal_code")->text(), QStringLiteral("10115"));
  QCOMPARE(field(sheet, "edit_city")->text(), QStringLiteral("Berlin"));
  // The address has no part for a state, so its field stays empty and takes nothing from its
  // neighbours.
  QCOMPARE(field(sheet, "edit_state")->text(), QString());
  QCOMPARE(lineText(sheet, "edit_country_value"), QStringLiteral("Germany"));
  QCOMPARE(lineText(sheet, "edit_size_value"), QStringLiteral("1-10 employees"));
  QCOMPARE(lineText(sheet, "edit_dial_code_text"), QStringLiteral("+351"));
  QCOMPARE(field(sheet, "edit_phone")->text(), QStringLiteral("912 345 678"));
  QCOMPARE(lineText(sheet, "edit_page_subtitle"), kPersonal);
}

void TestAccountEdit::pagesMoveWithoutSending() {
  BusinessAccountPage* page = openAccount();
  QWidget* sheet = openEditSheet(page);
  // Taken once the sheet is open, so that the final comparison covers just the typing and the page
  // turns.
  const int before = profileUpdates();
  QVERIFY(!sheet->findChild<QuillonButton*>(QStringLiteral("edit_back")));
  // Typed on the first page and read again after going to the last page and back, which shows that
  // turning pages keeps unsaved text.
  field(sheet, "edit_last_name")->setText(QStringLiteral("Nyberg"));
  turnPage(sheet, "edit_next", kBusiness);
  QVERIFY(sheet->findChild<QuillonButton*>(QStringLiteral("edit_back")));
  turnPage(sheet, "edit_next", kPrivacy);
  // On the last page Save takes the place of Next.
  QVERIFY(sheet->findChild<QuillonButton*>(QStringLiteral("edit_save")));
  QVERIFY(!sheet->findChild<QuillonButton*>(QStringLiteral("edit_next")));
  turnPage(sheet, "edit_back", kBusiness);
  turnPage(sheet, "edit_back", kPersonal);
  QVERIFY(!sheet->findChild<QuillonButton*>(QStringLiteral("edit_back")));
  QCOMPARE(field(sheet, "edit_last_name")->text(), QStringLiteral("Nyberg"));
  QCOMPARE(profileUpdates(), before);
}

void TestAccountEdit::saveRoundTrip() {
  BusinessAccountPage* page = openAccount();
  QWidget* sheet = openEditSheet(page);
  field(sheet, "edit_first_name")->setText(QStringLiteral("  Maja "));
  // Only the national part is typed. Saving puts the sheet's untouched dial code in front and
  // drops the spaces, so "70 111 22 33" is sent as "+46701112233".
  field(sheet, "edit_phone")->setText(QStringLiteral("70 111 22 33"));
  field(sheet, "edit_street")->setText(QStringLiteral("Hauptstraße"));
  field(sheet, "edit_house_number")->setText(QStringLiteral("5"));
  field(sheet, "edit_postal_code")->setText(QStringLiteral("10115"));
  field(sheet, "edit_city")->setText(QStringLiteral("Berlin"));
  field(sheet, "edit_state")->setText(QString());
  turnPage(sheet, "edit_next", kBusiness);
  turnPage(sheet, "edit_next", kPrivacy);
  // The stand-in's seller shows the phone: switched off here.
  QWidget* phoneRow = sheet->findChild<QWidget*>(QStringLiteral("visibility_showPhone"));
  QVERIFY(phoneRow);
  auto* toggle = phoneRow->findChild<QuillonSwitch*>();
  // The switch must start on, or the click would turn it on and the 0 expected below would prove
  // nothing.
  QVERIFY(toggle && toggle->value());
  // A real mouse click follows, so the switch has to be on screen first.
  QTRY_VERIFY(toggle->isVisible());
  QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
  // Row and switch are found again on each poll, so the check still holds if the change rebuilds
  // the row.
  QTRY_VERIFY(!sheet->findChild<QWidget*>(QStringLiteral("visibility_showPhone"))
                   ->findChild<QuillonSwitch*>()
                   ->value());
  const int loads = page->profileLoadsFinished();
  press(sheet, "edit_save");
  QTRY_VERIFY(!openSheetWith("personal_edit_sheet"));
  QTRY_COMPARE(currentBannerText(), QStringLiteral("Personal information updated!"));
  // Compared without waiting: by the time the success banner shows, the reload must already have
  // finished.
  QVERIFY(page->profileLoadsFinished() > loads);
  QTRY_VERIFY(!page->_isEditingPersonal);
  QTRY_VERIFY(page->findChild<QWidget*>(QStringLiteral("profile_summary")));

  // What the stand-in kept, in the order it was sent.
  const Json kept = _env->server.server().withState(
      [](devserver::DevState& state) { return state.accountProfiles[1001]; });
  QCOMPARE(keysOf(kept),
           (QStringList{"firstname", "lastname", "email", "phone", "birthdate", "businessName",
                        "businessDescription", "businessWebsite", "businessAddress",
                        "business_country", "business_size", "showPhone", "showBusinessEmail",
                        "showBusinessCompany", "showBusinessSize", "showBusinessCountry"}));
  QCOMPARE(kept.at("firstname"), Json("Maja"));
  QCOMPARE(kept.at("phone"), Json("+46701112233"));
  QCOMPARE(kept.at("birthdate"), Json("1984-05-17"));
  // The separate fields are joined into one line again, and the emptied state leaves no stray
  // comma. "Sweden" is the country the sheet opened with, also sent by itself as business_country.
  QCOMPARE(kept.at("businessAddress"), Json("Hauptstraße 5, 10115 Berlin, Sweden"));
  QCOMPARE(kept.at("business_country"), Json("Sweden"));
  QCOMPARE(kept.at("business_size"), Json("11-50 employees"));
  // Visibility goes out as 0 and 1, not as false and true. Only the switch that was clicked turns
  // to 0.
  QCOMPARE(kept.at("showPhone"), Json(0));
  QCOMPARE(kept.at("showBusinessEmail"), Json(1));
  // The reloaded profile is the stand-in's.
  QCOMPARE(page->userData().at("firstname"), Json("Maja"));
  QCOMPARE(page->userData().at("phone"), Json("+46701112233"));
}

// Both statuses must end alike: the seller sees the same banner and keeps the sheet.
void TestAccountEdit::refusedSaveKeepsTheSheet_data() {
  QTest::addColumn<int>("status");
  QTest::newRow("403") << 403;
  QTest::newRow("500") << 500;
}

void TestAccountEdit::refusedSaveKeepsTheSheet() {
  QFETCH(int, status);
  BusinessAccountPage* page = openAccount();
  QWidget* sheet = openEditSheet(page);
  field(sheet, "edit_business_name")->setText(QStringLiteral("Renamed Orchard"));
  devserver::Fault refused;
  refused.status = status;
  // The fault covers only the save path. The profile is loaded from /api/users/profile, so the
  // reload after the refused save still gets its answer.
  _env->server.server().setFault("/api/business/profile", refused);
  turnPage(sheet, "edit_next", kBusiness);
  turnPage(sheet, "edit_next", kPrivacy);
  const int loads = page->profileLoadsFinished();
  press(sheet, "edit_save");
  QTRY_COMPARE(currentBannerText(), QStringLiteral("Update failed. Please try again."));
  // The reload still ran; the sheet and what the seller typed stay.
  QTRY_VERIFY(page->profileLoadsFinished() > loads);
  // Leaves time for a late success banner or a late closing of the sheet, which the checks below
  // would otherwise miss by running too early.
  QTest::qWait(100);
  QVERIFY(currentBannerText() != QStringLiteral("Personal information updated!"));
  // Compares the widget itself, so a sheet that was closed and opened afresh would fail.
  QCOMPARE(openSheetWith("personal_edit_sheet"), sheet);
  QCOMPARE(field(sheet, "edit_business_name")->text(), QStringLiteral("Renamed Orchard"));
  QVERIFY(page->_isEditingPersonal);
  // The page's own record still has the stored name; the typed one lives only in the field.
  QCOMPARE(page->userData().at("businessName"), Json("Lindqvist Orchard Goods"));
}

void TestAccountEdit::dismissalSendsNothing() {
  BusinessAccountPage* page = openAccount();
  QWidget* sheet = openEditSheet(page);
  const int before = profileUpdates();
  // An unsaved change and a turned page, so that there would be something to send if closing the
  // sheet saved it.
  field(sheet, "edit_city")->setText(QStringLiteral("Lund"));
  turnPage(sheet, "edit_next", kBusiness);
  QuillonBottomSheetScope::of(sheet)->closeSheet();
  QTRY_VERIFY(!page->_isEditingPersonal);
  QTRY_VERIFY(page->findChild<QWidget*>(QStringLiteral("profile_summary")));
  QTRY_VERIFY(!openSheetWith("personal_edit_sheet"));
  QCOMPARE(profileUpdates(), before);
}

void TestAccountEdit::placeholderOpensNoSheet() {
  devserver::Fault down;
  down.status = 503;
  // Set before the page opens, so that even its first load is refused and it has only a
  // placeholder to show.
  _env->server.server().setFault("/api/users/profile", down);
  BusinessAccountPage* page = openAccount();
  QVERIFY(!page->showsRealProfile());
  // The page has already asked once. Pressing the edit button must bring the banner and also
  // another request for the profile.
  const int loads = _env->server.server().requestCount("/api/users/profile");
  press(page, "edit_business_info");
  QTRY_COMPARE(currentBannerText(), QStringLiteral("Unable to load account data"));
  QTRY_VERIFY(_env->server.server().requestCount("/api/users/profile") > loads);
  // Gives a sheet that comes late the time to show up before its absence is checked.
  QTest::qWait(100);
  QVERIFY(!openSheetWith("personal_edit_sheet"));
  QVERIFY(!page->_isEditingPersonal);
  QCOMPARE(profileUpdates(), 0);
}

void TestAccountEdit::pickers() {
  changeStoredProfile({{"phone", "+1 555 0100"}});
  BusinessAccountPage* page = openAccount();
  QWidget* sheet = openEditSheet(page);
  const std::vector<account_edit::EditCountry>& countries = account_edit::editCountries();
  // Two countries share "+1", and a stored number doesn't say which is meant, so the first in the
  // list provides the flag.
  QCOMPARE(lineText(sheet, "edit_dial_flag"), countries[0].flag);

  // Both "+1" rows are marked; a choice keeps the number.
  tap(sheet, QStringLiteral("edit_dial_code"));
  QWidget* dial = nullptr;
  QTRY_VERIFY((dial = openSheetWith("edit_dial_code_sheet")));
  // Goes through the whole country list, so a mark on a third row would be noticed too. Row
  // numbers are positions in editCountries(): an entry added further up shifts the ones used here.
  for (std::size_t i = 0; i < countries.size(); ++i) {
    auto* row = dial->findChild<QWidget*>(QStringLiteral("dial_row_%1").arg(i));
    QVERIFY(row);
    QCOMPARE(row->property("chosen").toBool(), i < 2);
  }
  tap(dial, QStringLiteral("dial_row_3"));
  QTRY_COMPARE(lineText(sheet, "edit_dial_code_text"), QStringLiteral("+49"));
  QCOMPARE(lineText(sheet, "edit_dial_flag"), countries[3].flag);
  QCOMPARE(field(sheet, "edit_phone")->text(), QStringLiteral("555 0100"));
  // The picker must be gone before the next tap, which is meant for the edit sheet beneath it.
  QTRY_VERIFY(!openSheetWith("edit_dial_code_sheet"));

  tap(sheet, QStringLiteral("edit_country_card"));
  QWidget* country = nullptr;
  QTRY_VERIFY((country = openSheetWith("edit_country_sheet")));
  // Row 14 is the country the sheet opened with, and row 0 stands for those that must not be
  // marked.
  QVERIFY(country->findChild<QWidget*>(QStringLiteral("country_row_14"))->property("chosen").toBool());
  QVERIFY(!country->findChild<QWidget*>(QStringLiteral("country_row_0"))->property("chosen").toBool());
  tap(country, QStringLiteral("country_row_17"));
  QTRY_COMPARE(lineText(sheet, "edit_country_value"), QStringLiteral("Czech Republic"));
  QTRY_VERIFY(!openSheetWith("edit_country_sheet"));

  tap(sheet, QStringLiteral("edit_size_card"));
  QWidget* size = nullptr;
  QTRY_VERIFY((size = openSheetWith("edit_size_sheet")));
  // Row 1 is "11-50 employees", the stored size; row 4 is the largest one.
  QVERIFY(size->findChild<QWidget*>(QStringLiteral("size_row_1"))->property("chosen").toBool());
  tap(size, QStringLiteral("size_row_4"));
  QTRY_COMPARE(lineText(sheet, "edit_size_value"), QStringLiteral("500+ employees"));
  QTRY_VERIFY(!openSheetWith("edit_size_sheet"));
  // Nothing of it was sent.
  QCOMPARE(profileUpdates(), 0);
}

void TestAccountEdit::birthdateWheels() {
  // Fixes the day, because the wheels depend on it: 2026 minus 25 gives the start in 2001, and the
  // latest date they offer is today, 1 June 2026.
  Clock::setNow(QDateTime(QDate(2026, 6, 1), QTime(12, 0)));
  // Stored as null so that the field opens empty and the wheels have no date to start from.
  changeStoredProfile({{"birthdate", nullptr}});
  BusinessAccountPage* page = openAccount();
  QWidget* sheet = openEditSheet(page);
  QuillonTextField* birthdate = field(sheet, "edit_birthdate");
  QCOMPARE(birthdate->text(), QString());

  // Empty: 25 years before this year, and Done without turning writes it.
  tap(sheet, QStringLiteral("edit_birthdate_tap"));
  QWidget* wheels = nullptr;
  QTRY_VERIFY((wheels = openSheetWith("edit_birthdate_sheet")));
  auto* picker = wheels->findChild<QuillonWheelDatePicker*>();
  QCOMPARE(picker->date(), QDate(2001, 1, 1));
  QCOMPARE(picker->minimumDate(), QDate(1900, 1, 1));
  QCOMPARE(picker->maximumDate(), QDate(2026, 6, 1));
  press(wheels, "birthdate_done");
  QTRY_COMPARE(birthdate->text(), QStringLiteral("2001-01-01"));
  QTRY_VERIFY(!openSheetWith("edit_birthdate_sheet"));

  // A stored date opens the wheels on it; a turn then Done writes the turned date.
  birthdate->setText(QStringLiteral("1990-05-12"));
  tap(sheet, QStringLiteral("edit_birthdate_tap"));
  QTRY_VERIFY((wheels = openSheetWith("edit_birthdate_sheet")));
  // Each opening builds its own sheet, so the picker is looked up again and the former pointer is
  // not used further.
  picker = wheels->findChild<QuillonWheelDatePicker*>();
  QCOMPARE(picker->date(), QDate(1990, 5, 12));
  // One step on the day wheel, from 12 to 13 May.
  picker->turn(QuillonWheelDatePicker::Column::Day, 1);
  press(wheels, "birthdate_done");
  QTRY_COMPARE(birthdate->text(), QStringLiteral("1990-05-13"));
  QTRY_VERIFY(!openSheetWith("edit_birthdate_sheet"));

  // Cancel leaves the field.
  tap(sheet, QStringLiteral("edit_birthdate_tap"));
  QTRY_VERIFY((wheels = openSheetWith("edit_birthdate_sheet")));
  // Done would have written 1987-05-13 here; after Cancel the field must still read 1990-05-13.
  wheels->findChild<QuillonWheelDatePicker*>()->turn(QuillonWheelDatePicker::Column::Year, -3);
  press(wheels, "birthdate_cancel");
  QTRY_VERIFY(!openSheetWith("edit_birthdate_sheet"));
  QCOMPARE(birthdate->text(), QStringLiteral("1990-05-13"));
}

void TestAccountEdit::followerRows() {
  // The demo records give the seller seven followers.
  _env.reset();
  // Replaces the environment from init(). The old one is reset first, because the assignment alone
  // would build the new one while the old was still running.
  _env = std::make_unique<SellerEnvironment>(true, true);
  BusinessAccountPage* page = openAccount();
  QTRY_COMPARE(page->followers().size(), std::size_t(7));
  // The account page previews only five of the seven; the sheet has them all.
  QTRY_COMPARE(page->findChildren<QWidget*>(QStringLiteral("recent_follower")).size(),
               qsizetype(5));
  page->_showFollowersModal(true);
  QWidget* sheet = nullptr;
  QTRY_VERIFY((sheet = openSheetWith("followers_sheet")));
  QCOMPARE(lineText(sheet, "sheet_followers_count"), QStringLiteral("7"));

  QWidget* business = sheet->findChild<QWidget*>(QStringLiteral("follower_greenmarket.lund"));
  QVERIFY(business);
  QCOMPARE(lineText(business, "follower_name"), QStringLiteral("Greenmarket Lund"));
  QVERIFY(business->findChild<QWidget*>(QStringLiteral("follower_business_badge")));
  QCOMPARE(lineText(business, "follower_own_count"), QStringLiteral("214"));
  auto* picture = business->findChild<NetworkImageView*>(QStringLiteral("follower_picture"));
  QVERIFY(picture);
  // The picture really has to be fetched and decoded, hence the longer limit. Its loading sign
  // isn't removed afterwards, only hidden.
  QTRY_COMPARE_WITH_TIMEOUT(picture->state(), NetworkImageView::State::Loaded, 20000);
  QVERIFY(picture->findChild<QWidget*>(QStringLiteral("follower_picture_loading"))->isHidden());
  // Relies on the business follower being first in the list; the date below is read from this
  // record and compared with that follower's row.
  const Json record = page->followers().at(0);
  const QDateTime since = QDateTime::fromString(
      QString::fromStdString(record.at("followedDate").get<std::string>()), Qt::ISODateWithMs);
  // An unreadable date would otherwise go into the expected text too, and the comparison would say
  // little.
  QVERIFY(since.isValid());
  // Formatted by the same settings the page uses, so the case holds for whichever date format is
  // in effect.
  QCOMPARE(lineText(business, "follower_since"),
           QStringLiteral("Following since ") + AppSettings::instance().formatDate(since));

  QWidget* person = sheet->findChild<QWidget*>(QStringLiteral("follower_malmo.deli"));
  QVERIFY(person);
  // A private follower has no business badge, and without a picture the row shows an initial.
  QVERIFY(!person->findChild<QWidget*>(QStringLiteral("follower_business_badge")));
  QVERIFY(person->findChild<QWidget*>(QStringLiteral("follower_initial")));
  // An inline SVG is no picture to load, and a record without counts shows none.
  QWidget* svg = sheet->findChild<QWidget*>(QStringLiteral("follower_la.huerta.valencia"));
  QVERIFY(svg);
  QVERIFY(svg->findChild<QWidget*>(QStringLiteral("follower_initial")));
  QVERIFY(!svg->findChild<QWidget*>(QStringLiteral("follower_picture")));
  QVERIFY(!svg->findChild<QWidget*>(QStringLiteral("follower_own_count")));

  // Swiping one away lowers both counts at once.
  auto* row = qobject_cast<QuillonSwipeAction*>(person);
  QVERIFY(row && row->options().trailing);
  row->options().trailing->onTrigger();
  QTRY_COMPARE(lineText(sheet, "sheet_followers_count"), QStringLiteral("6"));
  // Read without waiting: once the sheet shows 6, the page's own count must have fallen as well.
  QCOMPARE(page->followerCount("followers_count"), QStringLiteral("6"));
  QTRY_COMPARE(currentBannerText(), QStringLiteral("Follower removed"));
}

TELLUMO_TEST_MAIN(TestAccountEdit)
#include "test_account_edit.moc"
