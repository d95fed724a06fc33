// Pages 7 and 8: the country's tax card, the US tax form run through the stand-in's form page
// over real HTTP, the browser fallbacks and the consent; the company page's restore, defaults,
// sheets, checks and the fifteen keys it writes.
#include <QApplication>
#include <QClipboard>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include "support/test_main.h"

#include "auth/pages/driver_registration/driver_registration_sheets.h"
#include "auth/pages/driver_registration/driver_registration_widgets.h"
#include "auth/pages/driver_registration/driver_step7_consent.h"
#include "auth/pages/driver_registration/driver_step8_company.h"
#include "auth/pages/register/register_controls.h"
#include "config/api_config.h"
#include "config/app_config.h"
#include "driver_test_support.h"
#include "shared/services/network_access.h"
#include "shared/services/preference_store.h"
#include "shared/widgets/quillon_switch.h"
#include "shared/widgets/quillon_tap.h"
#include "support/devserver_fixture.h"
#include "support/fake_plugin_host.h"
#include "support/task_wait.h"
#include "support/test_config.h"
#include "tellumo/devserver/dev_state.h"

using namespace tellumo::app;
using tellumo::Json;
namespace tt = tellumo::test;
namespace td = tellumo::test::driver;
namespace ds = tellumo::devserver;
using C = DriverStep8Company::Field;

namespace {

// Paths under which the cases arm faults and count requests on the dev server. Creation gets
// faults, verification gets faults and request counts, so both must match what the tax page calls.
constexpr const char* kCreate = "/api/stripe/create-tax-session";
constexpr const char* kVerify = "/api/stripe/verify-tax-completion";

// Turns a stored value into text that QCOMPARE can show. An absent key, a JSON null and an empty
// string stay three different results, which the cases rely on: a local tax card stores a null
// account id, while taxAuthority must not exist at all. A boolean true and the string "true" read
// the same. Anything else is read as a string, so numbers are outside its use.
QString text(const DriverRecord& record, const char* key) {
  const auto it = record->find(key);
  if (it == record->end()) return QStringLiteral("<missing>");
  if (it->is_null()) return QStringLiteral("<null>");
  if (it->is_boolean()) return it->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  return QString::fromStdString(it->get<std::string>());
}

// A null country leaves the key out instead of storing null, which is how the "-" rows get a
// record without a country. The e-mail matters later: the tax form page is expected to show it.
DriverRecord recordFor(const char* country) {
  DriverRecord record = driver_record::create();
  if (country) (*record)["country"] = country;
  (*record)["email"] = "anna@mail.com";
  (*record)["firstName"] = "Anna";
  (*record)["lastName"] = "Berg";
  return record;
}

// Accepts a null parent, so a section or sheet that was not found ends in a null button, which
// pressIn reports by name.
QuillonButton* button(QWidget* in, const char* name) {
  return in ? in->findChild<QuillonButton*>(QString::fromLatin1(name)) : nullptr;
}

// The browser's side of the tax form: load the page, send the form.
QByteArray browse(QNetworkAccessManager& net, const QUrl& url, const QByteArray* form = nullptr) {
  QNetworkRequest request(url);
  QNetworkReply* reply = nullptr;
  // A form pointer selects POST, no pointer selects GET. The form text must already be
  // URL-encoded, as in "name=Anna+Berg", because it is sent unchanged.
  if (form) {
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    reply = net.post(request, *form);
  } else {
    reply = net.get(request);
  }
  (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000);
  // The wait above gives up after five seconds without failing. The body then holds whatever has
  // arrived, and the caller's check on its content is what fails.
  const QByteArray body = reply->readAll();
  reply->deleteLater();
  return body;
}

// Presses and releases at the point the text widget reports for the named link, so the click goes
// through the widget's own mouse handling instead of calling a handler directly.
void clickLink(TermsText* text, const QString& name) {
  const QPoint at = text->anchorPoint(name).toPoint();
  QTest::mousePress(text, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(text, Qt::LeftButton, Qt::NoModifier, at);
}

}  // namespace

// Runs both pages against one dev server that lives for the whole class, while window, plugin host
// and preferences are rebuilt for each case. Pages report through two callbacks that raise _nexts
// and _backs, and their results are read from the record. Since the server is shared, its request
// counts run on between cases and must be compared with a value taken beforehand.
class TestDriverTaxCompany final : public QObject {
  Q_OBJECT

  std::unique_ptr<tt::DevServerFixture> _server;
  // Built from the server's address, so it is created after the server and dropped before it.
  std::unique_ptr<tt::TestConfig> _config;
  // Records the links the pages launch and can be told to refuse a launch, so no real browser is
  // involved.
  std::unique_ptr<tt::FakePluginHost> _host;
  std::unique_ptr<QTemporaryDir> _prefs;
  // Holds the window that parents the current page. Opening another page replaces it, so a page
  // pointer from an earlier open call must not be used after that.
  std::unique_ptr<td::ScopedWindow> _window;
  int _nexts = 0;
  int _backs = 0;

