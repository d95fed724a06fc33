/*
 * Checks how the backend address is chosen and how image references become lists of URLs to try.
 * Discovery cases start local servers, write their addresses into a configuration, run
 * initializeNetworking() and then read the base URL, the request counts and the captured console
 * lines. The image cases set the base URL directly and compare candidate lists without any
 * traffic. ApiConfig and AppConfig hold process-wide state, so init() resets the first, and cases
 * that need built-in values clear the environment variable before reloading the second.
 */
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include "support/test_main.h"
#include "support/log_capture.h"

#include "config/api_config.h"
#include "config/app_config.h"
#include "support/devserver_fixture.h"
#include "support/task_wait.h"
#include "support/test_config.h"

using namespace tellumo;
using tellumo::app::ApiConfig;

namespace {


using tellumo::test::capturedLogLines;
using tellumo::test::captureLogLine;

// Counts by prefix because the rest of a line may hold an address or an error text that varies.
int countStarting(const QString& prefix) {
  int n = 0;
  for (const QString& line : capturedLogLines()) n += line.startsWith(prefix) ? 1 : 0;
  return n;
}

// A loopback port with nobody listening.
QString closedPort() {
  // Port 0 lets the system pick a free one. The server is destroyed on return, after its port has
  // been read, so connecting to the address is refused quickly instead of timing out.
  QTcpServer server;
  (void)server.listen(QHostAddress::LocalHost, 0);
  return QString("http://127.0.0.1:%1").arg(server.serverPort());
}

// Lines that must match exactly; a trailing "*" matches any rest (error texts
// come from the network stack).
void compareLines(const QStringList& actual, const QStringList& expected) {
  // Comparing sizes first keeps the indexing below in range. A failed check returns from this
  // helper only: the case is marked as failed, but its caller carries on.
  QCOMPARE(actual.size(), expected.size());
  for (int i = 0; i < expected.size(); ++i) {
    // For example, "💡 *" accepts any line that begins with "💡 ".
    if (expected[i].endsWith('*')) {
      QVERIFY2(actual[i].startsWith(expected[i].chopped(1)), qPrintable(actual[i]));
    } else {
      QCOMPARE(actual[i], expected[i]);
    }
  }
}

// The default backend of the built-in configuration. Cases that expect it must run without a
// configuration of their own.
const QString kDefault = "https://api.tellumo.example";

}  // namespace

class TestApiConfig final : public QObject {
  Q_OBJECT

  QtMessageHandler _previous = nullptr;

  // Builds the configuration in the order in which addresses are tried: default, second, then the
  // development list. With no development entries the list is written as an empty array, not left
  // out.
  Json candidates(const QString& first, const QString& second, const QStringList& dev = {}) {
    Json json = Json::object();
    json["default_backend_url"] = first.toStdString();
    json["second_backend_url"] = second.toStdString();
    Json list = Json::array();
    for (const QString& url : dev) list.push_back(url.toStdString());
    json["development_backend_urls"] = list;
    return json;
  }

 private slots:
  // Every case starts undiscovered with an empty console.
  void init() {
    ApiConfig::resetForTesting();
    ApiConfig::setProbeTimeoutMs(5000);
    // Cleared before the handler is installed, so each case, and each data row, sees just its own
    // lines.
    capturedLogLines().clear();
    _previous = qInstallMessageHandler(captureLogLine);
  }
  // Puts back the handler that was active before init(), so output between cases is not captured.
  void cleanup() { qInstallMessageHandler(_previous); }

  void firstHealthyCandidateWins() {
    test::DevServerFixture a, b;
    test::TestConfig config(a.baseUrl(), candidates(a.baseUrl(), b.baseUrl()));
    QCOMPARE(ApiConfig::baseUrl(), a.baseUrl());  // before discovery: the default
    QVERIFY(test::waitForTask(ApiConfig::initializeNetworking()));
    QCOMPARE(ApiConfig::baseUrl(), a.baseUrl());
    // Probing is sequential and stops at the first healthy answer, so the second server must not
    // see a single request.
    QCOMPARE(b.server().requestCount("/api/health"), 0);
    QVERIFY(capturedLogLines().contains("✅ Successfully connected to: " + a.baseUrl()));
    QVERIFY(capturedLogLines().contains("🌐 Active backend URL CONFIRMED: " + a.baseUrl()));
    QVERIFY(capturedLogLines().contains(QString(42, '=')));
    // The health body is longer than 50 characters: cut, with an ellipsis.
    const auto body = std::find_if(capturedLogLines().begin(), capturedLogLines().end(), [](const QString& l) {
      return l.startsWith("📡 Response body: ");
    });
    QVERIFY(body != capturedLogLines().end());
    // 50 characters of the body plus the three dots.
    QCOMPARE(body->mid(QString("📡 Response body: ").size()).size(), 53);
    QVERIFY(body->endsWith("..."));
  }

