// A signed-in user's security in the stand-in over real HTTP: the login history each sign-in
// writes, ending sessions, sign-out, the password check and change, closing the account, the
// two-factor code set through the seller's profile, and the legal and help pages.
#include <QTcpSocket>
#include <QTest>
#include "support/test_main.h"

#include "http_probe.h"
#include "support/devserver_fixture.h"

using namespace tellumo;
using tellumo::test::DevServerFixture;
using tellumo::test::Headers;
using tellumo::test::HttpProbe;
using tellumo::test::HttpResult;

namespace {

// Sign-ins, the password check and the deletion all compare against this one value, and the "wrong
// current" row of changePassword_data differs from it only in the last digit.
constexpr const char* kSellerPassword = "SellerDemo#2025";
constexpr const char* kSecurityAgent =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 "
    "Safari/537.36";

// For raw tokens, as signIn and issueToken give them. DevServerFixture::bearerHeader is used as
// the complete header value instead, so its result goes under "Authorization" without this helper.
Headers bearerOf(const std::string& token) {
  return {{"Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(token)}};
}

}  // namespace

// Qt Test runs each private slot as a case, with init() before and cleanup() after it, and does so
// for each data row too. No case may count on what another one left in the accounts or the
// history.
class TestDevServerAccountSecurity final : public QObject {
  Q_OBJECT

 private slots:
  // A fresh stand-in per case: the cases sign in, end sessions and change accounts.
  void init();
  void cleanup();

  void historyIsTheCallersOwnNewestFirst();
  void eachSignInAddsAnEntryWithItsAgent();
  void endingASessionRevokesItsTokenOnly();
  void renewedTokenStaysTheSameSession();
  void logoutEndsTheSession();
  void verifyPasswordLocksAfterWrongTries();
  // Qt Test finds the rows through the name: the _data suffix ties this slot to changePassword(),
  // so the two have to be renamed together.
  void changePassword_data();
  void changePassword();
  void newPasswordSignsIn();
  void deletionNeedsThePassword();
  void twoFactorCodeThroughTheProfile();
  void twoFactorRefusesABadCode();
  void legalAndHelpPages();

 private:
  // A null body sends no bytes at all, while Json::object() sends "{}". The difference matters to
  // the cases that check a missing field against those that send no body.
  HttpResult send(const QByteArray& method, const QString& path, const Json& body,
                  const Headers& headers);
  // The reply of a password sign-in with that User-Agent (empty: the one Qt sends).
  HttpResult signIn(const std::string& login, const std::string& password,
                    const QByteArray& agent = kSecurityAgent, const std::string& code = {});
  // Qt's client always sends a User-Agent; this one goes over a bare socket without any.
  std::string signInWithoutAgent();
  // Empty for a reply other than 200 or one without a token, so a case that needs the session
  // checks for emptiness or sees its next request refused.
  std::string tokenOf(const HttpResult& reply) const;
  // The caller's login history, or a null Json if the request is refused. A null has size 0 and
  // loops zero times, so cases compare the size or check for entries before they rely on a loop.
  Json history(const Headers& headers);

  // Declared before _http so that, as in cleanup(), the probe is destroyed first and the server it
  // talks to last.
  std::unique_ptr<DevServerFixture> _server;
  std::unique_ptr<HttpProbe> _http;
};

void TestDevServerAccountSecurity::init() {
  _server = std::make_unique<DevServerFixture>();
  QVERIFY2(_server->isRunning(), qPrintable(_server->error()));
  _http = std::make_unique<HttpProbe>();
}

// Runs in the reverse order of init(): the client goes while its server still exists.
void TestDevServerAccountSecurity::cleanup() {
  _http.reset();
  _server.reset();
}

HttpResult TestDevServerAccountSecurity::send(const QByteArray& method, const QString& path,
                                              const Json& body, const Headers& headers) {
  // Copied because the caller's list is const and often a temporary. The content type is added
  // even when there is no body.
  Headers all = headers;
  all.emplaceBack("Content-Type", "application/json");
  // Only a null Json becomes an empty body; dumping it would send the four letters "null" instead.
  return _http->send(method, _server->url(path),
                     body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()), all);
}

HttpResult TestDevServerAccountSecurity::signIn(const std::string& login,
                                                const std::string& password,
                                                const QByteArray& agent, const std::string& code) {
  // The code is added only when given. Leaving the key out, rather than sending it empty, is what
  // lets twoFactorCodeThroughTheProfile see the 202 that asks for it.
  Json body = {{"email", login}, {"password", password}, {"isMovexaMode", false}};
  if (!code.empty()) body["twoFACode"] = code;
  Headers headers;
  if (!agent.isEmpty()) headers.emplaceBack("User-Agent", agent);
  return send("POST", "/api/auth/login", body, headers);
}

std::string TestDevServerAccountSecurity::signInWithoutAgent() {
  // Built before the request, as Content-Length needs its size in bytes.
  const QByteArray body = QByteArray::fromStdString(Json{
      {"email", "demo.seller"},
      {"password", kSellerPassword},
      {"isMovexaMode", false}}.dump());
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(_server->server().port()));
  // Each failure in this method ends in an empty string, which the caller's QVERIFY turns into a
  // failed case. Each wait is limited to five seconds.
  if (!socket.waitForConnected(5000)) return {};
  // "Connection: close" asks the server to hang up after its reply. The loop below reads until
  // then; on a connection kept open it would sit out the full five seconds after the last bytes.
  socket.write(
      "POST /api/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
      "Content-Type: application/json\r\nContent-Length: " +
      QByteArray::number(body.size()) + "\r\n\r\n" + body);
  QByteArray reply;
  // A reply may come in several pieces, so one read is not enough. The loop ends when the peer
  // disconnects or when nothing arrives for five seconds.
  while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000)) {
    reply += socket.readAll();
  }
  // Bytes that came in together with the disconnect are still in the socket's buffer after the
  // loop has stopped, so they are collected here.
  reply += socket.readAll();
  // The first blank line ends the headers; the body starts four bytes later, past "\r\n\r\n".
  // Without one, indexOf gives -1 and the check below returns before the offset is used.
  const qsizetype start = reply.indexOf("\r\n\r\n");
  if (!reply.startsWith("HTTP/1.1 200") || start < 0) return {};
  // The false argument makes a parse error yield a discarded value instead of an exception, and
  // is_object() then refuses it. Everything after the headers is parsed as it came, so a chunked
  // body would give an empty token.
  const Json json = Json::parse(reply.mid(start + 4).toStdString(), nullptr, false);
  return json.is_object() ? json.value("token", std::string()) : std::string();
}