  // The page gets its own DriverRecord handle, yet its writes show up in the caller's record: the
  // handle shares the data, and the cases depend on that to read results and to reopen a page on
  // them. The window must exist first because the page takes its widget as parent.
  DriverStep7Consent* openTax(DriverRecord record) {
    _window = std::make_unique<td::ScopedWindow>(QSize(1000, 1100));
    auto* page = new DriverStep7Consent(
        std::move(record), [this] { ++_nexts; }, [this] { ++_backs; }, _window->widget());
    return _window->show(page);
  }

  // The locale decides the language of the choice lists. The defaults expected here, such as "GmbH
  // (Limited Liability)", belong to the English one.
  DriverStep8Company* openCompany(DriverRecord record, Locale locale = Locale("en", "US")) {
    _window = std::make_unique<td::ScopedWindow>(QSize(1000, 1100), locale);
    auto* page = new DriverStep8Company(
        std::move(record), [this] { ++_nexts; }, [this] { ++_backs; }, _window->widget());
    return _window->show(page);
  }

  // A failing QVERIFY2 returns from this helper only. The calling case carries on after the
  // failure is recorded, so its next checks may fail as well.
  void pressIn(QWidget* in, const char* name) {
    QuillonButton* b = button(in, name);
    QVERIFY2(b, name);
    td::press(b);
  }

  // Picks the first row whose text equals the title exactly and returns its index. It returns -1
  // when no choice sheet is open or no row matches, and it does not wait, so callers first wait
  // for the sheet to open.
  int chooseRow(const QString& title) {
    auto* sheet = td::openSheet<DriverChoiceSheet>("driver_choice_sheet");
    if (!sheet) return -1;
    for (int i = 0; i < sheet->rowCount(); ++i) {
      if (sheet->rowText(i) == title) {
        sheet->choose(i);
        return i;
      }
    }
    return -1;
  }

 private slots:
  // The order matters: the configuration needs the address of a running server, and AppConfig must
  // be reloaded after the test configuration is in place to pick it up. If a check fails here, Qt
  // Test skips the cases.
  void initTestCase() {
    _server = std::make_unique<tt::DevServerFixture>();
    QVERIFY(_server->isRunning());
    _config = std::make_unique<tt::TestConfig>(_server->baseUrl());
    AppConfig::reload();
  }
  // Undoes initTestCase in reverse. Cached connections are dropped while the server still runs,
  // and AppConfig is reloaded once the test configuration is gone, so it no longer holds its
  // values.
  void cleanupTestCase() {
    backendNetwork().clearConnectionCache();
    _config.reset();
    AppConfig::reload();
    _server.reset();
  }
  // Every case: the stand-in without faults, a launcher that opens links, no sheet or banner.
  void init() {
    // Set again for each case because cleanup() resets it.
    ApiConfig::setBaseUrlForTesting(_server->baseUrl());
    // Faults are armed for one request. One that a failed case never used up would otherwise hit
    // the next case.
    _server->server().clearFaults();
    _host = std::make_unique<tt::FakePluginHost>();
    _prefs = std::make_unique<QTemporaryDir>();
    PreferenceStore::setDirectoryForTesting(_prefs->path());
    DriverRegistrationTimings::setForTesting({});
    // With the scale at zero a sheet does not spend time on its transition, which keeps the waits
    // for opening and closing short.
    SideSheetRoute::setAnimationScaleForTesting(0);
    // Cases that expect silence compare the banner text with an empty string, so a banner left by
    // an earlier case would make them fail.
    TopNotification::resetForTesting();
    _nexts = 0;
    _backs = 0;
  }
  // Takes the interface down before the services it uses: banner and sheets first, then the window
  // with its page, then the plugin host, the preference directory and the base address.
  void cleanup() {
    TopNotification::resetForTesting();
    for (SideSheetRoute* sheet : SideSheetRoute::openSheets()) sheet->closeWith(Json());
    _window.reset();
    // Objects handed to deleteLater() normally wait for the event loop. Sending the deferred
    // deletes here destroys them while the plugin host still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    _host.reset();
    PreferenceStore::setDirectoryForTesting({});
    ApiConfig::resetForTesting();
  }