  void badStatusMovesOnToTheNext() {
    test::DevServerFixture a, b;
    a.server().setFault("/api/health", {.status = 503});
    test::TestConfig config(a.baseUrl(), candidates(a.baseUrl(), b.baseUrl()));
    QVERIFY(test::waitForTask(ApiConfig::initializeNetworking()));
    QCOMPARE(ApiConfig::baseUrl(), b.baseUrl());
    // One answer from each server: the 503 and then the 200. A bad status counts as an answer,
    // unlike a timeout or a refused connection.
    QCOMPARE(countStarting("📡 Response from "), 2);
    QVERIFY(capturedLogLines().contains("❌ Bad response from " + a.baseUrl() + ": 503"));
  }

  void unreachableAndSlowCandidatesFallBack() {
    test::DevServerFixture slow;
    // The server does answer, but after 1500 ms, five times the probe timeout set below.
    slow.server().setFault("/api/health", {.delayMs = 1500});
    const QString closed = closedPort();
    // The slow server is listed twice, as default and as a development entry, with the closed port
    // between them. Three blanks are skipped, which leaves three probes: two time out and one is
    // refused.
    test::TestConfig config(slow.baseUrl(),
                            candidates(slow.baseUrl(), closed, {"", "", slow.baseUrl(), ""}));
    ApiConfig::setProbeTimeoutMs(300);
    QVERIFY(test::waitForTask(ApiConfig::initializeNetworking(), 20000));
    // With no healthy candidate left, the default is used even though its own probe failed.
    QCOMPARE(ApiConfig::baseUrl(), slow.baseUrl());
    // Empty development entries are skipped, not probed.
    QCOMPARE(countStarting("🧪 Testing connection to "), 3);
    QCOMPARE(
        countStarting("⏱️ Connection to " + slow.baseUrl() + " timed out after 0.3 seconds"),
        2);
    QVERIFY(capturedLogLines().contains("❌ Failed to connect to " + slow.baseUrl() + ": Timeout"));
    QCOMPARE(countStarting("❌ Failed to connect to " + closed + ": "), 1);
    QVERIFY(capturedLogLines().contains("⚠️ All health checks failed - using fallback: " + slow.baseUrl()));
    QCOMPARE(capturedLogLines().last(), QString(42, '='));
  }

  // The whole console of three discoveries, line by line.
  void exactLines_data() {
    QTest::addColumn<int>("firstStatus");
    QTest::addColumn<bool>("reachable");
    // A status of 0 sets no fault, so the server gives its normal answer. In the "all refused" row
    // it has no effect, because closed ports are used instead.
    QTest::newRow("first answers 200") << 0 << true;
    QTest::newRow("first 503, then 200") << 503 << true;
    QTest::newRow("all refused") << 0 << false;
  }
  void exactLines() {
    QFETCH(int, firstStatus);
    QFETCH(bool, reachable);
    test::DevServerFixture a, b;
    if (firstStatus) a.server().setFault("/api/health", {.status = firstStatus});
    // Both addresses are fixed here, as each call to closedPort() may return a different port and
    // the expected lines must name the one that was configured.
    const QString first = reachable ? a.baseUrl() : closedPort();
    const QString second = reachable ? b.baseUrl() : closedPort();
    test::TestConfig config(first, candidates(first, second));
    QVERIFY(test::waitForTask(ApiConfig::initializeNetworking()));
    const QString rule(42, '=');
    // Cut after 50 characters of the JSON text: 40 up to and including "service": and its colon,
    // then the quote and "tellumo-d".
    const QString body =
        "📡 Response body: {\"status\":\"ok\",\"success\":true,\"service\":\"tellumo-d...";
    QStringList expected{"🚀 Initializing network connectivity...",
                         "🔍 Testing multiple URLs to find working connection...",
                         "🧪 Testing connection to " + first + "..."};
    if (!reachable) {
      // The star stands for the network error text, which is not compared. After the last failure
      // come the fallback line and the hints, then the closing rule.
      expected << "❌ Failed to connect to " + first + ": *"
               << "🧪 Testing connection to " + second + "..."
               << "❌ Failed to connect to " + second + ": *"
               << "⚠️ All health checks failed - using fallback: " + first << "💡 *"
               << "💡 For Android Emulator, run: adb reverse tcp:3006 tcp:3006" << rule;
    } else if (firstStatus) {
      // The refused server logs its status but no body line; the body is logged for the 200 alone.
      expected << "📡 Response from " + first + ": 503"
               << "❌ Bad response from " + first + ": 503"
               << "🧪 Testing connection to " + second + "..."
               << "📡 Response from " + second + ": 200" << body
               << "✅ Successfully connected to: " + second
               << "🌐 Active backend URL CONFIRMED: " + second << rule;
    } else {
      expected << "📡 Response from " + first + ": 200" << body
               << "✅ Successfully connected to: " + first
               << "🌐 Active backend URL CONFIRMED: " + first << rule;
    }
    compareLines(capturedLogLines(), expected);
    // The second address wins only when the first answered with a bad status. When everything is
    // refused the status is 0, and the first is expected as the fallback.
    QCOMPARE(ApiConfig::baseUrl(), firstStatus ? second : first);
  }