std::string TestDevServerAccountSecurity::tokenOf(const HttpResult& reply) const {
  const Json json = reply.json();
  // The status is tested first: a 202 that asks for the two-factor code is no finished sign-in.
  // at("token") is reached only after contains() has found the key, so it cannot throw for a
  // missing one.
  return reply.status == 200 && json.is_object() && json.contains("token")
             ? json.at("token").get<std::string>()
             : std::string();
}

Json TestDevServerAccountSecurity::history(const Headers& headers) {
  const HttpResult reply = _http->get(_server->url("/api/auth/login-history"), headers);
  if (reply.status != 200) return Json();
  return reply.json().value("loginHistory", Json());
}

void TestDevServerAccountSecurity::historyIsTheCallersOwnNewestFirst() {
  const Json mine = history({{"Authorization", _server->bearerHeader("demo.seller")}});
  // The seller starts with seven seeded entries, and the session behind bearerHeader adds none.
  // Other cases build on this number: one password sign-in makes eight, two make nine.
  QCOMPARE(mine.size(), std::size_t(7));
  // Sorts after any time whose year is below 9999, so the first entry passes. The times are
  // compared as text, which gives their order as long as they share one form with the year first.
  // The comparison is strict: two equal times fail.
  QString previous = QStringLiteral("9999");
  for (const Json& entry : mine) {
    QVERIFY(entry.at("id").is_number_integer());
    QCOMPARE(entry.at("username"), Json("demo.seller"));
    const QString time = QString::fromStdString(entry.at("loginTime").get<std::string>());
    QVERIFY2(time.endsWith('Z') && time < previous, qPrintable(time));
    previous = time;
  }
  // The seeded entries cover different agents: the newest names Windows, the sixth is curl and the
  // oldest has none.
  QVERIFY(
      QByteArray::fromStdString(mine.at(0).at("userAgent").get<std::string>()).contains("Windows"));
  QCOMPARE(mine.at(5).at("userAgent"), Json("curl/8.5.0"));
  // A sign-in without an agent lacks the key altogether; it is not stored as null or as an empty
  // string.
  QVERIFY(!mine.at(6).contains("userAgent"));
  // Nobody else's entries (the demo driver has sign-ins of its own), and none without a session.
  for (const Json& entry : history({{"Authorization", _server->bearerHeader("demo.driver")}})) {
    QCOMPARE(entry.at("username"), Json("demo.driver"));
  }
  QCOMPARE(_http->get(_server->url("/api/auth/login-history")).status, 401);
}