  // Expected card and record values per country. Germany and Switzerland have entries of their
  // own; Sweden shows the fallbacks, a globe, EUR and a plain "VAT Number".
  void localTaxCard_data() {
    QTest::addColumn<QString>("country");  // "-" for none
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("emoji");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("vatId");
    QTest::newRow("Germany") << "Germany"
                             << "Germany"
                             << "🇩🇪"
                             << "EUR"
                             << "VAT ID (USt-IdNr)";
    QTest::newRow("Sweden") << "Sweden"
                            << "Sweden"
                            << "🌍"
                            << "EUR"
                            << "VAT Number";
    QTest::newRow("Switzerland") << "Switzerland"
                                 << "Switzerland"
                                 << "🇨🇭"
                                 << "CHF"
                                 << "VAT Number (MWST)";
    // The United States is recognised by exact spelling. In lower case the name gets the local
    // card, with the fallback values, and is shown and stored as it was typed.
    QTest::newRow("US in other case") << "united states"
                                      << "united states"
                                      << "🌍"
                                      << "EUR"
                                      << "VAT Number";
    QTest::newRow("no country") << "-"
                                << "Unknown"
                                << "🌍"
                                << "EUR"
                                << "VAT Number";
  }
  // Follows the local card from display through consent to the record. For a driver outside the
  // United States consent is the one thing that holds back the continue button, and pressing it
  // writes the tax values.
  void localTaxCard() {
    QFETCH(QString, country);
    QFETCH(QString, shown);
    QFETCH(QString, emoji);
    QFETCH(QString, currency);
    QFETCH(QString, vatId);
    // Kept in a variable because constData() points into it; a temporary would be gone before
    // recordFor reads the name.
    const QByteArray name = country.toUtf8();
    DriverRecord record = recordFor(country == "-" ? nullptr : name.constData());
    (*record)["taxFormUrl"] = "https://earlier.example/form";
    DriverStep7Consent* page = openTax(record);
    QVERIFY(!page->isUsDriver());
    QVERIFY(page->findChild<QWidget*>("tax_card_local"));
    QCOMPARE(page->findChild<QLabel*>("tax_emoji")->text(), emoji);
    QCOMPARE(page->findChild<QLabel*>("tax_country")->text(), shown);
    QCOMPARE(page->findChild<QLabel*>("step_subtitle")->text(),
             QString("Step 7 of 10 – Tax compliance (%1)").arg(shown));
    QVERIFY(!page->continueButton()->isActive());
    // A tap on the card turns consent on, a second one off again.
    QTest::mouseClick(page->consentCard(), Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
    QVERIFY(page->agreesToTerms());
    QVERIFY(page->continueButton()->isActive());
    QTest::mouseClick(page->consentCard(), Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
    QVERIFY(!page->continueButton()->isActive());
    page->consentSwitch()->setFocus();
    // Consent is off at this point. If the click on the switch also counted as a tap on the card
    // around it, the two would cancel out and consent would still be off.
    QTest::mouseClick(page->consentSwitch(), Qt::LeftButton);
    QVERIFY(page->agreesToTerms());
    td::press(page->continueButton());
    QCOMPARE(_nexts, 1);
    // The key is present and holds null, which text() keeps apart from a key that was never
    // written.
    QCOMPARE(text(record, "stripeAccountId"), QString("<null>"));
    QCOMPARE(text(record, "taxFormStatus"), QString("completed"));
    QCOMPARE(text(record, "taxFormType"), QString("local"));
    QCOMPARE(text(record, "taxCountry"), shown);
    QCOMPARE(text(record, "taxCurrency"), currency);
    QCOMPARE(text(record, "vatIdType"), vatId);
    QCOMPARE(text(record, "agreeTerms"), QString("true"));
    // Only a tax form's creation writes its address.
    QCOMPARE(text(record, "taxFormUrl"), QString("https://earlier.example/form"));
  }

  // Walks through the whole US path: create the form, launch its address, verify too early, fill
  // the form over HTTP, verify again, consent and continue. The record is checked after the steps
  // because it is what a later visit restores from.
  void usTaxFormThroughTheStandInFormPage() {
    // "USA" counts as a US driver just like "United States". The record later gets the full name
    // as taxCountry, whatever spelling was entered.
    DriverRecord record = recordFor("USA");
    DriverStep7Consent* page = openTax(record);
    QVERIFY(page->isUsDriver());
    QCOMPARE(page->findChild<QLabel*>("step_subtitle")->text(),
             QString("Step 7 of 10 – Tax compliance"));
    QCOMPARE(page->taxCard(), DriverStep7Consent::TaxCard::Start);
    pressIn(page->taxSection(), "start_button");
    // Creation is a real HTTP request, so the card changes some time after the press. The address
    // is read once the page is no longer busy.
    QTRY_COMPARE(page->taxCard(), DriverStep7Consent::TaxCard::InProgress);
    QTRY_VERIFY(!page->isBusy());
    const QString url = text(record, "taxFormUrl");
    QVERIFY2(url.startsWith(_server->baseUrl() + "/stand-in/tax-form/"), qPrintable(url));
    QCOMPARE(_host->launchedUrls(), QStringList{url});
    QCOMPARE(td::bannerText(), QString("Complete the tax form in your browser"));
    QCOMPARE(text(record, "taxFormStatus"), QString("pending"));
    // If the page had no account id, the empty string would not equal the "<null>" or "<missing>"
    // that text() returns, so this also proves that an id exists.
    QCOMPARE(text(record, "stripeAccountId"), page->accountId().value_or(""));

    // Not filled in yet.
    pressIn(page->taxSection(), "verify_button");
    QTRY_VERIFY(!page->isBusy());
    QTRY_COMPARE(td::bannerText(),
                 QString("Tax form not yet completed. Please finish it in your browser."));
    QCOMPARE(page->taxCard(), DriverStep7Consent::TaxCard::InProgress);

    // The driver fills the form in the browser.
    QNetworkAccessManager browser;
    const QByteArray form = browse(browser, QUrl(url));
    QVERIFY(form.contains("<form method=\"post\""));
    QVERIFY(form.contains("anna@mail.com"));
    // Two digits where nine are wanted: the form page answers with its hint, and the account stays
    // open.
    const QByteArray incomplete = "name=Anna+Berg&tin=12";
    QVERIFY(browse(browser, QUrl(url), &incomplete).contains("9-digit"));
    // The hyphens in 123-45-6789 are accepted; the nine digits count. After this the server knows
    // the form as complete, but the page learns of it only through the next verification.
    const QByteArray filled = "name=Anna+Berg&tin=123-45-6789&certify=yes";
    QVERIFY(browse(browser, QUrl(url), &filled).contains("complete"));

    pressIn(page->taxSection(), "verify_button");
    QTRY_COMPARE(page->taxCard(), DriverStep7Consent::TaxCard::Completed);
    QCOMPARE(td::bannerText(), QString("✅ Tax form completed successfully!"));
    QCOMPARE(text(record, "taxFormStatus"), QString("completed"));
    // The completed card has no buttons.
    QVERIFY(page->taxSection()->findChildren<QuillonButton*>().isEmpty());
    // A completed form is not enough for a US driver. The continue button stays inactive until
    // consent is given too.
    QVERIFY(!page->continueButton()->isActive());
    QTest::mouseClick(page->consentCard(), Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
    td::press(page->continueButton());
    QCOMPARE(_nexts, 1);
    // Marks the US path, where the local card stores "local".
    QCOMPARE(text(record, "taxFormType"), QString("w9"));
    QCOMPARE(text(record, "taxCountry"), QString("United States"));
    QCOMPARE(text(record, "taxCurrency"), QString("USD"));
    QCOMPARE(text(record, "taxAuthority"), QString("<missing>"));

    // Back on the page later: the completed form comes back.
    DriverStep7Consent* again = openTax(record);
    QCOMPARE(again->taxCard(), DriverStep7Consent::TaxCard::Completed);
    QVERIFY(again->agreesToTerms());
    QVERIFY(again->continueButton()->isActive());
  }

  // Replies that must count as a failed creation. Status 500 has no body of its own; the rows with
  // status 0 rely on the replaced body. In the account id row the address is fine, and the number
  // 7 in place of a text is enough to reject the reply.
  void failedCreationKeepsTheEarlierForm_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::newRow("500") << 500 << "";
    QTest::newRow("success false") << 0 << R"({"success":false,"message":"no"})";
    QTest::newRow("no data") << 0 << R"({"success":true})";
    QTest::newRow("account id not text")
        << 0 << R"({"success":true,"data":{"url":"http://127.0.0.1/x","accountId":7}})";
    QTest::newRow("not JSON") << 0 << "<html>";
  }
  // A failed restart changes the page but not the record: the card falls back to Start while the
  // earlier account and address stay stored, so a driver who returns later can still finish the
  // earlier form.
  void failedCreationKeepsTheEarlierForm() {
    QFETCH(int, status);
    QFETCH(QString, body);
    DriverRecord record = recordFor("United States");
    (*record)["stripeAccountId"] = "acct_earlier";
    (*record)["taxFormUrl"] = "http://127.0.0.1:9/earlier";
    (*record)["taxFormStatus"] = "pending";
    DriverStep7Consent* page = openTax(record);
    QCOMPARE(page->taxCard(), DriverStep7Consent::TaxCard::InProgress);
    ds::Fault fault{.status = status, .times = 1};
    // Left unset for the 500 row, so that the fault there consists of the status alone.
    if (!body.isEmpty()) fault.replaceBody = body.toStdString();
    _server->server().setFault(kCreate, fault);
    pressIn(page->taxSection(), "restart_button");
    QTRY_VERIFY(!page->isBusy());
    QCOMPARE(td::bannerText(), QString("Failed to create tax form. Please try again."));
    QCOMPARE(page->taxCard(), DriverStep7Consent::TaxCard::Start);
    QCOMPARE(text(record, "stripeAccountId"), QString("acct_earlier"));
    QCOMPARE(text(record, "taxFormUrl"), QString("http://127.0.0.1:9/earlier"));
    // No address from a rejected reply may reach the browser.
    QVERIFY(_host->launchedUrls().isEmpty());
    // A later visit restores the earlier form.
    QCOMPARE(openTax(record)->taxCard(), DriverStep7Consent::TaxCard::InProgress);
  }

  // Three ways for the launch to fail after a successful creation. The banner column is compared
  // as a beginning, because the last row's message goes on after the colon.
  void browserFallbacks_data() {
    QTest::addColumn<QString>("url");  // empty: the stand-in's own
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<QString>("sheetTitle");
    QTest::newRow("no browser takes it")
        << "" << true << "Could not open browser. Showing manual option."
        << "Tax Form";
    // Parses as a URL but is not a web address, so it must not be launched. It is offered as text
    // to copy instead.
    QTest::newRow("not a web address") << "javascript:alert(1)" << false << "Could not open browser"
                                       << "Tax Form";
    // The bracket of the IPv6 host is never closed, so the address does not parse. This row has
    // its own sheet title, "Tax Form URL".
    QTest::newRow("does not parse") << "http://[::1" << false << "Error opening browser: "
                                    << "Tax Form URL";
  }
  // Whatever stops the browser, the driver gets the address in a sheet, can copy it, and the form
  // counts as started.
  void browserFallbacks() {
    QFETCH(QString, url);
    QFETCH(bool, refused);
    QFETCH(QString, banner);
    QFETCH(QString, sheetTitle);
    DriverStep7Consent* page = openTax(recordFor("United States"));
    _host->setLaunchRefused(refused);
    // An empty column keeps the server's own reply. Otherwise the creation reply is replaced by a
    // successful one that carries the row's address, which leaves the launch as the part that
    // fails.
    if (!url.isEmpty()) {
      Json reply{{"success", true},
                 {"data", {{"url", url.toStdString()}, {"accountId", "acct_1"}}}};
      _server->server().setFault(kCreate, ds::Fault{.replaceBody = reply.dump(), .times = 1});
    }
    pressIn(page->taxSection(), "start_button");
    QTRY_VERIFY(td::openSheet("tax_url_sheet"));
    QVERIFY2(td::bannerText().startsWith(banner), qPrintable(td::bannerText()));
    QWidget* sheet = td::openSheet("tax_url_sheet");
    QCOMPARE(sheet->findChild<QLabel*>("sheet_title")->text(), sheetTitle);
    const QString shown = sheet->findChild<QLabel*>("tax_url")->text();
    // The sheet shows the address exactly as received, even the one that does not parse, and the
    // copy button must put the same text on the clipboard.
    QCOMPARE(shown, page->formUrl().value_or(""));
    pressIn(sheet, "copy_url_button");
    QTRY_VERIFY(SideSheetRoute::openSheets().isEmpty());
    QCOMPARE(QGuiApplication::clipboard()->text(), shown);
    QTRY_VERIFY(td::bannerText().startsWith("URL copied to clipboard!"));
    QTRY_VERIFY(!page->isBusy());
    QCOMPARE(page->taxCard(), DriverStep7Consent::TaxCard::InProgress);
  }

  // Separates three outcomes. A refusal, by status 500 or success false, shows nothing. A reply of
  // the wrong shape shows the failure banner. A missing flag counts as not completed, while a flag
  // of the wrong type counts as a failure.
  void verifyFailures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("banner");
    QTest::newRow("500: nothing") << 500 << ""
                                  << "";
    QTest::newRow("success false: nothing") << 0 << R"({"success":false})"
                                            << "";
    QTest::newRow("not JSON") << 0 << "<html>"
                              << "Failed to verify tax form. Please try again.";
    QTest::newRow("no data") << 0 << R"({"success":true})"
                             << "Failed to verify tax form. Please try again.";
    QTest::newRow("flag not a boolean") << 0 << R"({"success":true,"data":{"isCompleted":"yes"}})"
                                        << "Failed to verify tax form. Please try again.";
    QTest::newRow("flag missing") << 0 << R"({"success":true,"data":{}})"
                                  << "Tax form not yet completed. Please finish it in your "
                                     "browser.";
  }
  void verifyFailures() {
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, banner);
    DriverRecord record = recordFor("United States");
    // An id with characters a path would take apart: it reaches the stand-in whole.
    (*record)["stripeAccountId"] = "acct_x/../../y&z=1";
    (*record)["taxFormUrl"] = "http://127.0.0.1:9/form";
    // Registers the account under the same unusual id that the record holds, so the server knows
    // it.
    _server->server().withState([](ds::DevState& state) {
      state.taxAccounts["acct_x/../../y&z=1"] = ds::DevState::TaxAccount{"anna@mail.com", false};
    });
    DriverStep7Consent* page = openTax(record);
    ds::Fault fault{.status = status, .times = 1};
    if (!body.isEmpty()) fault.replaceBody = body.toStdString();
    _server->server().setFault(kVerify, fault);
    // The server counts over the whole class, so the number before the press is the base for the
    // comparison.
    const int before = _server->server().requestCount(kVerify);
    pressIn(page->taxSection(), "verify_button");
    // Waiting for the request first makes sure that the busy check below looks at the end of the
    // verification and not at a moment before it began.
    QTRY_COMPARE(_server->server().requestCount(kVerify), before + 1);
    QTRY_VERIFY(!page->isBusy());
    // Gives a late banner time to appear. Without the pause, the rows that expect no banner could
    // pass just because they looked too early.
    QTest::qWait(30);
    QCOMPARE(td::bannerText(), banner);
    QCOMPARE(page->taxCard(), DriverStep7Consent::TaxCard::InProgress);
    // The record starts without a status. An answer of "not completed" writes "pending"; the
    // failures leave the key absent.
    QCOMPARE(text(record, "taxFormStatus"),
             QString(banner.startsWith("Tax form not") ? "pending" : "<missing>"));
  }

