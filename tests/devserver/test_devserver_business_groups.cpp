// The sellers' team groups in the stand-in over real HTTP: the caller's group and role, members
// for members only, who may leave, delete, hand over and change the picture, joining by code
// with and without leaving first, join codes looked up a few times a minute per session (the
// drivers' groups too), and creating with a fresh code.
#include <QTest>
#include "support/test_main.h"

#include "http_probe.h"
#include "support/devserver_fixture.h"
#include "tellumo/devserver/dev_state.h"

using namespace tellumo;
using tellumo::test::DevServerFixture;
using tellumo::test::Headers;
using tellumo::test::HttpProbe;
using tellumo::test::HttpResult;

namespace {

constexpr const char* kBoundary = "GroupTestBoundary7d1";

struct FormPart {
  QByteArray name;
  QByteArray value;
  QByteArray fileName;
  QByteArray contentType;
};

QByteArray groupForm(const QList<FormPart>& parts) {
  QByteArray body;
  for (const FormPart& part : parts) {
    body += QByteArray("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" +
            part.name + "\"";
    if (!part.fileName.isEmpty()) body += "; filename=\"" + part.fileName + "\"";
    body += "\r\n";
    if (!part.contentType.isEmpty()) body += "Content-Type: " + part.contentType + "\r\n";
    body += "\r\n" + part.value + "\r\n";
  }
  body += QByteArray("--") + kBoundary + "--\r\n";
  return body;
}

}  // namespace

class TestDevServerBusinessGroups final : public QObject {
  Q_OBJECT

 private slots:
  // A fresh stand-in per case: the cases change the groups.
  void init();
  void cleanup();

  void currentGroupCarriesTheCallersRole();
  void membersOnlyForMembers();
  void adminsCannotLeaveMembersCan();
  void onlyTheAdminChangesTheGroup();
  void handOverMovesTheRole();
  void pictureOfTheAdminsGroup();
  void joinByCode();
  void joinCodeLookupsAreLimitedPerSession_data();
  void joinCodeLookupsAreLimitedPerSession();
  void createGivesAFreshCode();

 private:
  Headers as(const std::string& username);
  HttpResult post(const QString& path, const Json& body, const Headers& headers);
  HttpResult postForm(const QString& path, const QList<FormPart>& parts, const Headers& headers);
  Json current(const Headers& headers);

