// The team group's rules: roles and their texts, the group and member records, handles, the
// members row's line, the avatar's initial and who may receive the admin role.
#include <QTest>
#include "support/test_main.h"
#include <QtCore/qfloat16.h>

#include "modules/business/pages/business_account/account_group_rules.h"

using namespace tellumo;
using namespace tellumo::app;


// Holds the functions of group_rules to fixed expectations, partly through tables: a slot ending
// in _data fills the rows, and QTest runs the slot of the same name once per row. Raw JSON goes in
// with blanks, capitals, missing keys or wrong types, and the normalised text or record is
// compared. The members table chains two functions, since memberDetailLine gets the record that
// normalizeGroupMember returned. The slots share no state, so they can run in any order or alone.
class TestAccountGroupRules : public QObject {
  Q_OBJECT

 private slots:
  // Blanks and capitals are dropped before the text is matched, and an owner counts as an admin: "
  // Owner " becomes "admin". Whatever matches no role, be it "founder", null or the number 3,
  // falls to "member" without an error, so bad data grants no extra rights.
  void roles_data() {
    QTest::addColumn<Json>("raw");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("badge");
    QTest::newRow("owner with blanks and capitals")
        << Json("  Owner ") << "admin" << "Group Admin" << "ADMIN";
    QTest::newRow("admin") << Json("admin") << "admin" << "Group Admin" << "ADMIN";
    QTest::newRow("operator") << Json("OPERATOR") << "operator" << "Group Operator" << "OPERATOR";
    QTest::newRow("member") << Json("member") << "member" << "Group Member" << "MEMBER";
    QTest::newRow("unknown text") << Json("founder") << "member" << "Group Member" << "MEMBER";
    QTest::newRow("missing") << Json() << "member" << "Group Member" << "MEMBER";
    QTest::newRow("a number") << Json(3) << "member" << "Group Member" << "MEMBER";
  }
  // The headline, the badge and the admin check get the raw value, not the normalised role, so
  // they have to cope with "  Owner " by themselves.
  void roles() {
    QFETCH(Json, raw);
    QFETCH(QString, role);
    QFETCH(QString, headline);
    QFETCH(QString, badge);
    QCOMPARE(group_rules::normalizeGroupRole(raw), role);
    // Normalising again changes nothing, so records already normalised pass through.
    QCOMPARE(group_rules::normalizeGroupRole(Json(role.toStdString())), role);
    QCOMPARE(group_rules::groupRoleHeadline(raw), headline);
    QCOMPARE(group_rules::groupRoleBadge(raw), badge);
    QCOMPARE(group_rules::isGroupAdminRole(raw), role == QLatin1String("admin"));
  }

  // Just the role is rewritten. The id stays a number and the unknown key "extra" survives, while
  // a group without a role gains one, "member".
  void groupPayloadKeepsItsMembers() {
    const Json group{{"id", 7}, {"role", " OWNER"}, {"name", "Acres"}, {"extra", Json::array()}};
    const Json record = group_rules::normalizeGroupPayload(group);
    QCOMPARE(record.at("role"), Json("admin"));
    QCOMPARE(record.at("id"), Json(7));
    QCOMPARE(record.at("extra"), Json::array());
    QCOMPARE(group_rules::normalizeGroupPayload(Json{{"id", 1}}).at("role"), Json("member"));
  }

  // The rows fix which key wins. The name is first and last name joined, then "name", then the
  // handle; the handle is "username", then "userId"; the picture is "profilePic", then
  // "profileImage". With a blank name and userId " u9 ", both name and username become "u9".
  void members_data() {
    QTest::addColumn<Json>("raw");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("detail");
    QTest::newRow("first and last name")
        << Json{{"firstname", " Ada "}, {"lastname", "Lovelace"}, {"username", "ada"},
                {"role", "owner"}, {"email", " ada@x.example "}}
        << "Ada Lovelace" << "ada" << "" << "@ada • Group Admin • ada@x.example";
    QTest::newRow("first name with a blank last name")
        << Json{{"firstname", "Ada"}, {"lastname", "  "}, {"userId", "u1"}} << "Ada" << "u1" << ""
        << "@u1 • Group Member";
    QTest::newRow("no names but a name")
        << Json{{"name", "Acres Ltd"}, {"username", "@acres"}, {"profileImage", "p.png"}}
        << "Acres Ltd" << "@acres" << "p.png" << "@acres • Group Member";
    QTest::newRow("blank name gives the handle")
        << Json{{"name", "  "}, {"userId", " u9 "}, {"profilePic", "a.png"}, {"profileImage", "b"}}
        << "u9" << "u9" << "a.png" << "@u9 • Group Member";
    // A missing role reads "Group Member" beside a handle, as in the rows above, but an empty
    // record gives an empty line instead of a lone role.
    QTest::newRow("nothing at all") << Json::object() << "" << "" << "" << "";
    QTest::newRow("only an e-mail")
        << Json{{"email", "x@y.example"}, {"role", "operator"}} << "" << "" << ""
        << "Group Operator • x@y.example";
  }
  // Both at() and get<std::string>() throw on a missing key or another type, so the record must
  // carry these keys as strings even when they are empty. The two picture keys must agree.
  void members() {
    QFETCH(Json, raw);
    QFETCH(QString, name);
    QFETCH(QString, username);
    QFETCH(QString, picture);
    QFETCH(QString, detail);
    const Json member = group_rules::normalizeGroupMember(raw);
    QCOMPARE(QString::fromStdString(member.at("name").get<std::string>()), name);
    QCOMPARE(QString::fromStdString(member.at("username").get<std::string>()), username);
    QCOMPARE(QString::fromStdString(member.at("profilePic").get<std::string>()), picture);
    QCOMPARE(member.at("profileImage"), member.at("profilePic"));
    QCOMPARE(group_rules::memberDetailLine(member), detail);
  }