  // A stored address alone brings up the card with the verify button, but without an account id
  // there is nothing to ask the server. The banner is compared without waiting, and the request
  // count must not move.
  void verifyWithoutAccountAsksToStart() {
    DriverRecord record = recordFor("United States");
    (*record)["taxFormUrl"] = "http://127.0.0.1:9/form";
    DriverStep7Consent* page = openTax(record);
    const int before = _server->server().requestCount(kVerify);
    pressIn(page->taxSection(), "verify_button");
    QCOMPARE(td::bannerText(), QString("Please start the tax form first"));
    QCOMPARE(_server->server().requestCount(kVerify), before);
  }

  void legalLinksOpenTheWebSite_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("terms") << "terms"
                           << "movexa_terms";
    QTest::newRow("privacy") << "privacy"
                             << "movexa_privacy";
  }
  // The driver is from Germany, yet the link leads to the /us/ page; only the fragment differs
  // between terms and privacy.
  void legalLinksOpenTheWebSite() {
    QFETCH(QString, link);
    QFETCH(QString, fragment);
    DriverStep7Consent* page = openTax(recordFor("Germany"));
    clickLink(page->consentText(), link);
    // Waits for the launch before first() is called, which needs a list that is not empty.
    QTRY_COMPARE(_host->launchedUrls().size(), 1);
    QCOMPARE(_host->launchedUrls().first(),
             AppConfig::current().legalPagesUrl + "/us/us_legal_app#" + fragment);
    // A link is not a tap on the card.
    QVERIFY(!page->agreesToTerms());
  }