  std::unique_ptr<DevServerFixture> _server;
  std::unique_ptr<HttpProbe> _http;
};

void TestDevServerBusinessGroups::init() {
  _server = std::make_unique<DevServerFixture>();
  QVERIFY2(_server->isRunning(), qPrintable(_server->error()));
  // The fixture groups' other sellers and a seller without a group, who only sign in with demo
  // data.
  _server->server().withState([](devserver::DevState& state) {
    for (const char* name : {"demo.static", "demo.email", "solo.seller"}) {
      devserver::User user;
      user.userType = "Business";
      user.username = name;
      user.email = std::string(name) + "@tellumo.example";
      state.users.add(user);
    }
  });
  _http = std::make_unique<HttpProbe>();
}

void TestDevServerBusinessGroups::cleanup() {
  _http.reset();
  _server.reset();
}

Headers TestDevServerBusinessGroups::as(const std::string& username) {
  return {{"Authorization", _server->bearerHeader(username)}};
}

HttpResult TestDevServerBusinessGroups::post(const QString& path, const Json& body,
                                             const Headers& headers) {
  return _http->postJson(_server->url(path), QByteArray::fromStdString(body.dump()), headers);
}

HttpResult TestDevServerBusinessGroups::postForm(const QString& path, const QList<FormPart>& parts,
                                                 const Headers& headers) {
  Headers all = headers;
  all.append({"Content-Type", QByteArray("multipart/form-data; boundary=") + kBoundary});
  return _http->send("POST", _server->url(path), groupForm(parts), all);
}

Json TestDevServerBusinessGroups::current(const Headers& headers) {
  const HttpResult reply = _http->get(_server->url("/business_groups/current"), headers);
  return reply.status == 200 ? reply.json().value("currentGroup", Json("no reply")) : Json();
}

void TestDevServerBusinessGroups::currentGroupCarriesTheCallersRole() {
  const Json admin = current(as("demo.seller"));
  QCOMPARE(admin.at("id"), Json(7));
  QCOMPARE(admin.at("role"), Json("owner"));
  QCOMPARE(admin.at("memberCount"), Json(5));
  QCOMPARE(admin.at("code"), Json("48213907"));
  QCOMPARE(current(as("demo.static")).at("role"), Json("member"));
  QVERIFY(current(as("solo.seller")).is_null());
  QCOMPARE(_http->get(_server->url("/business_groups/current")).status, 401);
}

void TestDevServerBusinessGroups::membersOnlyForMembers() {
  const HttpResult mine = _http->get(_server->url("/business_groups/7/members"), as("demo.static"));
  QCOMPARE(mine.status, 200);
  QCOMPARE(mine.json().at("members").size(), std::size_t(5));
  QCOMPARE(mine.json().at("members").at(0).at("userId"), Json("demo.seller"));
  // Another seller's group: refused, and nothing of it is shown.
  const HttpResult theirs =
      _http->get(_server->url("/business_groups/8/members"), as("demo.seller"));
  QCOMPARE(theirs.status, 403);
  QVERIFY(!theirs.json().contains("members"));
  QCOMPARE(_http->get(_server->url("/business_groups/99/members"), as("demo.seller")).status, 404);
}

void TestDevServerBusinessGroups::adminsCannotLeaveMembersCan() {
  const HttpResult admin = post("/business_groups/leave", Json::object(), as("demo.seller"));
  QCOMPARE(admin.status, 403);
  QCOMPARE(admin.json().at("error"),
           Json("Admins cannot leave the group. Transfer admin role first or delete the group."));
  QCOMPARE(post("/business_groups/leave", Json::object(), as("demo.static")).status, 200);
  QVERIFY(current(as("demo.static")).is_null());
  QCOMPARE(current(as("demo.seller")).at("memberCount"), Json(4));
  QCOMPARE(post("/business_groups/leave", Json::object(), as("demo.static")).status, 404);
}

void TestDevServerBusinessGroups::onlyTheAdminChangesTheGroup() {
  // A member of the group, and the admin of another one.
  for (const char* path : {"/business_groups/7/delete", "/business_groups/8/delete"}) {
    QCOMPARE(post(path, Json::object(), as("demo.static")).status, 403);
  }
  QCOMPARE(post("/business_groups/8/delete", Json::object(), as("demo.seller")).status, 403);
  QCOMPARE(post("/business_groups/8/transfer-admin", Json{{"targetUserId", "demo.seller"}},
                as("demo.seller"))
               .status,
           403);
  QCOMPARE(current(as("demo.email")).at("id"), Json(8));
  QCOMPARE(post("/business_groups/7/delete", Json::object(), as("demo.seller")).status, 200);
  QVERIFY(current(as("demo.seller")).is_null());
  QVERIFY(current(as("demo.static")).is_null());
}

void TestDevServerBusinessGroups::handOverMovesTheRole() {
  QCOMPARE(post("/business_groups/7/transfer-admin", Json{{"targetUserId", "nobody"}},
                as("demo.seller"))
               .status,
           404);
  QCOMPARE(post("/business_groups/7/transfer-admin", Json::object(), as("demo.seller")).status,
           400);
  QCOMPARE(post("/business_groups/7/transfer-admin", Json{{"targetUserId", "demo.static"}},
                as("demo.seller"))
               .status,
           200);
  QCOMPARE(current(as("demo.seller")).at("role"), Json("member"));
  QCOMPARE(current(as("demo.static")).at("role"), Json("admin"));
  // The former admin may now leave.
  QCOMPARE(post("/business_groups/leave", Json::object(), as("demo.seller")).status, 200);
}

void TestDevServerBusinessGroups::pictureOfTheAdminsGroup() {
  const FormPart png{"profileImage", QByteArray("\x89PNG\r\n\x1a\nxx", 10), "g.png", "image/png"};
  QCOMPARE(postForm("/business_groups/7/profile-image", {png}, as("demo.static")).status, 403);
  const FormPart text{"profileImage", "hello", "g.txt", "text/plain"};
  QCOMPARE(postForm("/business_groups/7/profile-image", {text}, as("demo.seller")).status, 400);
  const HttpResult stored = postForm("/business_groups/7/profile-image", {png}, as("demo.seller"));
  QCOMPARE(stored.status, 200);
  const QString url = QString::fromStdString(current(as("demo.seller")).at("profileImage").get<std::string>());
  QVERIFY2(url.startsWith("/uploads/group-images/group-7-") && url.endsWith(".png"),
           qPrintable(url));
  // Served like the other pictures: public, as uploaded.
  const HttpResult picture = _http->get(_server->url(url));
  QCOMPARE(picture.status, 200);
  QCOMPARE(picture.body, png.value);
  QCOMPARE(picture.contentType, QByteArray("image/png"));
}

void TestDevServerBusinessGroups::joinByCode() {
  QCOMPARE(post("/business_groups/join", Json{{"code", "00000000"}, {"forceLeave", false}},
                as("solo.seller"))
               .status,
           404);
  const HttpResult joined =
      post("/business_groups/join", Json{{"code", " 73015264 "}, {"forceLeave", false}},
           as("solo.seller"));
  QCOMPARE(joined.status, 200);
  QCOMPARE(joined.json().at("groupName"), Json("Baltic Grain Circle"));
  QCOMPARE(current(as("solo.seller")).at("id"), Json(8));

  // A member of a group: refused unless leaving is part of the request.
  const Json toGrain{{"code", "73015264"}, {"forceLeave", false}};
  QCOMPARE(post("/business_groups/join", toGrain, as("demo.static")).status, 409);
  QCOMPARE(current(as("demo.static")).at("id"), Json(7));
  // A wrong code keeps the old group even when leaving is asked for.
  QCOMPARE(post("/business_groups/join", Json{{"code", "1"}, {"forceLeave", true}},
                as("demo.static"))
               .status,
           404);
  QCOMPARE(current(as("demo.static")).at("id"), Json(7));
  QCOMPARE(post("/business_groups/join", Json{{"code", "73015264"}, {"forceLeave", true}},
                as("demo.static"))
               .status,
           200);
  QCOMPARE(current(as("demo.static")).at("id"), Json(8));
  QCOMPARE(current(as("demo.seller")).at("memberCount"), Json(4));
  // An admin never leaves through a join.
  QCOMPARE(post("/business_groups/join", Json{{"code", "73015264"}, {"forceLeave", true}},
                as("demo.seller"))
               .status,
           403);
  QCOMPARE(current(as("demo.seller")).at("id"), Json(7));
}

void TestDevServerBusinessGroups::joinCodeLookupsAreLimitedPerSession_data() {
  QTest::addColumn<QString>("user");
  QTest::addColumn<QString>("path");
  QTest::addColumn<Json>("miss");  // a POST body with a code no group has; null: a GET of the path
  QTest::addColumn<int>("missStatus");
  QTest::addColumn<Json>("hit");  // the same with a group's code, refused once the tries are used up
  QTest::newRow("driver's code check")
      << "demo.driver" << "/api/movexa-groups/check-code/11112222" << Json() << 200 << Json();
  QTest::newRow("driver's join") << "demo.driver" << "/api/movexa-groups/movexa/join"
                                 << Json{{"userId", "demo.driver"}, {"joinCode", "11112222"}} << 404
                                 << Json{{"userId", "demo.driver"}, {"joinCode", "48213907"}};
  QTest::newRow("seller's join") << "solo.seller" << "/business_groups/join"
                                 << Json{{"code", "11112222"}, {"forceLeave", false}} << 404
                                 << Json{{"code", "73015264"}, {"forceLeave", false}};
}

// Join codes cannot be run through: a session gets five lookups a minute and then the answer of
// a locked sign-in, whatever the code; another session of the same user is not held up by it.
void TestDevServerBusinessGroups::joinCodeLookupsAreLimitedPerSession() {
  QFETCH(QString, user);
  QFETCH(QString, path);
  QFETCH(Json, miss);
  QFETCH(int, missStatus);
  QFETCH(Json, hit);
  const Headers session = as(user.toStdString());
  const auto lookUp = [&](const Json& body, const Headers& headers) {
    return body.is_null() ? _http->get(_server->url(path), headers) : post(path, body, headers);
  };
  for (int i = 0; i < 5; ++i) QCOMPARE(lookUp(miss, session).status, missStatus);
  const HttpResult refused = lookUp(miss, session);
  QCOMPARE(refused.status, 429);
  QCOMPARE(refused.json().at("error"), Json("Too many attempts. Try again later."));
  QCOMPARE(refused.json().at("message"), Json("Too many attempts. Try again later."));
  if (!hit.is_null()) QCOMPARE(lookUp(hit, session).status, 429);
  QCOMPARE(lookUp(miss, as(user.toStdString())).status, missStatus);
}

void TestDevServerBusinessGroups::createGivesAFreshCode() {
  QCOMPARE(postForm("/business_groups/create", {{"groupName", "  "}}, as("solo.seller")).status,
           400);
  QCOMPARE(postForm("/business_groups/create", {{"groupName", "Second"}}, as("demo.static")).status,
           409);
  const HttpResult made = postForm(
      "/business_groups/create", {{"groupName", " Fjord Fruit "}, {"website", "fjord.example"}},
      as("solo.seller"));
  QCOMPARE(made.status, 201);
  const Json group = made.json().at("group");
  QCOMPARE(group.at("name"), Json("Fjord Fruit"));
  QCOMPARE(group.at("role"), Json("owner"));
  const std::string code = group.at("code").get<std::string>();
  QCOMPARE(code.size(), std::size_t(8));
  QVERIFY(code != "48213907" && code != "73015264");
  QCOMPARE(current(as("solo.seller")).at("website"), Json("fjord.example"));
  // Others join the new group with its code.
  QCOMPARE(post("/business_groups/join", Json{{"code", code}, {"forceLeave", true}},
                as("demo.static"))
               .status,
           200);
  QCOMPARE(current(as("solo.seller")).at("memberCount"), Json(2));
}

TELLUMO_TEST_MAIN(TestDevServerBusinessGroups)
#include "test_devserver_business_groups.moc"