void TestDevServerAccountSecurity::eachSignInAddsAnEntryWithItsAgent() {
  const std::string withAgent = tokenOf(signIn("demo.seller", kSellerPassword));
  QVERIFY(!withAgent.empty());
  const std::string withoutAgent = signInWithoutAgent();
  QVERIFY(!withoutAgent.empty());
  // A refused sign-in must leave no trace: 7 seeded entries plus the two successful sign-ins make
  // the 9 expected below. With this one recorded there would be 10.
  QCOMPARE(signIn("demo.seller", "wrong password").status, 401);
  const Json entries = history(bearerOf(withAgent));
  QCOMPARE(entries.size(), std::size_t(9));
  // Newest first, so index 0 is the bare socket's sign-in and index 1 the earlier one with the
  // agent.
  QVERIFY(!entries.at(0).contains("userAgent"));
  QCOMPARE(entries.at(1).at("userAgent"), Json(kSecurityAgent));
  // Ids grow with each sign-in, so they tell the order even when two sign-ins fall close together
  // in time.
  QVERIFY(entries.at(0).at("id").get<std::int64_t>() > entries.at(1).at("id").get<std::int64_t>());
}

void TestDevServerAccountSecurity::endingASessionRevokesItsTokenOnly() {
  const std::string first = tokenOf(signIn("demo.seller", kSellerPassword));
  const std::string second = tokenOf(signIn("demo.seller", kSellerPassword));
  QVERIFY(!first.empty() && !second.empty());
  const Json entries = history(bearerOf(first));
  // The second sign-in is the latest, so its entry is at index 0. The entry's id is also what the
  // active-sessions path takes to end the session.
  const std::int64_t secondId = entries.at(0).at("id").get<std::int64_t>();
  const QString path = QStringLiteral("/api/auth/active-sessions/%1").arg(secondId);

  // Another user cannot end it, and an id that is no number names nothing.
  QCOMPARE(send("DELETE", path, nullptr, {{"Authorization", _server->bearerHeader("demo.driver")}})
               .status,
           404);
  // The caller's own valid token is used here, so the 404 comes from the id and not from a missing
  // session.
  QCOMPARE(send("DELETE", "/api/auth/active-sessions/abc", nullptr, bearerOf(first)).status, 404);
  QCOMPARE(send("DELETE", path, nullptr, bearerOf(first)).status, 200);
  QCOMPARE(_http->get(_server->url("/api/auth/login-history"), bearerOf(second)).status, 401);
  const Json after = history(bearerOf(first));
  // Ending the session also removes its entry, here from 9 to 8, and the entry that was second,
  // the first sign-in's own, moves to the top. Logout differs: it keeps the entry.
  QCOMPARE(after.size(), entries.size() - 1);
  QCOMPARE(after.at(0), entries.at(1));
  // The entry is gone, so repeating the request finds nothing and does not answer 200 again.
  QCOMPARE(send("DELETE", path, nullptr, bearerOf(first)).status, 404);
  // A seeded entry has no session: it only leaves the list.
  const std::int64_t seeded = after.back().at("id").get<std::int64_t>();
  QCOMPARE(send("DELETE", QStringLiteral("/api/auth/active-sessions/%1").arg(seeded), nullptr,
                bearerOf(first))
               .status,
           200);
  QCOMPARE(history(bearerOf(first)).size(), after.size() - 1);
}