  // Expected defaults per personal country. Carrier numbers and defaults are decided separately,
  // as the "USA" and "none" rows show.
  void companyDefaultsFollowThePersonalCountry_data() {
    QTest::addColumn<QString>("country");
    QTest::addColumn<bool>("carrier");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("legal");
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("phone");
    QTest::newRow("United States")
        << "United States" << true << "Step 8 of 10 – Carrier registration details"
        << "LLC"
        << "California"
        << "+1";
    // "USA" brings up the carrier numbers as "United States" does, but its legal structure is
    // "Ltd. (Limited Liability)" instead of "LLC". Region and phone code are the same.
    QTest::newRow("USA") << "USA" << true << "Step 8 of 10 – Carrier registration details"
                         << "Ltd. (Limited Liability)"
                         << "California"
                         << "+1";
    QTest::newRow("Germany") << "Germany" << false
                             << "Step 8 of 10 – Carrier registration details (Germany)"
                             << "GmbH (Limited Liability)"
                             << "Bayern"
                             << "+49";
    // Without a country the page takes the United States for its subtitle and defaults, yet leaves
    // the carrier numbers hidden.
    QTest::newRow("none") << "-" << false
                          << "Step 8 of 10 – Carrier registration details (United States)"
                          << "LLC"
                          << "California"
                          << "+1";
  }
  void companyDefaultsFollowThePersonalCountry() {
    QFETCH(QString, country);
    QFETCH(bool, carrier);
    QFETCH(QString, subtitle);
    QFETCH(QString, legal);
    QFETCH(QString, region);
    QFETCH(QString, phone);
    const QByteArray name = country.toUtf8();
    DriverStep8Company* page = openCompany(recordFor(country == "-" ? nullptr : name.constData()));
    QVERIFY(!page->isSingleDriver());
    QCOMPARE(page->showsCarrierNumbers(), carrier);
    // isVisible() is true only if the parents are shown too, so this needs the page in its open
    // window.
    QCOMPARE(page->findChild<QWidget*>("carrier_numbers")->isVisible(), carrier);
    QCOMPARE(page->findChild<QLabel*>("step_subtitle")->text(), subtitle);
    QCOMPARE(page->legalStructure(), legal);
    QCOMPARE(page->region(), region);
    QCOMPARE(page->phoneCode(), phone);
    QCOMPARE(page->input(C::Usdot)->options().hint, QString("8 digits"));
    // The hint follows the phone code: +1 gets the bracketed North American pattern, +49 the plain
    // one.
    QCOMPARE(page->input(C::CompanyPhone)->options().hint,
             QString(phone == "+1" ? "(555) 123-4567" : "1234 5678901"));
  }