  // The mark is put on once, so "@mara" stays as it is, and a blank or null value gives no lone
  // "@". Unlike a role, a number is accepted as text here: 42 becomes "@42".
  void handles_data() {
    QTest::addColumn<Json>("value");
    QTest::addColumn<QString>("handle");
    QTest::newRow("plain") << Json(" mara ") << "@mara";
    QTest::newRow("already marked") << Json("@mara") << "@mara";
    QTest::newRow("blank") << Json("   ") << "";
    QTest::newRow("none") << Json() << "";
    QTest::newRow("number") << Json(42) << "@42";
  }
  void handles() {
    QFETCH(Json, value);
    QFETCH(QString, handle);
    QCOMPARE(group_rules::formatUsernameHandle(value), handle);
  }

  void membersSummary_data() {
    QTest::addColumn<Json>("members");
    QTest::addColumn<QString>("line");
    const auto named = [](int count) {
      Json list = Json::array();
      for (int i = 1; i <= count; ++i) {
        list.push_back(Json{{"username", "m" + std::to_string(i)}});
      }
      return list;
    };
    // Three labels are written out and the rest is counted: 5 - 3 gives "and 2 more". With exactly
    // three the tail is left out.
    QTest::newRow("five") << named(5) << "@m1, @m2, @m3 and 2 more";
    QTest::newRow("three") << named(3) << "@m1, @m2, @m3";
    QTest::newRow("one") << named(1) << "@m1";
    QTest::newRow("none") << Json::array() << "";
    // Without a handle the trimmed name is the label. The second member has neither and is
    // skipped, so no comma trails after "Ada".
    QTest::newRow("name when no handle")
        << Json::array({Json{{"name", " Ada "}}, Json{{"username", ""}, {"name", ""}}}) << "Ada";
    // The fourth member has a handle, yet the line is empty: it lies beyond the first three, and
    // without a label among those the "and 1 more" goes too.
    QTest::newRow("no label among the first three")
        << Json::array({Json::object(), Json::object(), Json::object(), Json{{"username", "d"}}})
        << "";
  }
  void membersSummary() {
    QFETCH(Json, members);
    QFETCH(QString, line);
    QCOMPARE(group_rules::membersSummary(members), line);
  }

  // The initial is taken after trimming and put in capitals, with "G" for a blank name. A blank
  // picture or inline SVG markup shows the initial, an upload path does not. Zero members take the
  // plural word.
  void avatarAndCounts() {
    QCOMPARE(group_rules::groupInitial(QStringLiteral("  skåne")), QStringLiteral("S"));
    QCOMPARE(group_rules::groupInitial(QStringLiteral("   ")), QStringLiteral("G"));
    QVERIFY(group_rules::groupAvatarShowsInitial(QStringLiteral(" ")));
    QVERIFY(group_rules::groupAvatarShowsInitial(QStringLiteral("<svg xmlns=...>")));
    QVERIFY(!group_rules::groupAvatarShowsInitial(QStringLiteral("/uploads/g.png")));
    QCOMPARE(group_rules::memberCountWord(1, "Member", "Members"), QStringLiteral("Member"));
    QCOMPARE(group_rules::memberCountWord(0, "Member", "Members"), QStringLiteral("Members"));
    QCOMPARE(group_rules::memberCountWord(2, "Member", "Members"), QStringLiteral("Members"));
  }

  // The seller's own id is taken out and the others keep their order. A seller alone in the group
  // gets an empty list, not an error.
  void successorsLeaveTheSellerOut() {
    const Json members = Json::array({Json{{"userId", "me"}}, Json{{"userId", "you"}},
                                      Json{{"userId", "them"}}});
    const Json eligible = group_rules::eligibleSuccessors(members, QStringLiteral("me"));
    QCOMPARE(eligible.size(), std::size_t(2));
    QCOMPARE(eligible.at(0).at("userId"), Json("you"));
    QVERIFY(group_rules::eligibleSuccessors(Json::array({Json{{"userId", "me"}}}),
                                            QStringLiteral("me"))
                .empty());
  }
};

TELLUMO_TEST_APPLESS_MAIN(TestAccountGroupRules)
#include "test_account_group_rules.moc"