void TestDevServerAccountSecurity::renewedTokenStaysTheSameSession() {
  const std::string signedIn = tokenOf(signIn("demo.seller", kSellerPassword));
  // A second session of the same user, used below to end the first from outside. issueToken writes
  // no history entry, so the count stays at 8.
  const std::string other = _server->issueToken("demo.seller");
  const HttpResult renewed =
      send("POST", "/api/auth/refresh-token", Json::object(), bearerOf(signedIn));
  QCOMPARE(renewed.status, 200);
  const std::string token = renewed.json().at("token").get<std::string>();
  const Json entries = history(bearerOf(token));
  // Seven seeded entries plus one sign-in. Nine would mean that the renewal had been recorded as a
  // new sign-in.
  QCOMPARE(entries.size(), std::size_t(8));
  const QString path = QStringLiteral("/api/auth/active-sessions/%1")
                           .arg(entries.at(0).at("id").get<std::int64_t>());
  // The id belongs to the entry written before the renewal. That ending it makes the renewed token
  // fail shows that the token still hangs on the same session.
  QCOMPARE(send("DELETE", path, nullptr, bearerOf(other)).status, 200);
  QCOMPARE(_http->get(_server->url("/api/auth/login-history"), bearerOf(token)).status, 401);
}

void TestDevServerAccountSecurity::logoutEndsTheSession() {
  const std::string token = tokenOf(signIn("demo.seller", kSellerPassword));
  const std::string other = _server->issueToken("demo.seller");
  // The client sends no body with it.
  const HttpResult out = send("POST", "/api/auth/logout", nullptr, bearerOf(token));
  QCOMPARE(out.status, 200);
  QCOMPARE(out.json().at("success"), Json(true));
  QCOMPARE(_http->get(_server->url("/api/auth/login-history"), bearerOf(token)).status, 401);
  // An ended token is refused here like anywhere else, so a repeated logout gets 401 and not a
  // second success.
  QCOMPARE(send("POST", "/api/auth/logout", nullptr, bearerOf(token)).status, 401);
  // The history keeps the sign-in; the other session goes on.
  QCOMPARE(history(bearerOf(other)).size(), std::size_t(8));
}

void TestDevServerAccountSecurity::verifyPasswordLocksAfterWrongTries() {
  for (const char* user : {"demo.seller", "demo.driver"}) {
    const Headers me = {{"Authorization", _server->bearerHeader(user)}};
    const std::string right =
        std::string(user) == "demo.seller" ? kSellerPassword : "DriverDemo#2025";
    const HttpResult ok = send("POST", "/api/auth/verify-password", {{"password", right}}, me);
    QCOMPARE(ok.status, 200);
    QCOMPARE(ok.json().at("verified"), Json(true));
    // An empty password is a malformed request and not a wrong try. If it counted, the seller
    // would have two tries after this loop and the last "nope" below would already get 429 instead
    // of 401.
    QCOMPARE(send("POST", "/api/auth/verify-password", {{"password", ""}}, me).status, 400);
    // The added blank must not be trimmed away: the password is compared exactly. This is the
    // first of the seller's five wrong tries.
    QCOMPARE(send("POST", "/api/auth/verify-password", {{"password", right + " "}}, me).status,
             401);
  }
  const Headers seller = {{"Authorization", _server->bearerHeader("demo.seller")}};
  // One wrong try above; the fifth locks the check.
  for (int i = 0; i < 4; ++i) {
    QCOMPARE(send("POST", "/api/auth/verify-password", {{"password", "nope"}}, seller).status, 401);
  }
  // The fifth wrong try itself still got 401 (one above plus four here). From then on even the
  // right password is answered with 429.
  QCOMPARE(
      send("POST", "/api/auth/verify-password", {{"password", kSellerPassword}}, seller).status,
      429);
  // The lock holds for the deletion as well.
  QCOMPARE(send("POST", "/api/auth/account-delete", {{"password", kSellerPassword}}, seller).status,
           429);
}