  // Each row names the fields that must be marked; an empty list means the page accepts the input.
  void companyChecks_data() {
    QTest::addColumn<QString>("usdot");
    QTest::addColumn<QString>("mc");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QList<int>>("marked");
    QTest::newRow("valid") << "12345678"
                           << "123456"
                           << "ops@carrier.com" << QList<int>{};
    // The same seven digits are too few for the USDOT number but fine for the MC number, which
    // takes six as well as seven. Only the USDOT field is marked.
    QTest::newRow("seven-digit USDOT") << "1234567"
                                       << "1234567"
                                       << "ops@carrier.com" << QList<int>{C::Usdot};
    QTest::newRow("five-digit MC") << "12345678"
                                   << "12345"
                                   << "ops@carrier.com" << QList<int>{C::Mc};
    QTest::newRow("plus sign in e-mail") << "12345678"
                                         << "123456"
                                         << "ops+1@carrier.com" << QList<int>{C::CompanyEmail};
    QTest::newRow("one-letter last label") << "12345678"
                                           << "123456"
                                           << "ops@carrier.e" << QList<int>{C::CompanyEmail};
  }
  // Fills in the whole page, varies three inputs and checks the marks on every field, so a mark in
  // the wrong place fails as well. A valid row goes on to the record.
  void companyChecks() {
    QFETCH(QString, usdot);
    QFETCH(QString, mc);
    QFETCH(QString, email);
    QFETCH(QList<int>, marked);
    DriverRecord record = recordFor("United States");
    DriverStep8Company* page = openCompany(record);
    // Types one digit more than the row has to test the limit of eight. "12345678" plus "9" loses
    // the 9; "1234567" plus "9" is exactly eight digits and stays whole. The next step puts the
    // row's own value back.
    td::typeInto(page->input(C::Usdot), usdot + "9");
    QCOMPARE(page->input(C::Usdot)->text(), (usdot + "9").left(8));
    page->input(C::Usdot)->setText(usdot);
    td::typeInto(page->input(C::Mc), mc);
    page->input(C::CompanyName)->setText("Berg Freight LLC");
    page->input(C::Street)->setText("Market St");
    page->input(C::StreetNumber)->setText("1");
    page->input(C::City)->setText("Oakland");
    page->input(C::Zip)->setText("94607");
    page->input(C::CompanyEmail)->setText(email);
    // The leading 1 is not taken as a country code. The field keeps the first ten of the eleven
    // digits, 1555123456, and groups them as (155) 512-3456; the last 7 is dropped.
    td::typeInto(page->input(C::CompanyPhone), "15551234567");
    QCOMPARE(page->input(C::CompanyPhone)->text(), QString("(155) 512-3456"));
    td::press(page->continueButton());
    for (int f = 0; f < C::FieldCount; ++f) {
      QVERIFY2(page->hasError(C(f)) == marked.contains(f), qPrintable(QString::number(f)));
    }
    QCOMPARE(_nexts, marked.isEmpty() ? 1 : 0);
    if (!marked.isEmpty()) return;
    // All values are compared as text. The trading name, left empty, is stored as an empty string
    // and not omitted, and the phone number is stored with its formatting.
    const std::map<std::string, QString> written{{"isSingleDriver", "false"},
                                                 {"usdotNumber", usdot},
                                                 {"mcNumber", mc},
                                                 {"legalStructure", "LLC"},
                                                 {"companyName", "Berg Freight LLC"},
                                                 {"dbaName", ""},
                                                 {"companyStreet", "Market St"},
                                                 {"companyStreetNumber", "1"},
                                                 {"companyCity", "Oakland"},
                                                 {"companyState", "California"},
                                                 {"companyZip", "94607"},
                                                 {"companyEmail", email},
                                                 {"companyPhone", "(155) 512-3456"},
                                                 {"phoneCountryCode", "+1"},
                                                 {"companyCountry", "United States"}};
    for (const auto& [key, value] : written) QCOMPARE(text(record, key.c_str()), value);
  }

