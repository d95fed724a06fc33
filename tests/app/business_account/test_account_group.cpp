// The team group of the Account tab against the stand-in: the load and what keeps or clears the
// group, the card and the sheets by role, leaving, deleting, handing over, the group picture,
// joining (one step when moving), creating and the one-group rule.
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QtCore/qfloat16.h>
#include "support/test_main.h"

#include "account_test_support.h"
#include "business_test_support.h"
#include "modules/business/pages/business_account/business_account_page.h"
#include "shared/services/image_picker.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_text_line.h"
#include "tellumo/devserver/dev_state.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;
using namespace tellumo::test::account;

namespace {

const char* const kGroupRoutes[] = {
    "/business_groups/current",       "/business_groups/:id/members",
    "/business_groups/leave",         "/business_groups/:id/delete",
    "/business_groups/:id/transfer-admin", "/business_groups/:id/profile-image",
    "/business_groups/join",          "/business_groups/create"};

// A member of the tab's current group; null while there is none.
Json groupValue(const BusinessAccountPage* page, const char* key) {
  const Json& group = page->currentGroup();
  // A missing key gives null as well, so a polling QTRY_COMPARE can ask for a value before the
  // group or the key has arrived.
  return group.is_object() && group.contains(key) ? group.at(key) : Json();
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, with init before and cleanup
// after each one, and again for each row of a table. The helpers stand under plain private so that
// they are not taken for cases.
class TestAccountGroup final : public QObject {
  Q_OBJECT

 private slots:
  // Each case starts with the fixture groups, signed in as the admin of the five-member group.
  void init() { _env = std::make_unique<SellerEnvironment>(); }
  void cleanup() {
    // The window goes first, because its page works with the environment that is destroyed below.
    _window.reset();
    // The handler is static and would outlive the case, so a later one would get this case's
    // picture instead of the normal picker.
    ImagePicker::setHandlerForTesting(nullptr);
    _env.reset();
  }

  void adminsGroupOnTheCard();
  void failedLoadsKeepTheGroup_data();
  void failedLoadsKeepTheGroup();
  void noGroupClearsTheCard();
  void settingsFollowTheRole();
  void membersSheet();
  void leaving();
  void deleting();
  void sheetsOfAGroupGoneClose_data();
  void sheetsOfAGroupGoneClose();
  void handOver();
  void groupPicture();
  void joinMovesInOneStep();
  void joinRefusals();
  void create();
  void createRefusedWhileInAGroup();

 private:
  // Signs `username` in (adding the seller to the stand-in when the fixtures lack them).
  void signInAs(const std::string& username);
  BusinessAccountPage* openAccount();
  int groupRequests();
  Json stateGroup(qint64 id);

  // Declared before the window, so that implicit destruction, which runs in reverse order, also
  // removes the window first.
  std::unique_ptr<SellerEnvironment> _env;
  std::unique_ptr<BusinessWindow> _window;
};

// Stores a token for the user where the app looks for its session. It has to run before
// openAccount, since the page loads the profile and the group as whoever is signed in at that
// time.
void TestAccountGroup::signInAs(const std::string& username) {
  _env->server.server().withState([&](devserver::DevState& state) {
    // This return leaves only the lambda. A seller who already exists is not added twice but still
    // gets a token below.
    if (state.users.byLogin(username)) return;
    devserver::User user;
    user.userType = "Business";
    user.username = username;
    user.email = username + "@tellumo.example";
    user.companyName = "Solo Farm";
    state.users.add(user);
  });
  _env->plugins.secureStorage()[QStringLiteral("auth_token")] =
      QString::fromStdString(_env->server.issueToken(username));
}

// Replaces the window and returns its page once the profile and the group have each been loaded
// once. The cases that reset _window take the new pointer from here before they go on.
BusinessAccountPage* TestAccountGroup::openAccount() {
  _window = std::make_unique<BusinessWindow>();
  auto* page = _window->host(new BusinessAccountPage());
  // On failure QTRY_COMPARE executes a return without a value, which does not compile in a
  // function that returns a pointer. The void lambda takes that return. A timeout therefore marks
  // the test as failed, but the page is still handed back.
  [&] {
    QTRY_COMPARE(page->profileLoadsFinished(), 1);
    QTRY_COMPARE(page->groupLoadsFinished(), 1);
  }();
  return page;
}

// Adds up the requests to all group routes. Comparing the sum before and after an action shows
// that it sent nothing, whichever route it might have used.
int TestAccountGroup::groupRequests() {
  int count = 0;
  for (const char* route : kGroupRoutes) count += _env->server.server().requestCount(route);
  return count;
}

// Looks at the server's groups and not at the page, so a case can tell a real change from one that
// is only displayed. The result is a copy, and it is null when no group has the id, which is how a
// deleted group is recognised.
Json TestAccountGroup::stateGroup(qint64 id) {
  return _env->server.server().withState([id](devserver::DevState& state) {
    for (const Json& group : state.businessGroups) {
      if (group.value("id", qint64(0)) == id) return group;
    }
    return Json();
  });
}

void TestAccountGroup::adminsGroupOnTheCard() {
  BusinessAccountPage* page = openAccount();
  const Json& group = page->currentGroup();
  QCOMPARE(group.at("role"), Json("admin"));
  QCOMPARE(group.at("memberCount"), Json(5));
  QVERIFY(page->_isCurrentGroupAdmin());
  QWidget* card = page->findChild<QWidget*>("group_card_in_group");
  QVERIFY(card);
  QCOMPARE(lineText(card, "group_title"), QStringLiteral("Skåne Harvest Collective"));
  // The highlighted status marks an admin; a member's card has "group_status" instead.
  QVERIFY(card->findChild<QWidget*>("group_status_highlighted"));
  // The add button belongs to the card without a group. Inside a group the tiles for members and
  // managing take its place.
  QVERIFY(!card->findChild<QWidget*>("group_add_button"));
  QVERIFY(card->findChild<QWidget*>("group_tile_members"));
  QVERIFY(card->findChild<QWidget*>("group_tile_manage"));
  auto* subtitle = card->findChild<QLabel*>("group_subtitle");
  QCOMPARE(subtitle->text(), QStringLiteral("Group Admin • Code: 48213907"));
}

void TestAccountGroup::failedLoadsKeepTheGroup_data() {
  QTest::addColumn<int>("status");
  QTest::addColumn<bool>("truncated");
  QTest::newRow("server error") << 500 << false;
  QTest::newRow("refused session") << 401 << false;
  // Here it is the cut-off body that makes the load fail, not an error status.
  QTest::newRow("broken body") << 0 << true;
}

void TestAccountGroup::failedLoadsKeepTheGroup() {
  QFETCH(int, status);
  QFETCH(bool, truncated);
  BusinessAccountPage* page = openAccount();
  devserver::Fault fault;
  fault.status = status;
  fault.truncateBody = truncated;
  // Set only now, after openAccount has loaded group 7, because the case is about a group that is
  // already shown.
  _env->server.server().setFault("/business_groups/current", fault);
  // This says only that the load came to an end. Whether the group survived is checked by the
  // lines below.
  QVERIFY(waitForTask(page->_loadCurrentGroup()));
  QCOMPARE(groupValue(page, "id"), Json(7));
  QVERIFY(page->findChild<QWidget*>("group_card_in_group"));
}

void TestAccountGroup::noGroupClearsTheCard() {
  BusinessAccountPage* page = openAccount();
  // The backend's word that the seller is in no group clears the one shown.
  _env->server.server().withState([](devserver::DevState& state) { state.businessGroups.clear(); });
  // Unlike the failed loads above, this one succeeds and its answer holds no group, so the old one
  // must go.
  QVERIFY(waitForTask(page->_loadCurrentGroup()));
  QVERIFY(page->currentGroup().is_null());
  QWidget* card = page->findChild<QWidget*>("group_card_no_group");
  QVERIFY(card);
  QCOMPARE(lineText(card, "group_title"), QStringLiteral("No Group"));
  QVERIFY(card->findChild<QWidget*>("group_add_button"));
  QVERIFY(card->findChild<QWidget*>("group_tile_join"));
  QVERIFY(card->findChild<QWidget*>("group_tile_explore"));
  // Taken right before the tap, so that the requests of the two loads above are not counted
  // against the explore sheet.
  const int before = groupRequests();
  tap(card, "group_tile_explore");
  QTRY_VERIFY(openSheetWith("explore_groups_sheet"));
  QCOMPARE(groupRequests(), before);
}

void TestAccountGroup::settingsFollowTheRole() {
  BusinessAccountPage* page = openAccount();
  page->_showGroupSettingsModal(true);
  QTRY_VERIFY(openSheetWith("group_settings_sheet"));
  QWidget* sheet = openSheetWith("group_settings_sheet");
  for (const char* row : {"group_update_image", "group_transfer", "group_delete"}) {
    // The row's name is the message, so a failure tells which of the three is missing.
    QVERIFY2(sheet->findChild<QWidget*>(row), row);
  }
  // The roles exclude each other's exit: an admin may delete but not leave, a member may leave but
  // not delete.
  QVERIFY(!sheet->findChild<QWidget*>("group_leave"));
  QCOMPARE(lineText(sheet, "group_settings_details"), QStringLiteral("Code: 48213907 • 5 Members"));
  QVERIFY(sheet->findChild<QWidget*>("group_detail_website"));
  QWidget* members = sheet->findChild<QWidget*>("group_members_row");
  // Three names are written out and the rest counted: five members minus three gives "2 more". The
  // text is polled because it need not be complete when the sheet opens.
  QTRY_COMPARE(lineText(members, "option_subtitle"),
               QStringLiteral("@demo.seller, @demo.static, @erik.holm and 2 more"));
  press(sheet, "group_settings_close");
  QTRY_VERIFY(!openSheetWith("group_settings_sheet"));

  // A member of the same group: only the way out.
  _window.reset();
  // The role arrives with the group, so another role needs another user and a newly opened page.
  signInAs("demo.static");
  page = openAccount();
  QCOMPARE(page->currentGroup().at("role"), Json("member"));
  QVERIFY(page->findChild<QWidget*>("group_status"));
  page->_showGroupSettingsModal(true);
  QTRY_VERIFY(openSheetWith("group_settings_sheet"));
  sheet = openSheetWith("group_settings_sheet");
  QVERIFY(sheet->findChild<QWidget*>("group_leave"));
  QVERIFY(!sheet->findChild<QWidget*>("group_delete"));
}

void TestAccountGroup::membersSheet() {
  BusinessAccountPage* page = openAccount();
  page->_showGroupMembersModal(true, false);
  QTRY_VERIFY(openSheetWith("group_members_list"));
  QWidget* list = openSheetWith("group_members_list");
  // Rows are named after their members, so the common start of the name finds them all without
  // listing the fixture's users.
  QCOMPARE(list->findChildren<QWidget*>(QRegularExpression("^member_row_")).size(), 5);
  QWidget* own = list->findChild<QWidget*>("member_row_demo.seller");
  QVERIFY(own->findChild<QWidget*>("member_you"));
  QVERIFY(!own->findChild<QWidget*>("member_more"));
  // Five rows, less the seller's own, leave four menus. Nobody can act on themselves from this
  // list.
  QCOMPARE(list->findChildren<QuillonButton*>("member_more").size(), 4);
  QCOMPARE(lineText(list->findChild<QWidget*>("member_row_anna.lund"), "member_name"),
           QStringLiteral("Anna"));

  // Removing a member is not offered by the backend: the choice says so and sends nothing.
  const int before = groupRequests();
  press(list->findChild<QWidget*>("member_row_erik.holm"), "member_more");
  QTRY_VERIFY(openSheetWith("member_remove"));
  auto* remove = qobject_cast<QWidget*>(openSheetWith("member_remove"));
  QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
  QTRY_COMPARE(currentBannerText(), QStringLiteral("Coming Soon!"));
  QTRY_VERIFY(!openSheetWith("member_remove"));
  QCOMPARE(groupRequests(), before);
  // The server's list is checked too: five members must remain, besides no request having been
  // sent.
  QCOMPARE(stateGroup(7).at("members").size(), std::size_t(5));
}

void TestAccountGroup::leaving() {
  BusinessAccountPage* page = openAccount();
  // An admin is refused before anything is sent.
  int before = _env->server.server().requestCount("/business_groups/leave");
  // An empty optional would not equal one that holds false, so this demands both that the call
  // finished and that it reported a failure.
  QCOMPARE(waitForTask(page->_leaveGroup()), std::optional(false));
  QCOMPARE(currentBannerText(),
           QStringLiteral(
               "Admins cannot leave the group. Transfer admin role first or delete the group."));
  QCOMPARE(_env->server.server().requestCount("/business_groups/leave"), before);

  _window.reset();
  signInAs("demo.static");
  page = openAccount();
  // A refusal shows the backend's text and keeps the group.
  devserver::Fault refused;
  refused.status = 403;
  refused.times = 1;
  _env->server.server().setFault("/business_groups/leave", refused);
  QCOMPARE(waitForTask(page->_leaveGroup()), std::optional(false));
  QCOMPARE(currentBannerText(), QStringLiteral("Injected fault"));
  QVERIFY(page->currentGroup().is_object());

  page->_showLeaveGroupDialog(true);
  QTRY_VERIFY(openSheetWith("leave_group_sheet"));
  QCOMPARE(lineText(openSheetWith("leave_group_sheet"), "leave_group_name"),
           QStringLiteral("\"Skåne Harvest Collective\""));
  press(openSheetWith("leave_group_sheet"), "leave_group_confirm");
  QTRY_COMPARE(currentBannerText(), QStringLiteral("Successfully left the group"));
  QTRY_VERIFY(page->findChild<QWidget*>("group_card_no_group"));
  // One load from opening the page and one after leaving. The refused attempt must not have caused
  // another, or the count would go past two.
  QTRY_COMPARE(page->groupLoadsFinished(), 2);
  QVERIFY(page->currentGroup().is_null());
  // Five members less the one who left, seen from the server.
  QCOMPARE(stateGroup(7).at("members").size(), std::size_t(4));
}

void TestAccountGroup::deleting() {
  BusinessAccountPage* page = openAccount();
  devserver::Fault failed;
  failed.status = 500;
  failed.times = 1;
  // A fault is set here for the actual path of group 7, while the request counts in this class are
  // asked for by the pattern with ":id".
  _env->server.server().setFault("/business_groups/7/delete", failed);
  // Tells only that the call ended, which it also does after a refusal; the banner and the kept
  // group show the outcome.
  QVERIFY(waitForTask(page->_deleteGroup()));
  QCOMPARE(currentBannerText(), QStringLiteral("Injected fault"));
  QVERIFY(page->currentGroup().is_object());

  page->_showDeleteGroupDialog(true);
  QTRY_VERIFY(openSheetWith("delete_group_sheet"));
  press(openSheetWith("delete_group_sheet"), "delete_group_confirm");
  QTRY_COMPARE(currentBannerText(), QStringLiteral("Group deleted successfully"));
  QTRY_VERIFY(page->findChild<QWidget*>("group_card_no_group"));
  // Null means the group is gone from the server and not merely from the card.
  QVERIFY(stateGroup(7).is_null());
}

void TestAccountGroup::sheetsOfAGroupGoneClose_data() {
  QTest::addColumn<bool>("tabs");
  // How the group ends for the seller: "left" through the sheets, "deleted" by its admin through
  // them, or "elsewhere" (the next load finds no group).
  QTest::addColumn<QString>("end");
  // Two ways of showing sheets times three endings make six rows, with names such as "tabs, left"
  // or "side sheets, elsewhere".
  for (const bool tabs : {true, false}) {
    for (const char* end : {"left", "deleted", "elsewhere"}) {
      const QByteArray name = QByteArray(tabs ? "tabs, " : "side sheets, ") + end;
      QTest::newRow(name.constData()) << tabs << QString::fromLatin1(end);
    }
  }
}

// The settings sheet and what opened from it are about one group. Once the seller is out of it
// (left or deleted through the sheets, or the next load finds no group) they close: none stays
// behind offering to leave or delete again, or comes back when a later sheet closes.
void TestAccountGroup::sheetsOfAGroupGoneClose() {
  QFETCH(bool, tabs);
  QFETCH(QString, end);
  const bool leftHere = end == QLatin1String("left");
  const bool deleted = end == QLatin1String("deleted");
  // demo.seller is the admin of the demo group, demo.static a member.
  if (!deleted) signInAs("demo.static");
  BusinessAccountPage* page = openAccount();
  // With a panel host in the window the sheets become entries of the desktop stack; without one
  // they open on their own.
  if (tabs) _window->layout()->addWidget(QuillonBottomSheet::buildDesktopPanelHost(false, 520));
  page->_showGroupSettingsModal(true);
  QTRY_VERIFY(openSheetWith("group_settings_sheet"));
  page->_showGroupMembersModal(true, false);
  QTRY_VERIFY(openSheetWith("group_members_list"));
  // With tabs the settings and the members list are two entries of one stack. Otherwise the stack
  // stays empty although both sheets are open, so closing has to work by two different ways.
  QCOMPARE(TellumoDesktopSheetStackController::instance().entries().size(), tabs ? 2 : 0);

  // The same group loaded again keeps them open.
  QVERIFY(waitForTask(page->_loadCurrentGroup()));
  QVERIFY(openSheetWith("group_settings_sheet") && openSheetWith("group_members_list"));

  // Counted just before the group ends, so that the checks at the bottom see only what this ending
  // sends.
  const int leaves = _env->server.server().requestCount("/business_groups/leave");
  const int deletes = _env->server.server().requestCount("/business_groups/:id/delete");
  if (deleted) {
    // The settings sheet gives way to the question; the members list stays open under it.
    tap(openSheetWith("group_settings_sheet"), QStringLiteral("group_delete"));
    QTRY_VERIFY(openSheetWith("delete_group_sheet"));
    QVERIFY(openSheetWith("group_members_list"));
    press(openSheetWith("delete_group_sheet"), "delete_group_confirm");
    QTRY_COMPARE(currentBannerText(), QStringLiteral("Group deleted successfully"));
    QVERIFY(stateGroup(7).is_null());
  } else if (leftHere) {
    tap(openSheetWith("group_settings_sheet"), QStringLiteral("group_leave"));
    QTRY_VERIFY(openSheetWith("leave_group_sheet"));
    press(openSheetWith("leave_group_sheet"), "leave_group_confirm");
    QTRY_COMPARE(currentBannerText(), QStringLiteral("Successfully left the group"));
  } else {
    // Changes the server behind the page's back. The page sends nothing itself and learns of it
    // only through the load that follows.
    _env->server.server().withState([](devserver::DevState& state) {
      for (Json& group : state.businessGroups) {
        // The remaining members are collected in a new array and assigned after the loop, because
        // removing from a list while iterating over it would invalidate the iteration.
        Json kept = Json::array();
        for (const Json& member : group["members"]) {
          if (member.value("userId", "") != "demo.static") kept.push_back(member);
        }
        group["members"] = kept;
      }
    });
    QVERIFY(waitForTask(page->_loadCurrentGroup()));
    QVERIFY(page->currentGroup().is_null());
  }
  // Looks at all open sheets and not just the two from above, so a leave or delete question left
  // behind would fail as well.
  QTRY_VERIFY(openSheetContents().isEmpty());
  QVERIFY(!openSheetWith("group_leave") && !openSheetWith("group_delete"));
  // Exactly one request for the matching ending and none for the others. A second one would mean
  // that a sheet had acted twice.
  QCOMPARE(_env->server.server().requestCount("/business_groups/leave"),
           leaves + (leftHere ? 1 : 0));
  QCOMPARE(_env->server.server().requestCount("/business_groups/:id/delete"),
           deletes + (deleted ? 1 : 0));
}

void TestAccountGroup::handOver() {
  BusinessAccountPage* page = openAccount();
  // Members that cannot be loaded leave nobody to hand over to.
  devserver::Fault failed;
  failed.status = 500;
  failed.times = 1;
  _env->server.server().setFault("/business_groups/7/members", failed);
  QVERIFY(waitForTask(page->_showTransferOwnershipDialog(true)));
  QCOMPARE(currentBannerText(), QStringLiteral("No members found to transfer ownership to"));

  // The same call as before now gets its members, because the fault was good for one request only.
  QVERIFY(waitForTask(page->_showTransferOwnershipDialog(true)));
  QWidget* sheet = openSheetWith("transfer_sheet");
  QVERIFY(sheet);
  QVERIFY(!sheet->findChild<QWidget*>("transfer_to_demo.seller"));
  // Five members without the seller leave four to choose from.
  QCOMPARE(sheet->findChildren<QuillonTap*>(QRegularExpression("^transfer_to_")).size(), 4);
  tap(sheet, "transfer_to_erik.holm");
  QTRY_COMPARE(currentBannerText(), QStringLiteral("Admin role transferred successfully"));
  // Polled, because the page shows the new role only once its own group has been updated after the
  // transfer.
  QTRY_COMPARE(page->currentGroup().at("role"), Json("member"));
  QVERIFY(!page->_isCurrentGroupAdmin());
  QVERIFY(page->findChild<QWidget*>("group_status"));

  // A group whose only member is the seller.
  _env->server.server().withState([](devserver::DevState& state) {
    for (Json& group : state.businessGroups) {
      if (group.value("id", 0) != 7) continue;
      Json& members = group["members"];
      // The third member is erik.holm, who has just become admin. The new array is built in full
      // before it replaces the old list, so the element is still there when it is read.
      members = Json::array({members.at(2)});
    }
  });
  signInAs("erik.holm");
  _window.reset();
  page = openAccount();
  QVERIFY(page->_isCurrentGroupAdmin());
  QVERIFY(waitForTask(page->_showTransferOwnershipDialog(true)));
  // A different text from the failed load above: here the members did arrive, but none is left
  // besides the seller.
  QCOMPARE(currentBannerText(), QStringLiteral("No eligible members to transfer ownership to"));
}

void TestAccountGroup::groupPicture() {
  QTemporaryDir dir;
  // The ending is in capitals, so finding the picture's type must not depend on the letter case of
  // the file name.
  const QString path = dir.filePath(QStringLiteral("GROUP.PNG"));
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  // The length is given explicitly: eight bytes of PNG signature and four of filling make twelve.
  file.write(QByteArray("\x89PNG\r\n\x1a\nxxxx", 12));
  // Closing writes out the buffered bytes, so that the upload further down finds the whole file on
  // disk.
  file.close();
  ImagePicker::setHandlerForTesting([path](ImageSource source, ImagePickOptions options) {
    ImagePickResult result;
    if (source == ImageSource::camera) {
      result.error = QStringLiteral("The camera cannot be opened");
    } else if (options.maxWidth == 1024 && options.maxHeight == 1024 && options.quality == 85) {
      result.path = path;
    } else {
      result.error = QStringLiteral("wrong limits");
    }
    return result;
  });
  BusinessAccountPage* page = openAccount();
  QString delivered;
  const auto keep = [&delivered](const QString& chosen) { delivered = chosen; };
  QVERIFY(waitForTask(page->_selectGroupImage(ImageSource::camera, keep)));
  QCOMPARE(currentBannerText(), QStringLiteral("Failed to select image"));
  // The callback runs only for a picture that was really chosen, so a failed pick must leave this
  // empty.
  QVERIFY(delivered.isEmpty());

  // Through the settings sheet: the pick starts the upload.
  page->_showGroupSettingsModal(true);
  QTRY_VERIFY(openSheetWith("group_update_image"));
  tap(openSheetWith("group_settings_sheet"), "group_update_image");
  QTRY_VERIFY(openSheetWith("group_image_gallery"));
  tap(openSheetWith("group_image_sheet"), "group_image_gallery");
  QTRY_COMPARE(currentBannerText(), QStringLiteral("Group image updated successfully"));
  // dump() writes the value as JSON, hence the quotation mark at the start of the expected text.
  // While there is no picture yet the dump does not match and the check is simply repeated.
  QTRY_VERIFY(QString::fromStdString(groupValue(page, "profileImage").dump())
                  .startsWith(QStringLiteral("\"/uploads/group-images/group-7-")));
  // Sent as the picture it is, whatever the case of its name.
  const std::string stored = page->currentGroup().at("profileImage").get<std::string>().substr(9);
  // Uploads are kept under their path without the first nine characters, "/uploads/", so the key
  // begins with "group-images/".
  const std::string type = _env->server.server().withState(
      [&](devserver::DevState& state) { return state.accountUploads.at(stored).contentType; });
  QCOMPARE(QString::fromStdString(type), QStringLiteral("image/png"));

  // A member's upload is refused here, before anything is sent.
  _window.reset();
  signInAs("demo.static");
  page = openAccount();
  const int before = _env->server.server().requestCount("/business_groups/:id/profile-image");
  QVERIFY(waitForTask(page->_uploadGroupProfileImage(path)));
  QCOMPARE(currentBannerText(), QStringLiteral("Only admins can update the group image."));
  QCOMPARE(_env->server.server().requestCount("/business_groups/:id/profile-image"), before);
}

void TestAccountGroup::joinMovesInOneStep() {
  signInAs("demo.static");
  BusinessAccountPage* page = openAccount();
  // Compared again at the very end: three joins later no separate leave may have been sent.
  const int leaves = _env->server.server().requestCount("/business_groups/leave");

  // A wrong code, confirmed: the backend keeps the seller in the old group.
  auto* wrong = new QCoro::Task<void>(page->_joinGroup(QStringLiteral(" 00000000 ")));
  // The join stops at its question and finishes only after an answer. That is why the task is
  // started and kept, not awaited at once: waiting here would hold up the very press that lets it
  // continue.
  QTRY_VERIFY(openSheetWith("already_in_group_sheet"));
  press(openSheetWith("already_in_group_sheet"), "already_in_group_confirm");
  // The task is moved into the wait, and the delete after it frees just the emptied object. The
  // same pattern is used wherever a question has to be answered halfway.
  QVERIFY(waitForTask(std::move(*wrong)));
  delete wrong;
  QTRY_COMPARE(currentBannerText(), QStringLiteral("Invalid group code"));
  QCOMPARE(groupValue(page, "id"), Json(7));
  // All five are still there, so the confirmation alone did not take the seller out of the old
  // group.
  QCOMPARE(stateGroup(7).at("members").size(), std::size_t(5));

  // Cancelled: nothing is sent.
  const int joins = _env->server.server().requestCount("/business_groups/join");
  auto* cancelled = new QCoro::Task<void>(page->_joinGroup(QStringLiteral("73015264")));
  QTRY_VERIFY(openSheetWith("already_in_group_sheet"));
  press(openSheetWith("already_in_group_sheet"), "already_in_group_cancel");
  QVERIFY(waitForTask(std::move(*cancelled)));
  delete cancelled;
  QCOMPARE(_env->server.server().requestCount("/business_groups/join"), joins);

  // The right code moves the seller in the join itself.
  auto* moving = new QCoro::Task<void>(page->_joinGroup(QStringLiteral("73015264")));
  QTRY_VERIFY(openSheetWith("already_in_group_sheet"));
  press(openSheetWith("already_in_group_sheet"), "already_in_group_confirm");
  QVERIFY(waitForTask(std::move(*moving)));
  delete moving;
  QTRY_COMPARE(currentBannerText(), QStringLiteral("Successfully joined group \"Baltic Grain Circle\"!"));
  QCOMPARE(groupValue(page, "id"), Json(8));
  // The old group is down to four although the leave route was not called, so the join request
  // itself did the move.
  QCOMPARE(stateGroup(7).at("members").size(), std::size_t(4));
  QCOMPARE(_env->server.server().requestCount("/business_groups/leave"), leaves);
}

void TestAccountGroup::joinRefusals() {
  BusinessAccountPage* page = openAccount();
  // One count covers both refusals below, the blank code and the admin's attempt.
  const int joins = _env->server.server().requestCount("/business_groups/join");
  QVERIFY(waitForTask(page->_joinGroup(QStringLiteral("   "))));
  QCOMPARE(currentBannerText(), QStringLiteral("Please enter a group code"));
  // The admin cannot leave, so cannot join elsewhere.
  QVERIFY(waitForTask(page->_joinGroup(QStringLiteral("73015264"))));
  QCOMPARE(currentBannerText(),
           QStringLiteral(
               "Admins cannot leave the group. Transfer admin role first or delete the group."));
  QCOMPARE(_env->server.server().requestCount("/business_groups/join"), joins);

  // Without a group the join needs no confirmation; a refusal without text has the default.
  _window.reset();
  signInAs("solo.seller");
  page = openAccount();
  // Makes sure the new seller starts without a group, otherwise the joins below would ask for
  // confirmation first.
  QVERIFY(page->currentGroup().is_null());
  devserver::Fault missing;
  missing.status = 404;
  missing.replaceBody = "{\"success\":false}";
  // Good for one request, so the join from the sheet afterwards gets a real answer.
  missing.times = 1;
  _env->server.server().setFault("/business_groups/join", missing);
  QVERIFY(waitForTask(page->_joinGroup(QStringLiteral("73015264"))));
  QCOMPARE(currentBannerText(), QStringLiteral("Failed to join group"));
  page->_showJoinGroupModal(true);
  QTRY_VERIFY(openSheetWith("join_group_sheet"));
  QWidget* sheet = openSheetWith("join_group_sheet");
  // The spaces around the code must be cut off before it is sent, or group 8 would not be found.
  sheet->findChild<QuillonTextField*>()->setText(QStringLiteral(" 73015264 "));
  press(sheet, "join_confirm");
  QTRY_COMPARE(groupValue(page, "id"), Json(8));
  // Joining without an old group must not have raised the question about moving.
  QVERIFY(!openSheetWith("already_in_group_sheet"));
}

void TestAccountGroup::create() {
  signInAs("solo.seller");
  BusinessAccountPage* page = openAccount();
  page->_showCreateGroupModal(true);
  QTRY_VERIFY(openSheetWith("create_group_sheet"));
  QWidget* sheet = openSheetWith("create_group_sheet");
  // A blank name keeps the sheet open in its error look.
  press(sheet, "create_confirm");
  QCOMPARE(currentBannerText(), QStringLiteral("Please enter a group name"));
  QTRY_VERIFY(sheet->findChild<QWidget*>("field_label_error"));
  QVERIFY(openSheetWith("create_group_sheet"));
  // The text field is looked up inside "create_name", so the name is typed into this field
  // whatever other fields the sheet has.
  sheet->findChild<QWidget*>("create_name")->findChild<QuillonTextField*>()->setText(
      QStringLiteral("  Fjord Fruit "));
  press(sheet, "create_confirm");
  QTRY_VERIFY(openSheetWith("group_created_sheet"));
  // Read from the success sheet and then compared with the page's group, so both must show the
  // code of the same new group.
  const QString code = lineText(openSheetWith("group_created_sheet"), "group_created_code");
  QCOMPARE(code.size(), 8);
  QTRY_COMPARE(groupValue(page, "code"), Json(code.toStdString()));
  // The spaces typed around the name are gone, while the one between its words remains.
  QCOMPARE(page->currentGroup().at("name"), Json("Fjord Fruit"));
  QVERIFY(page->_isCurrentGroupAdmin());
  press(openSheetWith("group_created_sheet"), "group_created_ok");
  QTRY_VERIFY(!openSheetWith("group_created_sheet"));

  // A creation the backend answers without its group still made one.
  _env->server.server().withState([](devserver::DevState& state) {
    // Takes away the group just made, which is the last in the list. After the reload the seller
    // has no group again, so the next creation is not stopped by the one-group rule.
    state.businessGroups.pop_back();
  });
  QVERIFY(waitForTask(page->_loadCurrentGroup()));
  // The banner stays while the group reloads behind the success sheet.
  TopNotification::setTimeScaleForTesting(1.0);
  devserver::Fault bare;
  // A success status from a fault, so the page sees a creation that worked but gets no group data
  // with it.
  bare.status = 201;
  bare.times = 1;
  _env->server.server().setFault("/business_groups/create", bare);
  QVERIFY(waitForTask(page->_createGroup(QStringLiteral("Again"), {}, {}, std::nullopt)));
  QCOMPARE(currentBannerText(), QStringLiteral("Group created successfully!"));
  QTRY_VERIFY(openSheetWith("group_created_sheet"));
  // Without a group in the answer there is no code to show, and the sheet has to say so instead of
  // staying away.
  QCOMPARE(lineText(openSheetWith("group_created_sheet"), "group_created_code"),
           QStringLiteral("Unknown"));
}

void TestAccountGroup::createRefusedWhileInAGroup() {
  // The admin cannot leave first.
  BusinessAccountPage* page = openAccount();
  // The admin is turned away on the page, so the count must not move.
  const int creates = _env->server.server().requestCount("/business_groups/create");
  QVERIFY(waitForTask(page->_createGroup(QStringLiteral("Second"), {}, {}, std::nullopt)));
  QCOMPARE(currentBannerText(),
           QStringLiteral(
               "Admins cannot leave the group. Transfer admin role first or delete the group."));
  QCOMPARE(_env->server.server().requestCount("/business_groups/create"), creates);

  // The backend knows of a group the tab has not seen yet: 409, then the tab shows it.
  _window.reset();
  signInAs("solo.seller");
  page = openAccount();
  // The seller is put into group 8 only after the page has loaded, so the page still believes
  // there is no group and sends the request.
  _env->server.server().withState([](devserver::DevState& state) {
    for (Json& group : state.businessGroups) {
      if (group.value("id", 0) != 8) continue;
      group["members"].push_back(Json{{"userId", "solo.seller"}, {"role", "member"}});
    }
  });
  QVERIFY(waitForTask(page->_createGroup(QStringLiteral("Mine"), {}, {}, std::nullopt)));
  QCOMPARE(currentBannerText(), QStringLiteral("Please leave first to create a new group."));
  // The refusal makes the page load again, which is how it comes to show the group it did not
  // know.
  QCOMPARE(groupValue(page, "id"), Json(8));

  // A member leaves first, then creates.
  auto* moving = new QCoro::Task<void>(
      page->_createGroup(QStringLiteral("Fresh Start"), QStringLiteral("Berries"), {}, std::nullopt));
  // Creating asks the same question as joining does for somebody who is already in a group, and
  // the task waits for the answer in the same way.
  QTRY_VERIFY(openSheetWith("already_in_group_sheet"));
  press(openSheetWith("already_in_group_sheet"), "already_in_group_confirm");
  QVERIFY(waitForTask(std::move(*moving)));
  delete moving;
  QTRY_COMPARE(groupValue(page, "name"), Json("Fresh Start"));
  QCOMPARE(page->currentGroup().at("description"), Json("Berries"));
  // The seller added above was the third member of group 8; with the move to the new group it is
  // back to two.
  QCOMPARE(stateGroup(8).at("members").size(), std::size_t(2));
}

// The moc include below belongs to the Q_OBJECT class defined in this .cpp and supplies the
// meta-object through which the slots are found.
TELLUMO_TEST_MAIN(TestAccountGroup)
#include "test_account_group.moc"