void TestDevServerAccountSecurity::changePassword_data() {
  QTest::addColumn<Json>("body");
  QTest::addColumn<int>("status");
  QTest::addColumn<Json>("success");
  // Left empty when the reply's text is not checked, as in the rows that succeed and those refused
  // with 403.
  QTest::addColumn<QString>("message");
  const Json current = kSellerPassword;
  QTest::newRow("by id") << Json{{"userId", 1001},
                                 {"currentPassword", current},
                                 {"newPassword", "Orchard#2026"}}
                         << 200 << Json(true) << "";
  QTest::newRow("by user name") << Json{{"userId", "demo.seller"},
                                        {"currentPassword", current},
                                        {"newPassword", "Orchard#2026"}}
                                << 200 << Json(true) << "";
  // The capitals are deliberate: the address has to match whatever its case.
  QTest::newRow("by e-mail") << Json{{"userId", "SELLER@tellumo.example"},
                                     {"currentPassword", current},
                                     {"newPassword", "Orchard#2026"}}
                             << 200 << Json(true) << "";
  // The current password is right for the caller, so the 403 comes from naming someone else's
  // account.
  QTest::newRow("another user") << Json{{"userId", 2001},
                                        {"currentPassword", current},
                                        {"newPassword", "Orchard#2026"}}
                                << 403 << Json(false) << "";
  QTest::newRow("no user") << Json{{"currentPassword", current}, {"newPassword", "Orchard#2026"}}
                           << 403 << Json(false) << "";
  // A wrong current password and a too short new one are answered with status 200 and success
  // false, so a client has to read the success field and not just the status.
  QTest::newRow("wrong current") << Json{{"userId", 1001},
                                         {"currentPassword", "SellerDemo#2024"},
                                         {"newPassword", "Orchard#2026"}}
                                 << 200 << Json(false) << "Current password is incorrect";
  // "Short#1" has 7 characters, one below the limit.
  QTest::newRow("short new") << Json{{"userId", 1001},
                                     {"currentPassword", current},
                                     {"newPassword", "Short#1"}}
                             << 200 << Json(false) << "New password must be at least 8 characters";
  QTest::newRow("missing new") << Json{{"userId", 1001}, {"currentPassword", current}} << 400
                               << Json(false) << "currentPassword and newPassword are required";
}

void TestDevServerAccountSecurity::changePassword() {
  QFETCH(Json, body);
  QFETCH(int, status);
  QFETCH(Json, success);
  QFETCH(QString, message);
  // Three sessions are opened before the change: the one that makes it, another of the same
  // seller, and one of the driver. Opened afterwards, they could not show which sessions the
  // change ends.
  const std::string caller = _server->issueToken("demo.seller");
  const std::string elsewhere = tokenOf(signIn("demo.seller", kSellerPassword));
  const std::string driver = _server->issueToken("demo.driver");
  const HttpResult reply = send("PUT", "/api/auth/change-password", body, bearerOf(caller));
  QCOMPARE(reply.status, status);
  QCOMPARE(reply.json().at("success"), success);
  if (!message.isEmpty()) QCOMPARE(reply.json().at("message"), Json(message.toStdString()));
  // Both parts are needed, because a refusal can come with status 200 as well.
  const bool changed = status == 200 && success == Json(true);
  // Exactly one of the two passwords signs in after each row: the new one after a change, the old
  // one after a refusal.
  QCOMPARE(signIn("demo.seller", kSellerPassword).status, changed ? 401 : 200);
  QCOMPARE(signIn("demo.seller", "Orchard#2026").status, changed ? 200 : 401);
  // A change ends the account's other sessions, as a real backend does; the one that made it,
  // and other accounts' sessions, go on. A refused change ends nothing.
  const auto statusWith = [this](const std::string& token) {
    // The history request serves as a probe: it gives 200 for a live session and 401 for an ended
    // one.
    return _http->get(_server->url("/api/auth/login-history"), bearerOf(token)).status;
  };
  QCOMPARE(statusWith(caller), 200);
  QCOMPARE(statusWith(elsewhere), changed ? 401 : 200);
  QCOMPARE(statusWith(driver), 200);
}