  // One press marks every required field at once instead of stopping at the first, and the page
  // does not move on.
  void emptyCompanyFieldsAreAllMarked() {
    DriverStep8Company* page = openCompany(recordFor("Germany"));
    td::press(page->continueButton());
    for (C f : {C::CompanyName, C::Street, C::StreetNumber, C::City, C::Zip, C::CompanyEmail,
                C::CompanyPhone}) {
      QVERIFY(page->hasError(f));
    }
    // Outside the United States the carrier numbers are not checked, and the trading name
    // never is.
    QVERIFY(!page->hasError(C::Usdot) && !page->hasError(C::Mc) && !page->hasError(C::DbaName));
    QCOMPARE(_nexts, 0);
    // The flags stay while the driver switches the type.
    QTest::mouseClick(page->singleDriverTile(), Qt::LeftButton);
    QVERIFY(page->hasError(C::Zip));
  }

  // The text typed before the switch must not leak into the record: the company name and phone
  // code are written as empty strings and the structure as "Individual". The company country is
  // still stored.
  void singleDriverWritesWithoutChecks() {
    DriverRecord record = recordFor("Germany");
    DriverStep8Company* page = openCompany(record);
    page->input(C::CompanyName)->setText("left over");
    QTest::mouseClick(page->singleDriverTile(), Qt::LeftButton);
    QVERIFY(page->isSingleDriver());
    QVERIFY(!page->companySection()->isVisible());
    td::press(page->continueButton());
    QCOMPARE(_nexts, 1);
    QCOMPARE(text(record, "isSingleDriver"), QString("true"));
    QCOMPARE(text(record, "legalStructure"), QString("Individual"));
    QCOMPARE(text(record, "companyName"), QString(""));
    QCOMPARE(text(record, "phoneCountryCode"), QString(""));
    QCOMPARE(text(record, "companyCountry"), QString("Germany"));

    // Restored as a company driver: the empty region and "Individual" give the defaults, the
    // empty code stays.
    (*record)["isSingleDriver"] = "true";
    DriverStep8Company* again = openCompany(record);
    // The stored flag does not bring the single driver choice back; the page opens as for a
    // company.
    QVERIFY(!again->isSingleDriver());
    QCOMPARE(again->region(), QString("Bayern"));
    QCOMPARE(again->legalStructure(), QString("GmbH (Limited Liability)"));
    QCOMPARE(again->phoneCode(), QString(""));
    // An empty phone code is not +1, so the plain pattern is used.
    QCOMPARE(again->input(C::CompanyPhone)->options().hint, QString("1234 5678901"));
  }

