// The driver group sheets over the stand-in: founding a group (code check, picture, one-group
// rule, code conflict), joining with right and wrong codes, the settings sheet's host and
// member actions, and the chat's load, send and failed send.
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_account_page/account_group_sheets.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "movexa_test_support.h"
#include "shared/services/image_picker.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_text_line.h"

using namespace tellumo;
using namespace tellumo::test;
namespace ds = tellumo::devserver;

namespace {

// Types into the field's editor, so its formatters and change handler run.
void groupsType(app::QuillonTextField* field, const QString& text) {
  // A failed QVERIFY returns from this helper only. The failure is recorded, but the calling test
  // case runs on with its next line.
  QVERIFY(field);
  // A single-line field holds a QLineEdit, a multi-line one a QPlainTextEdit. Keys are sent to
  // that inner editor and add to the text already there, so callers clear the field first when
  // they want a fresh value.
  if (auto* line = field->findChild<QLineEdit*>()) {
    line->setFocus();
    QTest::keyClicks(line, text);
    return;
  }
  auto* plain = field->findChild<QPlainTextEdit*>();
  QVERIFY(plain);
  plain->setFocus();
  QTest::keyClicks(plain, text);
}

QString groupsButtonLabel(const QWidget* button) {
  const auto* b = qobject_cast<const app::QuillonButton*>(button);
  return b ? b->options().label : QStringLiteral("<none>");
}

// The demo driver outside every group: the Night Riders keep their three other members.
void groupsLeaveNightRiders(ds::DevState& state) {
  // This reference points into the dev server's live state, so the change must run inside
  // withState(), and before the page loads its groups.
  Json& group = state.movexaGroups.front();
  Json members = Json::array();
  for (const Json& m : group["members"]) {
    if (m["userId"] != Json("demo.driver")) members.push_back(m);
  }
  // The demo driver was the host, so the role has to move on as well. It is recorded twice, in the
  // member's isHost and in the group's hostUserId, and both must name the same person.
  members[0]["isHost"] = true;
  group["members"] = members;
  group["hostUserId"] = "2011";
}

}  // namespace

// Each case starts from a fresh DriverEnvironment and the dev server's demo data. Sheets are
// reached in two ways: opened through the page's buttons and found with topSheet(), or built on
// the stack so that a task such as _createGroup() can be awaited directly. Stack sheets are
// declared after the page they point to and are therefore destroyed before it.
class TestMovexaAccountGroups final : public QObject {
  Q_OBJECT

  std::unique_ptr<DriverEnvironment> _env;
  // Unlike _env this directory lives as long as the test object, so files written by one case are
  // still there in the next.
  QTemporaryDir _files;

  // Valid only between init() and cleanup(), while _env is set.
  ds::DevServer& server() { return _env->server.server(); }

  // Shows an account page and returns it once its account and exactly `groups` groups have
  // arrived. The waits sit in lambdas because the QTRY macros contain a bare return, which does
  // not compile in a function with a result. After a timeout the page is therefore still returned,
  // with the failure recorded.
  std::unique_ptr<app::MovexaAccountPage> openAccount(std::size_t groups) {
    auto page = std::make_unique<app::MovexaAccountPage>();
    page->resize(1000, 900);
    page->show();
    [&] { QTRY_VERIFY(!page->isLoading() && page->accountMap()); }();
    // With `groups` at 0 the size check below would pass before the list was even asked for, so
    // the request itself is awaited first.
    [&] { QTRY_VERIFY(server().requestCount("/api/movexa-groups/user/:user") >= 1); }();
    [&] { QTRY_COMPARE(page->groups().size(), groups); }();
    // Callers look up buttons right after this returns, so the rebuild comes first and their
    // pointers are taken from its result.
    QTest::qWait(50);
    page->rebuildNow();
    return page;
  }

  // Returns a copy made inside withState(), so the value does not follow later changes. Call it
  // again after each action; the QTRY macros do so on every attempt.
  Json serverGroups() {
    return server().withState([](ds::DevState& state) {
      Json all = Json::array();
      for (const Json& g : state.movexaGroups) all.push_back(g);
      return all;
    });
  }