void TestDevServerAccountSecurity::newPasswordSignsIn() {
  const std::string token = tokenOf(signIn("demo.seller", kSellerPassword));
  // The new password has two blanks in a row, so collapsing them would show in the sign-ins below.
  // Those also prove the change, since a 200 alone may be a refusal.
  const HttpResult changed = send(
      "PUT", "/api/auth/change-password",
      {{"userId", 1001}, {"currentPassword", kSellerPassword}, {"newPassword", "orchard  trees"}},
      bearerOf(token));
  QCOMPARE(changed.status, 200);
  // The session that changed it goes on; the password is taken as typed, blanks included.
  QCOMPARE(history(bearerOf(token)).size(), std::size_t(8));
  QCOMPARE(signIn("demo.seller", "orchard trees").status, 401);
  QCOMPARE(signIn("demo.seller", "orchard  trees").status, 200);
}

void TestDevServerAccountSecurity::deletionNeedsThePassword() {
  const std::string token = tokenOf(signIn("demo.seller", kSellerPassword));
  const std::string other = _server->issueToken("demo.seller");
  QCOMPARE(
      send("POST", "/api/auth/account-delete", {{"password", "wrong"}}, bearerOf(token)).status,
      401);
  // A missing password is a malformed request with 400, while a wrong one gets 401.
  QCOMPARE(send("POST", "/api/auth/account-delete", Json::object(), bearerOf(token)).status, 400);
  // Neither refusal has ended the session or touched the history: still seven seeded entries plus
  // this sign-in.
  QCOMPARE(history(bearerOf(token)).size(), std::size_t(8));
  const HttpResult gone =
      send("POST", "/api/auth/account-delete", {{"password", kSellerPassword}}, bearerOf(token));
  QCOMPARE(gone.status, 200);
  QCOMPARE(gone.json().at("success"), Json(true));
  // Every session ends and the account no longer signs in or is found.
  QCOMPARE(_http->get(_server->url("/api/auth/login-history"), bearerOf(token)).status, 401);
  QCOMPARE(_http->get(_server->url("/api/auth/login-history"), bearerOf(other)).status, 401);
  QCOMPARE(signIn("demo.seller", kSellerPassword).status, 401);
  // issueToken gives an empty token for an account it cannot find, which shows that the seller is
  // gone for the fixture as well as over HTTP.
  QVERIFY(_server->issueToken("demo.seller").empty());
  // Other accounts stay, with their own sign-ins.
  const Json theirs = history({{"Authorization", _server->bearerHeader("demo.driver")}});
  // Needed before the loop, which would pass without checking anything if the driver's history had
  // vanished too.
  QVERIFY(!theirs.empty());
  for (const Json& entry : theirs) QCOMPARE(entry.at("username"), Json("demo.driver"));
}