  // Choosing the current country again must change nothing, while another country replaces region
  // and legal structure. Texas is picked in between because California is already the default; a
  // reset would not be noticeable otherwise.
  void countrySheetResetsDefaultsOnlyForAnotherCountry() {
    DriverStep8Company* page = openCompany(recordFor("United States"));
    td::typeInto(page->input(C::CompanyPhone), "5551234567");
    page->countryCard()->click();
    QTRY_VERIFY(td::openSheet("driver_choice_sheet"));
    QCOMPARE(chooseRow("United States"), 0);
    QTRY_VERIFY(SideSheetRoute::openSheets().isEmpty());
    QCOMPARE(page->phoneCode(), QString("+1"));
    page->regionCard()->click();
    QTRY_VERIFY(td::openSheet("driver_choice_sheet"));
    QVERIFY(chooseRow("Texas") >= 0);
    QTRY_COMPARE(page->region(), QString("Texas"));
    page->countryCard()->click();
    QTRY_VERIFY(td::openSheet("driver_choice_sheet"));
    QVERIFY(chooseRow("Canada") >= 0);
    QTRY_COMPARE(page->companyCountry(), QString("Canada"));
    QCOMPARE(page->region(), QString("Ontario"));
    QCOMPARE(page->legalStructure(), QString("Inc. (Incorporated)"));
    // Canada shares +1 with the United States, so the code looks unchanged, and the number typed
    // at the start survives with its formatting.
    QCOMPARE(page->phoneCode(), QString("+1"));
    QCOMPARE(page->input(C::CompanyPhone)->text(), QString("(555) 123-4567"));
    QCOMPARE(page->regionCard()->labelText(), QString("Province / Territory"));
    page->regionCard()->click();
    QTRY_VERIFY(td::openSheet("driver_choice_sheet"));
    // The sheet's title is expected to use the same wording as the card's label, which Canada
    // changes to "Province / Territory".
    QCOMPARE(td::openSheet("driver_choice_sheet")->findChild<QLabel*>("sheet_title")->text(),
             QString("Select Province / Territory"));
    // Closes the sheet with a null result, so that no region is chosen.
    SideSheetRoute::openSheets().last()->closeWith(Json());
  }

  // Unlike the country sheet, this one clears the number even when the code already in use is
  // chosen again.
  void phoneCodeSheetAlwaysEmptiesTheNumber() {
    DriverStep8Company* page = openCompany(recordFor("United States"));
    td::typeInto(page->input(C::CompanyPhone), "555");
    QTest::mouseClick(page->phoneCodeButton(), Qt::LeftButton);
    QTRY_VERIFY(td::openSheet<DriverChoiceSheet>("driver_choice_sheet"));
    QCOMPARE(td::openSheet<DriverChoiceSheet>("driver_choice_sheet")->rowCount(), 31);
    QVERIFY(chooseRow("+1   USA / Canada") >= 0);
    QTRY_COMPARE(page->input(C::CompanyPhone)->text(), QString());
    QTest::mouseClick(page->phoneCodeButton(), Qt::LeftButton);
    QTRY_VERIFY(td::openSheet("driver_choice_sheet"));
    QVERIFY(chooseRow("+49   Germany") >= 0);
    QTRY_COMPARE(page->phoneCode(), QString("+49"));
    // Under +49 the eleven digits are grouped as four and seven, without brackets.
    td::typeInto(page->input(C::CompanyPhone), "12345678901");
    QCOMPARE(page->input(C::CompanyPhone)->text(), QString("1234 5678901"));
  }

  // "Sole Proprietorship" is a valid structure while the page is in English and is restored from
  // the record. The German list does not contain it, so after the switch the page falls back to
  // Germany's default.
  void languageChangeReplacesALegalStructureItNoLongerHolds() {
    DriverRecord record = recordFor("Germany");
    (*record)["legalStructure"] = "Sole Proprietorship";
    (*record)["companyCountry"] = "Germany";
    DriverStep8Company* page = openCompany(record);
    QCOMPARE(page->legalStructure(), QString("Sole Proprietorship"));
    // Swaps the language under the open page. The page may react with a delay, so the next check
    // waits.
    _window->scope()->setLocalizations(AppLocalizations(Locale("de", "DE")));
    QTRY_COMPARE(page->legalStructure(), QString("GmbH (Limited Liability)"));
    // The card must show the new structure too, not only the page's own value.
    QCOMPARE(page->legalStructureCard()->value(), QString("GmbH (Limited Liability)"));
  }

  // Typed text stays on the page when the driver goes back. The number of keys is compared, so a
  // company key added to the record would show.
  void backWritesNothing() {
    DriverRecord record = recordFor("Germany");
    const size_t keys = record->size();
    DriverStep8Company* page = openCompany(record);
    page->input(C::CompanyName)->setText("Typed");
    td::press(page->findChild<QuillonButton*>("back_button"));
    QCOMPARE(_backs, 1);
    QCOMPARE(record->size(), keys);
  }
};

// Supplies main() for this class. The moc output is included after it because a class with
// Q_OBJECT inside a .cpp file needs its generated code in the same unit.
TELLUMO_TEST_MAIN(TestDriverTaxCompany)
#include "test_driver_tax_company.moc"