  // Writes real JPEG data, since the upload refuses a file whose bytes are no picture whatever its
  // name says.
  QString writeJpeg() {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(30, 140, 90));
    const QString path = _files.filePath("pick.jpg");
    image.save(path, "JPEG");
    return path;
  }

 private slots:
  // The environment comes first: it points preferences and backend address at the test's own, and
  // signIn() writes to both. The two notifiers are shared by the whole process, so they are set
  // back here in case an earlier case left a sheet open.
  void init() {
    _env = std::make_unique<DriverEnvironment>();
    _env->signIn();
    app::MovexaAccountPage::setEntranceDurationForTesting(0);
    app::MovexaAccountPage::setLoadTimeoutForTesting(2000);
    app::bottomSheetOpenNotifier().setValue(false);
    app::hideDockNotifier().setValue(false);
  }
  // No scripted codes or picks leak into the next case.
  void cleanup() {
    // The scripted code source holds a reference to a list local to its case and must not be
    // called once that case has returned.
    app::CreateGroupSheet::setCodeSourceForTesting(nullptr);
    app::ImagePicker::setHandlerForTesting(nullptr);
    app::MovexaAccountPage::setLoadTimeoutForTesting(0);
    // Last, because the environment's destructor deletes sheets still open and then resets the
    // backend address and the preference directory.
    _env.reset();
  }

  void createFoundsTheDriversGroup() {
    // The driver must be out of the Night Riders before the page loads, or the one-group rule
    // would refuse the new group.
    server().withState(&groupsLeaveNightRiders);
    auto page = openAccount(0);
    click(page->findChild<QWidget*>("groups_create"));
    QTRY_VERIFY(topSheet<QWidget>("create_group_sheet"));
    // The create sheet raises both flags: a sheet is open and the dock is hidden. The chat sheet
    // raises only the first.
    QVERIFY(app::hideDockNotifier().value());
    QVERIFY(app::bottomSheetOpenNotifier().value());
    auto* sheet = topSheet<app::CreateGroupSheet>("create_group_sheet");
    // The code is shown while it is still being checked and is replaced if taken, so it is read
    // only after the check has ended.
    QTRY_VERIFY(!sheet->isGenerating());
    QCOMPARE(sheet->code().size(), 8);
    QVERIFY(server().requestCount("/api/movexa-groups/check-code/:code") >= 1);
    auto* create = sheet->findChild<app::QuillonButton*>("create_group_button");
    // An empty onPressed is how the button is disabled. It stays empty without a name and also for
    // a name made of spaces.
    QVERIFY(!create->options().onPressed);
    auto* name = sheet->findChild<app::QuillonTextField*>("group_name_field");
    groupsType(name, "   ");
    QVERIFY(!create->options().onPressed);
    // Typing adds to the field, so the three spaces are removed first; otherwise they would lead
    // the name.
    name->setText(QString());
    groupsType(name, "Dairy Dawn ");
    QVERIFY(create->options().onPressed);
    // Copied before the click, because the sheet closes on success and its pointer must not be
    // used after that.
    const QString code = sheet->code();
    click(create);
    QTRY_COMPARE(page->groups().size(), 1u);
    QTRY_VERIFY(!topSheet<QWidget>("create_group_sheet"));
    QTRY_VERIFY(!app::hideDockNotifier().value());
    // The banner repeats the name as typed, with its trailing space, while the group itself is
    // stored under the trimmed name.
    QCOMPARE(bannerText(), QString("Group \"Dairy Dawn \" created successfully! Opening chat..."));
    const Json group = page->groups().front();
    QCOMPARE(group["name"], Json("Dairy Dawn"));
    QCOMPARE(group["joinCode"], Json(code.toStdString()));
    QCOMPARE(group["isHost"], Json(true));
    // The new group's id is left in the preferences under this key, so it must match the id in the
    // page's list.
    QCOMPARE(app::PreferenceStore::instance().getString("new_group_to_open"),
             std::optional<QString>(QString::fromStdString(group["groupId"].get<std::string>())));
    // A new group is appended to the dev server's list, so it is the last one. Its founder is host
    // and sole member.
    const Json stored = serverGroups().back();
    QCOMPARE(stored["hostUserId"], Json("demo.driver"));
    QCOMPARE(stored["members"].size(), 1u);
  }

  void oneGroupRuleOnBothSides() {
    auto page = openAccount(1);
    app::CreateGroupSheet create(page.get(), true);
    create.show();
    groupsType(create.findChild<app::QuillonTextField*>("group_name_field"), "Second");
    // A true result from waitForTask() says that the task ended, not that a group was created;
    // here the creation is refused and the banner tells why.
    QVERIFY(waitForTask(create._createGroup()));
    QCOMPARE(bannerText(),
             QString("You can only be in one group at a time. Leave your current group first."));
    app::JoinGroupSheet join(page.get(), true);
    join.show();
    QVERIFY(waitForTask(join._joinGroup()));
    QCOMPARE(bannerText(),
             QString("You can only be in one group at a time. Leave your current group first."));
    // No request was sent, so both refusals came from the page's own list of groups.
    QCOMPARE(server().requestCount("/api/movexa-groups/movexa/create"), 0);
    QCOMPARE(server().requestCount("/api/movexa-groups/movexa/join"), 0);

    // A page whose list did not load still meets the backend's rule.
    server().setFault("/api/movexa-groups/user/:user", ds::Fault{.status = 500});
    // The failed load leaves the page with no groups, so the sheet's own check lets the creation
    // through. The dev server still knows the membership and refuses, which the driver sees as a
    // general failure.
    QVERIFY(waitForTask(page->_loadUserGroups()));
    QVERIFY(page->groups().empty());
    QVERIFY(waitForTask(create._createGroup()));
    QCOMPARE(bannerText(), QString("Failed to create group"));
    QCOMPARE(serverGroups().size(), 1u);
  }

  // 48213907 is the join code of the Night Riders, so it is taken. The first draw hits it and is
  // replaced by 22223333; the third draw hits it again while the check fails and is kept; the
  // conflict on creation then draws 55556666.
  void takenCodesAreRedrawnAndAConflictDrawsAgain() {
    server().withState(&groupsLeaveNightRiders);
    auto page = openAccount(0);
    // One code for each expected draw, in order. takeFirst() needs a non-empty list, so a further
    // draw in this case needs a further code here.
    QStringList codes{"48213907", "22223333", "48213907", "55556666"};
    app::CreateGroupSheet::setCodeSourceForTesting([&codes] { return codes.takeFirst(); });
    app::CreateGroupSheet sheet(page.get(), true);
    sheet.show();
    QCOMPARE(sheet.code(), QString("48213907"));  // shown at once while checked
    QTRY_VERIFY(!sheet.isGenerating());
    QCOMPARE(sheet.code(), QString("22223333"));
    // Two checks, one for the taken code and one for its replacement.
    QCOMPARE(server().requestCount("/api/movexa-groups/check-code/:code"), 2);

    // An unreachable check counts as free; the creation's 409 redraws.
    server().setFault("/api/movexa-groups/check-code/:code", ds::Fault{.status = 500});
    QVERIFY(waitForTask(sheet._generateRandomCode()));
    QCOMPARE(sheet.code(), QString("48213907"));
    groupsType(sheet.findChild<app::QuillonTextField*>("group_name_field"), "Clash");
    // The conflict creates nothing but leaves the sheet open with a new code and the name still
    // filled in, so calling _createGroup() again is enough to succeed.
    QVERIFY(waitForTask(sheet._createGroup()));
    QCOMPARE(app::TopNotification::currentBanner()->title(), QString("Code Conflict"));
    QCOMPARE(sheet.code(), QString("55556666"));
    QCOMPARE(serverGroups().size(), 1u);
    QVERIFY(waitForTask(sheet._createGroup()));
    QTRY_COMPARE(serverGroups().size(), 2u);
    QCOMPARE(serverGroups().back()["joinCode"], Json("55556666"));
  }

  void thePictureIsUploadedAndSent() {
    server().withState(&groupsLeaveNightRiders);
    auto page = openAccount(0);
    const QString jpeg = writeJpeg();
    // Any other options get an empty result, so a changed size or quality shows up below as a
    // missing upload.
    app::ImagePicker::setHandlerForTesting([jpeg](app::ImageSource, app::ImagePickOptions options) {
      // The group picture asks for at most 1024 x 1024 at quality 85.
      if (options.maxWidth != 1024 || options.maxHeight != 1024 || options.quality != 85)
        return app::ImagePickResult{};
      return app::ImagePickResult{jpeg, {}};
    });
    app::CreateGroupSheet sheet(page.get(), true);
    sheet.show();
    // The task is started but not yet awaited: it needs an answer from the source sheet, which the
    // test gives by clicking. Waiting here first would block the click it depends on. The task is
    // later moved into waitForTask() because it cannot be copied.
    auto picking = sheet._pickGroupImage();
    QTRY_VERIFY(topSheet<QWidget>("image_source_sheet"));
    click(topSheet<QWidget>("source_gallery"));
    QVERIFY(waitForTask(std::move(picking)));
    QVERIFY(sheet.uploadedPicture());
    QVERIFY(sheet.uploadedPicture()->startsWith("/uploads/group-images/"));
    QCOMPARE(bannerText(), QString("Group image uploaded successfully!"));
    // Kept as a copy, to compare with after the refused upload.
    const QString uploaded = *sheet.uploadedPicture();

    // Bytes that are no picture are refused, and the earlier upload stays.
    const QString text = _files.filePath("notes.jpg");
    // The name ends in .jpg but the content is plain text, so the refusal has to come from the
    // bytes.
    QFile notes(text);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("just some words");
    // Closing writes the buffered text to disk before the upload is given the path.
    notes.close();
    QVERIFY(waitForTask(sheet._uploadGroupImageToServer(text)));
    QCOMPARE(bannerText(), QString("Failed to upload group image"));
    QCOMPARE(sheet.uploadedPicture(), std::optional<QString>(uploaded));
    QVERIFY(!sheet.isUploading());

    // Showing the sheet also started a code check; it has to end so that the group is created with
    // a settled code.
    QTRY_VERIFY(!sheet.isGenerating());
    groupsType(sheet.findChild<app::QuillonTextField*>("group_name_field"), "Pictured");
    QVERIFY(waitForTask(sheet._createGroup()));
    QTRY_COMPARE(serverGroups().size(), 2u);
    // The group stores the path that the upload returned, so the upload has to finish before the
    // creation.
    QCOMPARE(serverGroups().back()["groupImage"], Json(uploaded.toStdString()));
  }

  void aPickerFailureIsReported() {
    server().withState(&groupsLeaveNightRiders);
    auto page = openAccount(0);
    // A failed pick carries an error text and no path. The driver sees a general message instead
    // of "no camera", and nothing is uploaded.
    app::ImagePicker::setHandlerForTesting([](app::ImageSource, app::ImagePickOptions) {
      return app::ImagePickResult{{}, QStringLiteral("no camera")};
    });
    app::CreateGroupSheet sheet(page.get(), true);
    sheet.show();
    auto picking = sheet._pickGroupImage();
    QTRY_VERIFY(topSheet<QWidget>("image_source_sheet"));
    click(topSheet<QWidget>("source_camera"));
    QVERIFY(waitForTask(std::move(picking)));
    QCOMPARE(bannerText(), QString("Failed to pick image. Please try again."));
    QVERIFY(!sheet.uploadedPicture());
    QCOMPARE(server().requestCount("/api/movexa/group-image"), 0);
  }

  void joinWithWrongThenRightCode() {
    server().withState(&groupsLeaveNightRiders);
    auto page = openAccount(0);
    click(page->findChild<QWidget*>("groups_join"));
    QTRY_VERIFY(topSheet<QWidget>("join_group_sheet"));
    auto* sheet = topSheet<app::JoinGroupSheet>("join_group_sheet");
    auto* field = sheet->findChild<app::QuillonTextField*>("join_code_field");
    auto* join = sheet->findChild<app::QuillonButton*>("join_group_button");
    // Seven digits are one short, so the button stays disabled and its label says what is needed.
    groupsType(field, "9999999");
    QCOMPARE(groupsButtonLabel(join), QString("Enter 8-Digit Code"));
    QVERIFY(!join->options().onPressed);
    // Of "90" only the 9 still fits: it completes the eight digits, and the 0 is dropped.
    groupsType(field, "90");
    QCOMPARE(field->text(), QString("99999999"));
    QCOMPARE(groupsButtonLabel(join), QString("Join Group"));
    // The code is well formed but belongs to no group. The sheet stays open and keeps the code, so
    // that it can be corrected.
    click(join);
    QTRY_COMPARE(bannerText(), QString("Group not found. Please check the code."));
    QVERIFY(topSheet<QWidget>("join_group_sheet"));
    QCOMPARE(field->text(), QString("99999999"));

    // The field is full at eight digits, so it has to be emptied before another code can be typed.
    field->setText(QString());
    groupsType(field, "48213907");
    click(join);
    QTRY_VERIFY(!topSheet<QWidget>("join_group_sheet"));
    QTRY_COMPARE(page->groups().size(), 1u);
    QCOMPARE(bannerText(), QString("Successfully joined group \"Night Riders\"!"));
    // Three members were left after the driver was taken out, and joining makes four.
    QCOMPARE(page->groups().front()["memberCount"], Json(4));
  }

  void joinAsAMemberOrWithoutAnId() {
    auto page = openAccount(1);
    // After the failed load the page believes the driver has no group, so the join gets past the
    // sheet's own check and the dev server answers that the driver is already a member.
    server().setFault("/api/movexa-groups/user/:user", ds::Fault{.status = 500});
    QVERIFY(waitForTask(page->_loadUserGroups()));
    app::JoinGroupSheet sheet(page.get(), true);
    sheet.show();
    groupsType(sheet.findChild<app::QuillonTextField*>("join_code_field"), "48213907");
    QVERIFY(waitForTask(sheet._joinGroup()));
    QCOMPARE(bannerText(), QString("You are already a member of this group."));

    // Both keys have to go, since either could supply the user's id. The sheet then stops before
    // sending, which the unchanged request count shows.
    page->accountMap()->erase("userId");
    page->accountMap()->erase("id");
    const int sent = server().requestCount("/api/movexa-groups/movexa/join");
    QVERIFY(waitForTask(sheet._joinGroup()));
    QCOMPARE(bannerText(), QString("User ID not available. Please reload the page."));
    QCOMPARE(server().requestCount("/api/movexa-groups/movexa/join"), sent);
  }

  // In the demo data the driver hosts a group of four, so the settings offer the host's rows and
  // three others to hand the role to.
  void theHostTransfersTheRole() {
    auto page = openAccount(1);
    click(page->findChild<QWidget*>("group_settings_button"));
    QTRY_VERIFY(topSheet<QWidget>("group_settings_sheet"));
    auto* sheet = topSheet<app::GroupSettingsSheet>("group_settings_sheet");
    QVERIFY(sheet->findChild<QWidget*>("settings_host_row"));
    QVERIFY(sheet->findChild<QWidget*>("settings_delete"));
    QCOMPARE(sheet->findChildren<QWidget*>("member_you").size(), 1);
    QCOMPARE(sheet->findChildren<QWidget*>("settings_member").size(), 4);
    // Started without waiting, because the task ends only after a candidate has been clicked in
    // the sheet it opens.
    auto transferring = sheet->_showTransferHostModal();
    QTRY_VERIFY(topSheet<QWidget>("transfer_host_sheet"));
    const QList<QWidget*> candidates =
        topSheet<QWidget>("transfer_host_sheet")->findChildren<QWidget*>("transfer_candidate");
    QCOMPARE(candidates.size(), 3);
    click(candidates.front());
    QVERIFY(waitForTask(std::move(transferring)));
    // The settings sheet closes after the transfer, since the record it was built from still names
    // the old host. The page's own list follows later, so its isHost is polled as well.
    QTRY_VERIFY(!topSheet<QWidget>("group_settings_sheet"));
    QCOMPARE(bannerText(), QString("Host role transferred to Sanne Visser successfully!"));
    QCOMPARE(serverGroups().front()["hostUserId"], Json("2011"));
    QTRY_COMPARE(page->groups().front()["isHost"], Json(false));
  }

  // The role is moved to another member before the page loads, so the same group now appears
  // without the rows for the host, transfer and deletion.
  void aMemberSeesLeaveOnlyAndLeaves() {
    server().withState([](ds::DevState& state) {
      Json& group = state.movexaGroups.front();
      group["hostUserId"] = "2011";
      // Assigning the comparison to every member leaves exactly the one named in hostUserId as
      // host, and takes the mark from the driver.
      for (Json& m : group["members"]) m["isHost"] = m["userId"] == Json("2011");
    });
    auto page = openAccount(1);
    app::GroupSettingsSheet sheet(page.get(), page->groups().front(), true);
    sheet.show();
    QVERIFY(!sheet.findChild<QWidget*>("settings_host_row"));
    QVERIFY(!sheet.findChild<QWidget*>("settings_transfer"));
    QVERIFY(!sheet.findChild<QWidget*>("settings_delete"));
    auto* leave = sheet.findChild<app::QuillonListTile*>("settings_leave");
    QCOMPARE(leave->subtitleLine()->text(), QString("Remove yourself from this group"));
    QVERIFY(waitForTask(sheet._leaveGroup()));
    QCOMPARE(bannerText(), QString("You have left the group \"Night Riders\""));
    QTRY_VERIFY(page->groups().empty());
    // Leaving removes the driver alone: the group stays on the dev server with three of its four
    // members.
    QCOMPARE(serverGroups().front()["members"].size(), 3u);
  }

  void deleteIsTheHostsAlone() {
    auto page = openAccount(1);
    // A copy, so it goes on saying host while the role moves on the dev server. The sheet
    // therefore offers the deletion, and the refusal has to come from the backend.
    Json record = page->groups().front();
    // The record still says host, but the backend has moved the role on.
    server().withState(
        [](ds::DevState& state) { state.movexaGroups.front()["hostUserId"] = "2011"; });
    {
      // The block destroys this sheet before the second one is built from the same record.
      app::GroupSettingsSheet sheet(page.get(), record, true);
      sheet.show();
      QVERIFY(waitForTask(sheet._deleteGroup()));
      QCOMPARE(bannerText(), QString("Failed to delete group"));
      QCOMPARE(app::TopNotification::currentBanner()->title(), QString("Delete Failed"));
      QVERIFY(!sheet.isBusy());
      // The rows are built again once the request has ended.
      QTRY_COMPARE(sheet.findChildren<app::QuillonListTile*>("settings_delete").size(), 1);
      // After the refusal the row can be tapped again, so the driver may retry without reopening
      // the sheet.
      QVERIFY(sheet.findChild<app::QuillonListTile*>("settings_delete")->isTappable());
      QCOMPARE(serverGroups().size(), 1u);
    }
    server().withState(
        [](ds::DevState& state) { state.movexaGroups.front()["hostUserId"] = "demo.driver"; });
    // The role is back with the driver, so the old record and the dev server agree again and the
    // same call now deletes the group.
    app::GroupSettingsSheet sheet(page.get(), record, true);
    sheet.show();
    QVERIFY(waitForTask(sheet._deleteGroup()));
    QCOMPARE(bannerText(), QString("Group \"Night Riders\" has been deleted successfully."));
    QVERIFY(serverGroups().empty());
    QTRY_VERIFY(page->groups().empty());
  }

  // While a sheet is open the section's buttons are gone but keep their room: the group card
  // stays under the pointer when the sheet opens and closes.
  void openSheetsLeaveTheSectionInPlace() {
    auto page = openAccount(1);
    auto* scroll = page->findChild<QScrollArea*>("account_scroll");
    QVERIFY(scroll && scroll->widget());
    // Gives the top of the visible group card within the scrolled content, so scrolling does not
    // change it, or -1 when no card is visible. Cards with the same name that are hidden are
    // passed over.
    const auto cardTop = [&] {
      for (QWidget* card : page->findChildren<QWidget*>("group_card")) {
        if (card->isVisible()) return card->mapTo(scroll->widget(), QPoint(0, 0)).y();
      }
      return -1;
    };
    // True if at least one widget of that name is visible. Looking at the first match alone could
    // hit a hidden one.
    const auto shown = [&](const char* name) {
      for (QWidget* w : page->findChildren<QWidget*>(name)) {
        if (w->isVisible()) return true;
      }
      return false;
    };
    const int top = cardTop();
    // Also rules out the -1 of a missing card, which would make the later comparisons equal for
    // the wrong reason.
    QVERIFY(top > 0);
    QVERIFY(shown("groups_create") && shown("group_chat_button"));
    click(page->findChild<QWidget*>("group_chat_button"));
    QTRY_VERIFY(topSheet<QWidget>("group_chat_sheet"));
    // The buttons go a little after the sheet has opened, so their absence is polled before the
    // card's position is compared.
    QTRY_VERIFY(!shown("groups_create") && !shown("group_chat_button"));
    QCOMPARE(cardTop(), top);
    closeTopSheet();
    QTRY_VERIFY(shown("groups_create") && shown("group_chat_button"));
    QCOMPARE(cardTop(), top);
  }

  void chatLoadsSendsAndKeepsAFailedText() {
    auto page = openAccount(1);
    click(page->findChild<QWidget*>("group_chat_button"));
    QTRY_VERIFY(topSheet<QWidget>("group_chat_sheet"));
    // Unlike the create sheet, the chat marks a sheet as open but leaves the dock flag alone.
    QVERIFY(app::bottomSheetOpenNotifier().value());
    QVERIFY(!app::hideDockNotifier().value());
    auto* chat = topSheet<app::GroupChatSheet>("group_chat_sheet");
    QTRY_VERIFY(!chat->isLoadingMessages());
    // The demo group starts with three messages, of which only the second is the driver's own; the
    // counts below build on that.
    QCOMPARE(chat->entries().size(), 3u);
    QCOMPARE(chat->entries()[1]["isMe"], Json(true));
    QCOMPARE(chat->findChildren<QWidget*>("chat_bubble_mine").size(), 1);

    auto* field = chat->findChild<app::QuillonTextField*>("chat_field");
    // Spaces alone are no message: no entry is added and no request is sent.
    groupsType(field, "   ");
    QVERIFY(waitForTask(chat->sendMessage()));
    QCOMPARE(chat->entries().size(), 3u);
    QCOMPARE(server().requestCount("/api/group-messages/send"), 0);

    field->setText("On my way");
    QVERIFY(waitForTask(chat->sendMessage()));
    QCOMPARE(chat->entries().size(), 4u);
    // The field is emptied by a send, ready for the next text.
    QCOMPARE(field->text(), QString());
    const Json stored = serverGroups().front()["messages"].back();
    QCOMPARE(stored["message_text"], Json("On my way"));
    QCOMPARE(stored["sender_id"], Json("demo.driver"));
    // The message carries the first name only, although the session stores "Jonas Berger".
    QCOMPARE(stored["sender_name"], Json("Jonas"));

    // The fault applies to a single request, so the retry below gets through without clearing it.
    server().setFault("/api/group-messages/send", ds::Fault{.status = 500, .times = 1});
    field->setText("Running late");
    QVERIFY(waitForTask(chat->sendMessage()));
    // The failed text stays in the chat as fifth entry with a mark, while the dev server still
    // holds four messages.
    QCOMPARE(chat->entries().size(), 5u);
    QCOMPARE(chat->entries().back()["text"], Json("Running late"));
    QTRY_VERIFY(chat->findChild<QWidget*>("chat_not_sent"));
    QCOMPARE(serverGroups().front()["messages"].size(), 4u);
    // Clicking the mark sends the same text again. The stored messages grow to five, and the mark
    // goes once the send has succeeded.
    click(chat->findChild<QWidget*>("chat_not_sent"));
    QTRY_COMPARE(serverGroups().front()["messages"].size(), 5u);
    QTRY_VERIFY(!chat->findChild<QWidget*>("chat_not_sent"));

    // The gear swaps the chat for the settings of the same group.
    click(chat->findChild<QWidget*>("chat_settings"));
    QTRY_VERIFY(topSheet<QWidget>("group_settings_sheet"));
    QVERIFY(!topSheet<QWidget>("group_chat_sheet"));
  }

  // All 400 messages have the same created_at, so the order expected below is simply the order in
  // which they are stored.
  void aLongChatBuildsItsNewestRowsFirst() {
    server().withState([](ds::DevState& state) {
      Json messages = Json::array();
      for (int i = 0; i < 400; ++i) {
        const bool mine = i % 3 == 0;
        messages.push_back(Json{{"id", i + 1},
                                {"sender_id", mine ? "demo.driver" : "2011"},
                                {"sender_name", mine ? "Jonas Berger" : "Sanne Visser"},
                                {"created_at", "2025-03-01T07:40:00Z"},
                                {"message_text", "Note " + std::to_string(i)}});
      }
      state.movexaGroups.front()["messages"] = messages;
    });
    auto page = openAccount(1);
    app::GroupChatSheet chat(page.get(), page->groups().front(), true);
    // A fixed size makes the list overflow its viewport, without which there would be no range to
    // scroll.
    chat.resize(520, 700);
    chat.show();
    QTRY_VERIFY(!chat.isLoadingMessages());
    QCOMPARE(chat.entries().size(), 400u);
    auto* list = chat.findChild<QScrollArea*>("chat_list");
    QVERIFY(list);
    QScrollBar* bar = list->verticalScrollBar();
    // Finds a visible message by its exact text. Null means that its row is not built or not
    // shown, which is how the checks below tell built rows from the rest.
    const auto note = [&chat](const QString& wanted) -> QLabel* {
      for (QLabel* text : chat.findChildren<QLabel*>("chat_text")) {
        if (text->text() == wanted && text->isVisible()) return text;
      }
      return nullptr;
    };
    // Measures within the list's content, not the viewport, so two rows can be compared wherever
    // the list is scrolled. The label must not be null, so it is looked up with note() only after
    // a wait has found it.
    const auto top = [list](QLabel* label) { return label->mapTo(list->widget(), QPoint()).y(); };

    // Opened at the newest message, in view; the oldest are not built.
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0 && bar->value() == bar->maximum(), 20000);
    QTRY_VERIFY(note("Note 399"));
    QVERIFY(list->viewport()->rect().contains(note("Note 399")->mapTo(list->viewport(), QPoint())));
    // Fewer than 100 labels for 400 messages show that only the newest part has been built.
    QVERIFY(chat.findChildren<QLabel*>("chat_text").size() < 100);
    QVERIFY(!note("Note 0"));

    // Scrolling up brings the older rows, above the newer ones.
    QTRY_VERIFY_WITH_TIMEOUT((bar->setValue(0), note("Note 0") != nullptr), 20000);
    // Rows built later must still take their place in the order of the messages: 0 above 1, and
    // 200 above 399.
    QVERIFY(top(note("Note 0")) < top(note("Note 1")));
    QVERIFY(top(note("Note 200")) < top(note("Note 399")));

    // A send keeps the rows built, adds the new one at the end and runs down to it, also when
    // the machine stalls right after the send: the run's start and the new row's layout then
    // come in the same turn of the event loop.
    chat.findChild<app::QuillonTextField*>("chat_field")->setText("Last one");
    // The send is started here and awaited only after the pause, so the pause falls in the middle
    // of it.
    QCoro::Task<void> send = chat.sendMessage();
    // qSleep() blocks the thread without running the event loop, unlike qWait(). Replies and
    // timers pile up for 150 ms and are then handled together.
    QTest::qSleep(150);
    QVERIFY(waitForTask(std::move(send)));
    QCOMPARE(chat.entries().size(), 401u);
    // Finding the oldest note as well shows that the send did not throw away the rows built by
    // scrolling.
    QTRY_VERIFY_WITH_TIMEOUT(note("Last one") && note("Note 0"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() == bar->maximum(), 20000);
    // Nothing that settles later takes the view off the end.
    QTest::qWait(400);
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(top(note("Note 399")) < top(note("Last one")));
    QVERIFY(list->viewport()->rect().contains(note("Last one")->mapTo(list->viewport(), QPoint())));
  }

  void aFailedLoadShowsTheEmptyChat() {
    auto page = openAccount(1);
    server().setFault("/api/group-messages/:group", ds::Fault{.status = 500});
    // The record is made by hand: it has no name, so the title falls back to "Unnamed Group", and
    // its members are plain numbers, since only their count is shown.
    app::GroupChatSheet chat(
        page.get(), Json{{"groupId", "grp-night-riders"}, {"members", Json::array({1, 2})}}, true);
    chat.show();
    QCOMPARE(chat.findChild<QLabel*>("chat_title")->text(), QString("Unnamed Group"));
    QCOMPARE(chat.findChild<QLabel*>("chat_member_count")->text(), QString("2 members"));
    // Checked directly after show(), before the test waits on the event loop, so the reply to the
    // load has not been handled yet.
    QVERIFY(chat.findChild<QWidget*>("chat_loading"));
    QTRY_VERIFY(!chat.isLoadingMessages());
    // A failed load ends in the same view as a chat without messages, with its invitation to write
    // the first one.
    QTRY_VERIFY(chat.findChild<QWidget*>("chat_empty"));
    QCOMPARE(chat.findChild<QLabel*>("chat_empty_hint")->text(),
             QString("Send the first message to\nstart the conversation"));
  }

  void anotherDriversGroupStaysClosed() {
    auto page = openAccount(1);
    // Another driver's name in the body is refused, whatever the page holds.
    (*page->accountMap())["userId"] = "someone.else";
    // The session's token still belongs to demo.driver, so the name the page supplies and the
    // signed-in driver no longer agree.
    app::GroupChatSheet chat(page.get(), page->groups().front(), true);
    chat.show();
    QTRY_VERIFY(!chat.isLoadingMessages());
    chat.findChild<app::QuillonTextField*>("chat_field")->setText("spoofed");
    QVERIFY(waitForTask(chat.sendMessage()));
    QTRY_VERIFY(chat.findChild<QWidget*>("chat_not_sent"));
    // The text stays visible in the chat as not sent, and the dev server keeps its three original
    // messages.
    QCOMPARE(serverGroups().front()["messages"].size(), 3u);
    app::GroupSettingsSheet settings(page.get(), page->groups().front(), true);
    settings.show();
    // Deleting is refused for the same mismatch, although the record passed to the sheet names the
    // driver as host, and the group stays.
    QVERIFY(waitForTask(settings._deleteGroup()));
    QCOMPARE(bannerText(), QString("Failed to delete group"));
    QCOMPARE(serverGroups().size(), 1u);
  }
};

TELLUMO_TEST_MAIN(TestMovexaAccountGroups)
#include "test_movexa_account_groups.moc"
