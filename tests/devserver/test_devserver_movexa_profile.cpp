// The driver's own profile routes of the stand-in over real HTTP: the profile edit, the identity
// and licence photos, the account settings, the driver's sign-ins, the profile photo and the
// driver's full record, each refused for anyone but the caller.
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
namespace ds = tellumo::devserver;

namespace {

// Sends the driver's profile routes JSON edits and multipart uploads and then checks what was
// really kept, through withState or by fetching the result again. json() and form() set the
// matching content type and pass the caller's header on, and as() makes that header for a user
// name. The boundary below is shared by profileForm, which writes it between the parts, and
// form(), which announces it; the two must agree or the server finds no parts. Refusals are tested
// beside each accepted request, mostly with input that differs in a single point.
constexpr const char* kProfileBoundary = "tellumoProfileBoundary";

// One field of a form. A text field sets only name and value; the two empty members then keep the
// file name and the type out of its header.
struct ProfileFormPart {
  QByteArray name;
  QByteArray value;
  QByteArray fileName;
  QByteArray contentType;
};

// Writes the parts in multipart form, with CRLF line ends and an empty line between header and
// value. Values go in unchanged, so they must not contain the boundary, and names must not contain
// quotes.
QByteArray profileForm(const QList<ProfileFormPart>& parts) {
  QByteArray body;
  for (const ProfileFormPart& part : parts) {
    // The first literal is wrapped because two plain C strings cannot be added.
    body += QByteArray("--") + kProfileBoundary + "\r\nContent-Disposition: form-data; name=\"" +
            part.name + "\"";
    if (!part.fileName.isEmpty()) body += "; filename=\"" + part.fileName + "\"";
    body += "\r\n";
    if (!part.contentType.isEmpty()) body += "Content-Type: " + part.contentType + "\r\n";
    body += "\r\n" + part.value + "\r\n";
  }
  // The two extra dashes mark the end of the form; without them the last part would be left open.
  body += QByteArray("--") + kProfileBoundary + "--\r\n";
  return body;
}

// The smallest PNG: a picture by its first bytes.
QByteArray profilePng() {
  return QByteArray::fromHex(
      "89504e470d0a1a0a0000000d4948445200000001000000010806000000"
      "1f15c4890000000d49444154789c6360f8cf000000030101001895d6ad0000000049454e44ae426082");
}

}  // namespace

// Server and probe are replaced around each case and each data row, so an edit made in one cannot
// satisfy a check in another.
class TestDevServerMovexaProfile final : public QObject {
  Q_OBJECT

  std::unique_ptr<DevServerFixture> _server;
  std::unique_ptr<HttpProbe> _http;

  Headers as(const std::string& user) {
    return {{"Authorization", _server->bearerHeader(user)}};
  }
  HttpResult json(const QByteArray& method, const QString& path, const Json& body,
                  const Headers& headers) {
    // A copy, so the caller's headers stay as they are and can be used for another request.
    Headers all = headers;
    all.emplaceBack("Content-Type", "application/json");
    return _http->send(method, _server->url(path), QByteArray::fromStdString(body.dump()), all);
  }
  HttpResult form(const QByteArray& method, const QString& path,
                  const QList<ProfileFormPart>& parts, const Headers& headers) {
    Headers all = headers;
    all.emplaceBack("Content-Type", QByteArray("multipart/form-data; boundary=") + kProfileBoundary);
    return _http->send(method, _server->url(path), profileForm(parts), all);
  }
  // Returns a copy of the profile of user 2001, the demo driver, taken inside withState. If that
  // driver is missing the result is null, and calling value() on it throws, so the case fails
  // instead of comparing defaults.
  Json storedProfile() {
    return _server->server().withState([](ds::DevState& state) {
      for (const Json& driver : state.movexaDrivers) {
        if (driver.value("user_id", Json()) == Json(2001)) return driver.value("profile", Json());
      }
      return Json();
    });
  }

 private slots:
  // A fresh stand-in per case: the cases change the demo driver.
  void init() {
    _server = std::make_unique<DevServerFixture>();
    QVERIFY2(_server->isRunning(), qPrintable(_server->error()));
    _http = std::make_unique<HttpProbe>();
  }
  void cleanup() {
    // The probe goes first, while the server it talked to still exists.
    _http.reset();
    _server.reset();
  }