  // Plain-http development candidates are probed only when the configuration asks for them:
  // otherwise a local program answering on such a port while the hosted backends are out of
  // reach would become the backend and receive the next password.
  void builtInCandidatesAreTheHostedBackendsAlone() {
    // Without the variable, the reload falls back to the built-in values, whatever an earlier case
    // had configured.
    qunsetenv("TELLUMO_CONFIG");
    app::AppConfig::reload();
    // Read, not probed: the built-in hosts lie off this machine.
    QCOMPARE(ApiConfig::candidates(), QStringList({kDefault, "https://api2.tellumo.example"}));
  }
  void developmentCandidatesNeedTheSetting_data() {
    QTest::addColumn<bool>("discovery");
    QTest::newRow("without the setting") << false;
    QTest::newRow("with development discovery") << true;
  }
  void developmentCandidatesNeedTheSetting() {
    QFETCH(bool, discovery);
    // The stranger: a loopback listener that answers the health probe with 200.
    test::DevServerFixture listener;
    const QString stranger = listener.baseUrl();
    // The hosted backends are out of reach (closed loopback ports stand in for them).
    const QString first = closedPort();
    Json json = Json::object();
    json["default_backend_url"] = first.toStdString();
    json["second_backend_url"] = closedPort().toStdString();
    // The one real entry sits among blanks, so a request at the listener can come only from
    // reading this list.
    json["development_backend_urls"] = Json::array({"", stranger.toStdString(), "", ""});
    // Without the setting the key is left out entirely, which checks that absence means no
    // development discovery.
    if (discovery) json["development_discovery"] = true;
    QTemporaryDir dir;
    const QString path = dir.filePath("config.json");
    {
      // The inner scope closes the file, and so flushes it, before the configuration is read from
      // disk.
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(QByteArray::fromStdString(json.dump()));
    }
    // Written by hand: the shared test configuration asks for development discovery.
    qputenv("TELLUMO_CONFIG", path.toLocal8Bit());
    // The new path takes effect only through this reload. Discovery must come after it, or it
    // would probe the previous addresses.
    app::AppConfig::reload();
    ApiConfig::setProbeTimeoutMs(2000);
    const bool ended = test::waitForTask(ApiConfig::initializeNetworking(), 20000);
    // Undone before the checks: a failing check leaves the function at once and would leave the
    // variable pointing into a temporary directory that is about to be deleted.
    qunsetenv("TELLUMO_CONFIG");
    app::AppConfig::reload();
    QVERIFY(ended);
    // With the setting, the two closed ports fail first and the listener is probed once. Without
    // it, the list ends after the second failure and the base URL falls back to the first.
    QCOMPARE(listener.server().requestCount("/api/health"), discovery ? 1 : 0);
    QCOMPARE(ApiConfig::baseUrl(), discovery ? stranger : first);
  }

  void endpointUrls() {
    // Sets the address without discovery; nothing needs to listen there, since the URLs are only
    // put together.
    ApiConfig::setBaseUrlForTesting("http://127.0.0.1:3006");
    QCOMPARE(ApiConfig::activeAuctionsUrl(), "http://127.0.0.1:3006/api/auctions/active");
    QCOMPARE(ApiConfig::getAuctionBidUrl(42), "http://127.0.0.1:3006/api/auctions/42/bid");
    QCOMPARE(ApiConfig::getProductUrl(7), "http://127.0.0.1:3006/api/movexa/products/7");
    QCOMPARE(ApiConfig::movexaOrdersUrl(), "http://127.0.0.1:3006/api/movexa/orders");
  }