void TestDevServerAccountSecurity::twoFactorCodeThroughTheProfile() {
  const Headers seller = {{"Authorization", _server->bearerHeader("demo.seller")}};
  const HttpResult on =
      send("PUT", "/api/business/profile",
           {{"userId", 1001}, {"has_2fa_enabled", 1}, {"twofa", "24681357"}}, seller);
  QCOMPARE(on.status, 200);
  const HttpResult profile = _http->get(_server->url("/api/users/profile"), seller);
  // The flag is read back as the number 1, not as true. The code itself must appear neither in the
  // profile nor in the reply that asks for it.
  QCOMPARE(profile.json().at("user").at("has_2fa_enabled"), Json(1));
  QVERIFY(!profile.body.contains("24681357"));
  // The next sign-in asks for the code, and takes it.
  const HttpResult asked = signIn("demo.seller", kSellerPassword);
  // The password was right but the sign-in is unfinished, so the status is 202 rather than 200 or
  // 401, and "step" names what is still wanted.
  QCOMPARE(asked.status, 202);
  QCOMPARE(asked.json().at("step"), Json("static_code"));
  QVERIFY(!asked.body.contains("24681357"));
  QCOMPARE(signIn("demo.seller", kSellerPassword, kSecurityAgent, "24681357").status, 200);

  // Switching off takes a null code, which is refused when switching on. This request names the
  // user by login instead of by id, and both forms are accepted.
  QCOMPARE(send("PUT", "/api/business/profile",
                {{"userId", "demo.seller"}, {"has_2fa_enabled", 0}, {"twofa", nullptr}}, seller)
               .status,
           200);
  QCOMPARE(_http->get(_server->url("/api/users/profile"), seller)
               .json()
               .at("user")
               .at("has_2fa_enabled"),
           Json(0));
  QCOMPARE(signIn("demo.seller", kSellerPassword).status, 200);
}

void TestDevServerAccountSecurity::twoFactorRefusesABadCode() {
  const Headers seller = {{"Authorization", _server->bearerHeader("demo.seller")}};
  // One way to fail each: seven digits, eight characters with a letter, eight digits sent as a
  // number instead of a string, and null.
  for (const Json& code : {Json("1234567"), Json("1234567a"), Json(12345678), Json()}) {
    // The phone number rides along as a valid-looking change, so the check further down can tell
    // whether a refused update was stored in part.
    const HttpResult refused = send(
        "PUT", "/api/business/profile",
        {{"userId", 1001}, {"has_2fa_enabled", 1}, {"twofa", code}, {"phone", "+46 1"}}, seller);
    QCOMPARE(refused.status, 400);
  }
  // The flag takes 0 or 1; other numbers are not read as "on".
  QCOMPARE(send("PUT", "/api/business/profile", {{"userId", 1001}, {"has_2fa_enabled", 2}}, seller)
               .status,
           400);
  // Nothing of a refused update is kept.
  const Json user = _http->get(_server->url("/api/users/profile"), seller).json().at("user");
  QCOMPARE(user.at("has_2fa_enabled"), Json(0));
  QVERIFY(user.at("phone") != Json("+46 1"));
  // A plain password sign-in gets 200 and not 202, so no code was set by any of the refused
  // requests.
  QCOMPARE(signIn("demo.seller", kSellerPassword).status, 200);
}

void TestDevServerAccountSecurity::legalAndHelpPages() {
  // Requested without an Authorization header: both pages have to open for someone who is not
  // signed in.
  const HttpResult legal = _http->get(_server->url("/legal/us/us_legal_app"));
  QCOMPARE(legal.status, 200);
  QVERIFY(legal.contentType.startsWith("text/html"));
  for (const char* anchor :
       {"business_privacy", "business_terms", "movexa_privacy", "movexa_terms"}) {
    // The search is literal, so the ids have to be written with double quotes. The anchor is
    // passed as the message to name the one that is missing.
    QVERIFY2(legal.body.contains(QByteArray("id=\"") + anchor + "\""), anchor);
  }
  const HttpResult help = _http->get(_server->url("/help/us/us_help"));
  QCOMPARE(help.status, 200);
  QVERIFY(help.contentType.startsWith("text/html"));
  QVERIFY(help.body.contains("<title>Tellumo help</title>"));
}

// The Q_OBJECT class is defined in this .cpp file, so the file moc generates for it has to be
// included below the class, under a name that follows this file's own.
TELLUMO_TEST_MAIN(TestDevServerAccountSecurity)
#include "test_devserver_account_security.moc"