  void profileEditIsStoredAndAnswered() {
    const Json body = Json::parse(R"({"userId":"demo.driver","firstName":"Jo","lastName":"Berg",
        "email":"jo@tellumo.example","phone":"+4915112345678","dateOfBirth":"1990-05-12",
        "address":{"street":"Main 5","streetNumber":"","city":"Berlin","zipCode":"10115",
                   "country":"Germany"},
        "front_id_image_url":"/uploads/a.jpg","back_id_image_url":null,
        "license_front_image_url":null,"license_back_image_url":null})");
    const HttpResult reply = json("PATCH", "/api/driver/update-profile", body, as("demo.driver"));
    QCOMPARE(reply.status, 200);
    const Json data = reply.json().value("data", Json());
    QCOMPARE(reply.json().value("success", false), true);
    // The reply must repeat the whole edit, nulls and nested address included, without the member
    // that only named the driver.
    Json expected = body;
    expected.erase("userId");
    QCOMPARE(data, expected);
    // The record is stored in another shape than it is sent: firstName becomes first_name, and the
    // city moves out of the address to the top level.
    const Json profile = storedProfile();
    QCOMPARE(profile.value("first_name", ""), std::string("Jo"));
    QCOMPARE(profile.value("city", ""), std::string("Berlin"));
    QCOMPARE(profile.value("front_id_image_url", ""), std::string("/uploads/a.jpg"));
    // The bank details it had stay.
    QCOMPARE(profile.value("iban", ""), std::string("NL91ABNA0417164300"));
    // The profile route hands the change out.
    const HttpResult loaded =
        _http->get(_server->url("/api/movexa/profile/demo.driver"), as("demo.driver"));
    QCOMPARE(loaded.json()["user"].value("phone", ""), std::string("+4915112345678"));
  }

  void profileEditRefusals_data() {
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("status");
    QTest::addRow("the e-mail names the caller")
        << "demo.driver" << R"({"userId":"driver@tellumo.example","firstName":"A"})" << 200;
    // Here the id is a number, while the account settings case sends it as text; both are
    // understood.
    QTest::addRow("the id names the caller") << "demo.driver" << R"({"userId":2001})" << 200;
    QTest::addRow("another driver") << "demo.driver" << R"({"userId":"sanne.visser"})" << 403;
    // Without a userId the edit is not taken as meant for the caller, but refused with 403 like
    // one for someone else.
    QTest::addRow("no one named") << "demo.driver" << R"({"firstName":"A"})" << 403;
    QTest::addRow("a seller") << "demo.seller" << R"({"userId":"demo.seller"})" << 403;
    // This row and the next are valid JSON and name the caller, so the 400 comes from the type of
    // a single member.
    QTest::addRow("a name that is no text") << "demo.driver"
                                            << R"({"userId":"demo.driver","firstName":5})" << 400;
    QTest::addRow("an address that is no map")
        << "demo.driver" << R"({"userId":"demo.driver","address":"Berlin"})" << 400;
  }
  void profileEditRefusals() {
    QFETCH(QString, caller);
    QFETCH(QString, body);
    QFETCH(int, status);
    const HttpResult reply = json("PATCH", "/api/driver/update-profile",
                                  Json::parse(body.toStdString()), as(caller.toStdString()));
    QCOMPARE(reply.status, status);
    // A refused edit must leave the record as it was. Two of the refused bodies bring a first name
    // of "A" or 5, which would show up here.
    if (status != 200) QCOMPARE(storedProfile().value("first_name", ""), std::string("Jonas"));
  }

  void identityPhotosAreFiledUnderTheCaller() {
    const HttpResult reply =
        form("POST", "/api/documents/upload-document",
             {{"documentType", "front_license"},
              {"username", "demo.driver"},
              {"image", profilePng(), "../../../etc/passwd", "image/jpeg"}},
             as("demo.driver"));
    QCOMPARE(reply.status, 200);
    const QString url = QString::fromStdString(reply.json()["data"].value("url", ""));
    QVERIFY2(url.startsWith(_server->baseUrl() + "/uploads/driver-documents/2001/front_license-"),
             qPrintable(url));
    QVERIFY(url.endsWith(".png"));
    // Fetching the address shows that it is usable as returned and that the bytes came through the
    // form unchanged.
    const HttpResult served = _http->get(QUrl(url));
    QCOMPARE(served.status, 200);
    QCOMPARE(served.contentType, QByteArray("image/png"));
    QCOMPARE(served.body, profilePng());

    // Eleven MiB that begin with the eight signature bytes of a PNG. They pass as a picture by
    // their start, so only the size is left as a reason to refuse.
    QByteArray big(11 * 1024 * 1024, 'x');
    big.replace(0, 8, profilePng().left(8));
    const HttpResult tooBig = form("POST", "/api/documents/upload-document",
                                   {{"documentType", "front_id"},
                                    {"username", "demo.driver"},
                                    {"image", big, "big.png", "image/png"}},
                                   as("demo.driver"));
    QCOMPARE(tooBig.status, 413);
    QVERIFY(!tooBig.json().value("error", "").empty());
    // The reverse of the accepted upload: name and declared type claim a JPEG, but the content is
    // text, so the answer is 415.
    const HttpResult text = form("POST", "/api/documents/upload-document",
                                 {{"documentType", "back_id"},
                                  {"username", "demo.driver"},
                                  {"image", "just text", "a.jpg", "image/jpeg"}},
                                 as("demo.driver"));
    QCOMPARE(text.status, 415);
    const HttpResult someoneElse = form("POST", "/api/documents/upload-document",
                                        {{"documentType", "back_id"},
                                         {"username", "Unknown"},
                                         {"image", profilePng(), "a.png", "image/png"}},
                                        as("demo.driver"));
    QCOMPARE(someoneElse.status, 403);
  }

  void accountSettingsKeepOnlyTheBiometricSwitch() {
    const HttpResult reply = json(
        "PATCH", "/api/driver/account-settings",
        Json::parse(R"({"userId":"2001","settings":{"biometricEnabled":true,
            "twoFactorEnabled":true,"twoFactorCode":"12345678",
            "updatedAt":"2025-01-15T17:00:00.250Z"}})"),
        as("demo.driver"));
    QCOMPARE(reply.status, 200);
    // Read from the server's state and not from the reply, since the point is what was stored.
    const Json kept = _server->server().withState([](ds::DevState& state) {
      for (const Json& driver : state.movexaDrivers) {
        if (driver.value("user_id", Json()) == Json(2001)) {
          return driver.value("account_settings", Json());
        }
      }
      return Json();
    });
    // The whole object is compared, so a stored twoFactorEnabled or twoFactorCode would fail as an
    // extra member.
    QCOMPARE(kept, Json::parse(R"({"biometricEnabled":true,"updatedAt":"2025-01-15T17:00:00.250Z"})"));
    QCOMPARE(json("PATCH", "/api/driver/account-settings",
                  Json::parse(R"({"userId":"1001","settings":{"biometricEnabled":true}})"),
                  as("demo.driver"))
                 .status,
             403);
    QCOMPARE(json("PATCH", "/api/driver/account-settings",
                  Json::parse(R"({"userId":"temp-user","settings":{"biometricEnabled":true}})"),
                  as("demo.driver"))
                 .status,
             403);
    // The caller is named correctly but the settings are missing, which makes it a bad request and
    // not a forbidden one.
    QCOMPARE(json("PATCH", "/api/driver/account-settings", Json::parse(R"({"userId":"2001"})"),
                  as("demo.driver"))
                 .status,
             400);
  }

  void signInsOfTheCallerOnly() {
    const HttpResult reply =
        _http->get(_server->url("/api/driver/demo.driver/login-history"), as("demo.driver"));
    QCOMPARE(reply.status, 200);
    const Json data = reply.json().value("data", Json());
    // Five or more entries also make the two indexes used at the end valid.
    QVERIFY(data.is_array() && data.size() >= 5);
    bool curl = false;
    bool automatic = false;
    for (const Json& entry : data) {
      QCOMPARE(entry.value("username", ""), std::string("demo.driver"));
      const std::string agent = entry.value("userAgent", "");
      // rfind with position 0 tries only the start of the text, so it works as a "begins with"
      // test.
      curl = curl || agent.rfind("curl/", 0) == 0;
      automatic = automatic || agent.find("(auto-login)") != std::string::npos;
    }
    QVERIFY(curl && automatic);
    // Newest first.
    QVERIFY(data[0].value("loginTime", "") > data[1].value("loginTime", ""));
    QCOMPARE(_http->get(_server->url("/api/driver/2001/login-history"), as("demo.driver")).status,
             200);
    QCOMPARE(
        _http->get(_server->url("/api/driver/demo.seller/login-history"), as("demo.driver")).status,
        403);
  }

  void profilePhotoUpAndAway() {
    const HttpResult reply = form(
        "POST", "/api/movexa/profile-image",
        {{"userId", "demo.driver"}, {"profileImage", profilePng(), "profile_x.jpg", "image/jpeg"}},
        as("demo.driver"));
    QCOMPARE(reply.status, 200);
    const std::string address = reply.json().value("imageUrl", "");
    // This address has no host, unlike the one for identity photos, so the test puts the server's
    // address in front before fetching it.
    QVERIFY2(address.rfind("/uploads/profile-images/2001-", 0) == 0, address.c_str());
    // The profile has to hold the very address that was answered, or the driver's page would point
    // to another picture.
    QCOMPARE(storedProfile().value("profile_image", ""), address);
    const HttpResult served = _http->get(_server->url(QString::fromStdString(address)));
    QCOMPARE(served.status, 200);
    QCOMPARE(served.contentType, QByteArray("image/png"));

    // The refusals differ from the accepted upload in one point each: the user named, the kind of
    // content and the size.
    QCOMPARE(form("POST", "/api/movexa/profile-image",
                  {{"userId", "sanne.visser"}, {"profileImage", profilePng(), "a.png", "image/png"}},
                  as("demo.driver"))
                 .status,
             403);
    QCOMPARE(form("POST", "/api/movexa/profile-image",
                  {{"userId", "demo.driver"}, {"profileImage", "<svg/>", "a.svg", "image/svg+xml"}},
                  as("demo.driver"))
                 .status,
             415);
    QByteArray big(6 * 1024 * 1024, 'x');
    // Overwrites the first eight bytes and keeps the length, so the file still looks like a PNG
    // and is refused for its size.
    big.replace(0, 8, profilePng().left(8));
    QCOMPARE(form("POST", "/api/movexa/profile-image",
                  {{"userId", "demo.driver"}, {"profileImage", big, "big.png", "image/png"}},
                  as("demo.driver"))
                 .status,
             413);

    // Naming another driver must be refused for removal as well, before the caller's own photo is
    // taken away below.
    QCOMPARE(json("DELETE", "/api/movexa/profile-image", Json{{"userId", "sanne.visser"}},
                  as("demo.driver"))
                 .status,
             403);
    QCOMPARE(json("DELETE", "/api/movexa/profile-image", Json{{"userId", "demo.driver"}},
                  as("demo.driver"))
                 .status,
             200);
    // The default "x" tells an emptied member from a missing one: the member has to stay, with an
    // empty text.
    QCOMPARE(storedProfile().value("profile_image", "x"), std::string());
    // Clearing the profile is not enough; the file that was served before must be gone too.
    QCOMPARE(_http->get(_server->url(QString::fromStdString(address))).status, 404);
  }

  void fullRecordOnlyForTheCaller() {
    const HttpResult own =
        _http->get(_server->url("/api/driver/user-data/demo.driver"), as("demo.driver"));
    QCOMPARE(own.status, 200);
    QCOMPARE(own.json()["data"].value("iban", ""), std::string("NL91ABNA0417164300"));
    QCOMPARE(own.json()["data"].value("street", ""), std::string("Prinsengracht"));
    // The e-mail address leads to the same record as the user name, which the answered username
    // confirms.
    const HttpResult byMail = _http->get(
        _server->url("/api/driver/user-data/driver@tellumo.example"), as("demo.driver"));
    QCOMPARE(byMail.json()["data"].value("username", ""), std::string("demo.driver"));
    // Someone else's record, and the driver's own as a seller sees it: the public fields.
    const HttpResult other =
        _http->get(_server->url("/api/driver/user-data/sanne.visser"), as("demo.driver"));
    QCOMPARE(other.status, 200);
    // The request succeeds with 200, so the protection lies in the content: the bank details have
    // to be absent, not refused.
    QVERIFY(!other.json()["data"].contains("iban"));
    // The same record that showed its iban to the driver above, now read by a different caller.
    const HttpResult seller =
        _http->get(_server->url("/api/driver/user-data/demo.driver"), as("demo.seller"));
    QVERIFY(!seller.json()["data"].contains("iban"));
    // The statistics take the user name.
    QCOMPARE(_http->get(_server->url("/api/delivery-stats?driverId=demo.driver"), as("demo.driver"))
                 .status,
             200);
  }
};

TELLUMO_TEST_MAIN(TestDevServerMovexaProfile)
#include "test_devserver_movexa_profile.moc"