  // B is the active base URL, D the default backend, O the object store.
  void imageCandidates_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QStringList>("expected");
    const QString d = kDefault;
    const QString b = "http://127.0.0.1:3006";
    const QString o = "https://storage.tellumo.example";
    const QString bucket = o + "/tellumo-uploads/";
    QTest::newRow("blank") << d << "   " << QStringList{};
    // Surrounding blanks are trimmed, and the data URL is then passed on whole as the only
    // candidate.
    QTest::newRow("data URL") << d << " data:image/png;base64,AAA "
                              << QStringList{"data:image/png;base64,AAA"};
    QTest::newRow("bucket path") << b << "/tellumo-uploads/x/y.png"
                                 << QStringList{o + "/tellumo-uploads/x/y.png"};
    QTest::newRow("user content /a/")
        << b << "/a/pic" << QStringList{"https://usercontent.tellumo.example/a/pic"};
    QTest::newRow("user content /a-/")
        << b << "/a-/pic" << QStringList{"https://usercontent.tellumo.example/a-/pic"};
    // The file name decides, not the host: the picture is looked up in the object store and the
    // original address is dropped.
    QTest::newRow("business logo in any URL")
        << b << "https://elsewhere.example.org/uploads/business-logos/business-logo-9.png"
        << QStringList{bucket + "business-logos/business-logo-9.png"};
    QTest::newRow("object store URL")
        << b << o + "/tellumo-uploads/a.png" << QStringList{o + "/tellumo-uploads/a.png"};
    QTest::newRow("second object store URL")
        << b << "https://tellumo-uploads.storage.tellumo.example/a.png"
        << QStringList{"https://tellumo-uploads.storage.tellumo.example/a.png"};
    // The given URL comes first, then the default backend with and without /backend, and last the
    // original host with /backend. The port 8080 must survive in that last one.
    QTest::newRow("absolute upload URL, B = D")
        << d << "http://cdn.example.org:8080/uploads/p/x.png"
        << QStringList{"http://cdn.example.org:8080/uploads/p/x.png", d + "/uploads/p/x.png",
                       d + "/backend/uploads/p/x.png",
                       "http://cdn.example.org:8080/backend/uploads/p/x.png"};
    // The active base is the URL's own host here, so its two forms come first and the default
    // backend's two follow.
    QTest::newRow("absolute upload URL on B")
        << b << b + "/uploads/p/x.png"
        << QStringList{b + "/uploads/p/x.png", b + "/backend/uploads/p/x.png",
                       d + "/uploads/p/x.png", d + "/backend/uploads/p/x.png"};
    QTest::newRow("absolute URL elsewhere") << b << "https://img.example.org/pics/x.png"
                                            << QStringList{"https://img.example.org/pics/x.png"};
    // The host part cannot be parsed, so no variants are built even though the path contains
    // /uploads/; the text comes back unchanged.
    QTest::newRow("unparsable absolute URL")
        << b << "http://[bad/uploads/x.png" << QStringList{"http://[bad/uploads/x.png"};
    // B and D each give a plain and a /backend form. When they are the same address the repeats
    // are dropped, leaving two instead of four. A missing leading slash is added.
    QTest::newRow("upload path, B = D")
        << d << "uploads/x.png" << QStringList{d + "/uploads/x.png", d + "/backend/uploads/x.png"};
    QTest::newRow("upload path, B other")
        << b << "/uploads/x.png"
        << QStringList{b + "/uploads/x.png", b + "/backend/uploads/x.png", d + "/uploads/x.png",
                       d + "/backend/uploads/x.png"};
    // A path with a folder that is not an upload path has no known place, so it is returned as
    // given, without a host.
    QTest::newRow("other relative path") << b << "folder/x.png" << QStringList{"folder/x.png"};
    QTest::newRow("business logo name")
        << b << "business-logo-3.png" << QStringList{bucket + "business-logos/business-logo-3.png"};
    QTest::newRow("driver picture, B = D")
        << d << "driver-profile-5.jpg"
        << QStringList{bucket + "driver-profiles/driver-profile-5.jpg",
                       d + "/uploads/driver-profiles/driver-profile-5.jpg"};
    // Only the object store and the active base are tried. Unlike profile pictures below, driver
    // pictures get no extra candidate on the default backend.
    QTest::newRow("driver picture, B other")
        << b << "movexa-profile-5.jpg"
        << QStringList{bucket + "driver-profiles/movexa-profile-5.jpg",
                       b + "/uploads/driver-profiles/movexa-profile-5.jpg"};
    QTest::newRow("profile picture, B = D")
        << d << "profile-1.jpg"
        << QStringList{bucket + "profile-images/profile-1.jpg",
                       d + "/uploads/profile-images/profile-1.jpg"};
    // Three places when the bases differ: object store, active base, default backend. With equal
    // bases the last two fall together, as in the row above.
    QTest::newRow("profile picture, B other")
        << b << "user-profile-1.jpg"
        << QStringList{bucket + "profile-images/user-profile-1.jpg",
                       b + "/uploads/profile-images/user-profile-1.jpg",
                       d + "/uploads/profile-images/user-profile-1.jpg"};
    QTest::newRow("bare file name, B = D")
        << d << "logo.png" << QStringList{d + "/uploads/business-logos/logo.png"};
    // A name without a known prefix is taken for a business logo on the backends, and the object
    // store is not tried.
    QTest::newRow("bare file name, B other") << b << "logo.png"
                                             << QStringList{b + "/uploads/business-logos/logo.png",
                                                            d + "/uploads/business-logos/logo.png"};
  }
  void imageCandidates() {
    QFETCH(QString, base);
    QFETCH(QString, reference);
    QFETCH(QStringList, expected);
    // Built-in hosts: nothing is contacted here.
    qunsetenv("TELLUMO_CONFIG");
    app::AppConfig::reload();
    ApiConfig::setBaseUrlForTesting(base);
    QCOMPARE(ApiConfig::getImageUrlCandidates(reference), expected);
    // The single-URL form must agree with the first candidate. For an empty list value(0) gives an
    // empty string, which covers the blank row.
    QCOMPARE(ApiConfig::getImageUrl(reference), expected.value(0));
  }

  // A reference from a record never moves a joined candidate to another host: every
  // candidate is the reference itself, unchanged, or lies on a configured host.
  void recordValuesKeepTheirHost_data() {
    QTest::addColumn<QString>("reference");
    QTest::addColumn<int>("joined");  // candidates built on a configured host
    // Taken as a bare file name, so it is joined under the uploads folder of the active base and
    // of the default backend, which makes two.
    QTest::newRow("@ in a bare name") << "@evil.example" << 2;
    QTest::newRow("backslashes") << "\\\\evil.example\\x.png" << 2;
    // Four, like an ordinary upload path: both bases, each with and without /backend. The odd
    // characters must not change how the path is classified.
    QTest::newRow("upload path with @") << "uploads/@evil.example/x.png" << 4;
    QTest::newRow("upload path with //") << "/uploads//evil.example/x.png" << 4;
    QTest::newRow("bucket path with @") << "/tellumo-uploads/@evil.example" << 1;
    QTest::newRow("user content with @") << "/a/@evil.example" << 1;
    QTest::newRow("logo name with @") << "business-logo-@evil.example" << 1;
    // A profile name gets the object store and both backends. The ":1" must stay part of the file
    // name and not turn into a port.
    QTest::newRow("profile name with a port") << "profile-@evil.example:1" << 3;
    QTest::newRow("encoded slashes") << "%2F%2Fevil.example" << 2;
    QTest::newRow("logo file after the last /")
        << "https://x.example/uploads/business-logos/business-logo-@evil.example" << 1;
    // The reference itself is the only candidate allowed here, and the loop passes over it, hence
    // 0.
    QTest::newRow("protocol-relative, returned as it is") << "//evil.example/x.png" << 0;
  }
  void recordValuesKeepTheirHost() {
    QFETCH(QString, reference);
    QFETCH(int, joined);
    qunsetenv("TELLUMO_CONFIG");
    app::AppConfig::reload();
    ApiConfig::setBaseUrlForTesting("http://127.0.0.1:3006");
    // The active base, the default backend, the object store and the user content host: the places
    // a joined URL may point to.
    const QStringList hosts{"127.0.0.1", "api.tellumo.example", "storage.tellumo.example",
                            "usercontent.tellumo.example"};
    int onConfiguredHosts = 0;
    for (const QString& candidate : ApiConfig::getImageUrlCandidates(reference)) {
      // An unchanged reference is not a joined URL, so it is neither checked against the hosts nor
      // counted.
      if (candidate == reference) continue;
      const QUrl url(candidate);
      QVERIFY2(hosts.contains(url.host()) && url.userInfo().isEmpty(), qPrintable(candidate));
      ++onConfiguredHosts;
    }
    // Without this count an empty candidate list would pass the loop unchecked.
    QCOMPARE(onConfiguredHosts, joined);
  }

  void absentReferenceHasNoCandidates() {
    // An absent reference behaves like a blank one: no candidates, and an empty string from the
    // single-URL form.
    QCOMPARE(ApiConfig::getImageUrlCandidates(std::nullopt), QStringList{});
    QCOMPARE(ApiConfig::getImageUrl(std::nullopt), QString());
  }
};

TELLUMO_TEST_GUILESS_MAIN(TestApiConfig)
#include "test_api_config.moc"
