// The CO2 section and the mileage sheet over the stand-in: the section's texts, the twelve
// month cards, entering, correcting and deleting months (in km and in miles), and the PDF
// certificate read back with a PDF reader from the bytes handed to the share facility.
#include <QLabel>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_account_page/carbon/carbon_footprint_modal.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "movexa_test_support.h"
#include "shared/utils/clock.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_text_line.h"

using namespace tellumo;
using namespace tellumo::test;
namespace ds = tellumo::devserver;

namespace {

// The marker text separates a missing label from an empty one. Accepting a null root lets callers
// pass a findChild result straight in, even while a rebuild has the card gone.
QString carbonLabel(const QWidget* root, const QString& name) {
  const auto* label = root ? root->findChild<QLabel*>(name) : nullptr;
  return label ? label->text() : QStringLiteral("<none>");
}

// Reads what the server holds, as opposed to the maps of the page and the sheet. The month is
// returned by value, so the result stays usable after withState has finished. An empty object also
// stands for a month that does not exist.
Json carbonStoredMonth(DevServerFixture& server, const std::string& key) {
  return server.server().withState([&key](ds::DevState& state) {
    for (const Json& driver : state.movexaDrivers) {
      if (driver.value("user_id", Json()) != Json(2001)) continue;
      for (const Json& m : driver.value("mileage", Json::array())) {
        if (m.value("month_key", "") == key) return m;
      }
    }
    // An empty object, not null: callers read members of it while they wait.
    return Json::object();
  });
}

}  // namespace

// Each test gets its own server and a signed-in driver from init, opens the account page, and then
// the sheet from its row. A saved month shows up in the sheet's entries and in the page's mileage
// map first and reaches the server later, so server checks have to wait.
class TestMovexaCarbon final : public QObject {
  Q_OBJECT

  std::unique_ptr<DriverEnvironment> _env;

  // Waits until the page has loaded its account and exactly the given number of months; the demo
  // driver has three. A test that replaces the mileage map must do so after this call, when
  // loading can no longer overwrite it.
  std::unique_ptr<app::MovexaAccountPage> openAccount(std::size_t months = 3) {
    auto page = std::make_unique<app::MovexaAccountPage>();
    page->resize(1000, 900);
    page->show();
    // The QTRY macros contain a bare return, which does not compile in a function that returns a
    // value, so they run in a void lambda. After a timeout that return leaves just the lambda, and
    // the function carries on with the failure recorded.
    [&] {
      QTRY_VERIFY_WITH_TIMEOUT(
          !page->isLoading() && page->accountMap() && page->mileageMap().size() == months, 20000);
    }();
    return page;
  }

  // The page is rebuilt first so that the row reflects a mileage map the test has just changed.
  // The result is null if no sheet appears in time, which is why callers verify it before use.
  app::CarbonFootprintModal* openSheet(app::MovexaAccountPage& page) {
    page.rebuildNow();
    click(page.findChild<QWidget*>("carbon_row"));
    app::CarbonFootprintModal* sheet = nullptr;
    [&] {
      QTRY_VERIFY_WITH_TIMEOUT(sheet = topSheet<app::CarbonFootprintModal>("carbon_sheet"), 20000);
    }();
    return sheet;
  }

  // Clicks a control of a month card once the sheet has rebuilt.
  static void carbonClick(app::CarbonFootprintModal* sheet, const QString& month,
                          const char* control) {
    // Control names repeat from card to card, so the month's card is found first and the control
    // inside it. Both lookups are repeated on each try, because a rebuild can replace the card
    // between them. On a timeout the macro returns before the click.
    QWidget* target = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (target = sheet->findChild<QWidget*>("carbon_month_" + month)) &&
            (target = target->findChild<QWidget*>(QString::fromLatin1(control))),
        20000);
    click(target);
  }

  // The search covers the whole sheet, not one card, since a single month is edited at a time.
  // Call it after the editor has been opened.
  static app::QuillonTextField* carbonField(app::CarbonFootprintModal* sheet, const char* name) {
    app::QuillonTextField* field = nullptr;
    [&] {
      QTRY_VERIFY_WITH_TIMEOUT(
          field = sheet->findChild<app::QuillonTextField*>(QString::fromLatin1(name)), 20000);
    }();
    return field;
  }

 private slots:
  // Qt Test runs this before every test function. The fixed date decides which months the sheet
  // offers, January to December 2026, and which card is the current one, so it must be set before
  // a page is opened.
  void init() {
    _env = std::make_unique<DriverEnvironment>();
    _env->signIn();
    app::MovexaAccountPage::setEntranceDurationForTesting(0);
    app::Clock::setNow(QDateTime(QDate(2026, 12, 10), QTime(12, 0)));
    app::CarbonFootprintModal::setAssetsDirectoryForTesting(
        qEnvironmentVariable("TELLUMO_BUILD_DIR") + "/data/assets");
  }
  // The clock runs again and the assets come from the engine.
  void cleanup() {
    // Clock and assets directory are static and would leak into the next test. Qt Test calls
    // cleanup after a failed test as well, so the reset does not depend on the test reaching its
    // end.
    app::Clock::reset();
    app::CarbonFootprintModal::setAssetsDirectoryForTesting(QString());
    _env.reset();
  }

  void theSectionSumsEveryMonth() {
    auto page = openAccount();
    page->rebuildNow();
    auto* row = page->findChild<app::QuillonListTile*>("carbon_row");
    QVERIFY(row && row->titleLine() && row->subtitleLine());
    // 1650 + 1950 + 1800 km of the demo months.
    QCOMPARE(row->titleLine()->text(), QString("1060.3 kg CO₂"));
    QCOMPARE(row->subtitleLine()->text(), QString("3 month(s) entered · Certificate available"));
  }

  void twelveCardsNewestFirst() {
    auto page = openAccount();
    app::CarbonFootprintModal* sheet = openSheet(*page);
    QVERIFY(sheet);
    QVERIFY(page->isHeaderHidden());
    QStringList labels;
    // findChildren lists widgets in the order of the object tree, so the check on the first and
    // last label relies on the cards being created from the newest month to the oldest.
    for (const QLabel* label : sheet->findChildren<QLabel*>("carbon_month_label")) {
      labels << label->text();
    }
    QCOMPARE(labels.size(), 12);
    QCOMPARE(labels.first(), QString("December 2026"));
    QCOMPARE(labels.last(), QString("January 2026"));
    QVERIFY(sheet->findChild<QWidget*>("carbon_month_2026-12")
                ->findChild<QWidget*>("carbon_current_badge"));
    // 126800 − 125000 = 1800 km, and 1800 × 0.19635 = 353.43 kg.
    QCOMPARE(
        carbonLabel(sheet->findChild<QWidget*>("carbon_month_2026-11"), "carbon_month_summary"),
        QString("125000 → 126800 km  ·  1800.0 km  ·  353.4 kg CO₂"));
    QCOMPARE(carbonLabel(sheet, "carbon_total"), QString("1060.3 kg"));
  }

  // Follows one month through a refused save, a valid save and the server, then deletes another. A
  // month without readings offers carbon_enter, one with readings carbon_edit.
  void enterCorrectAndDelete() {
    auto page = openAccount();
    app::CarbonFootprintModal* sheet = openSheet(*page);
    QVERIFY(sheet);
    carbonClick(sheet, "2026-12", "carbon_enter");
    // Reversed readings are refused and nothing is stored.
    carbonField(sheet, "carbon_start_field")->setText("128000");
    carbonField(sheet, "carbon_end_field")->setText("126800");
    carbonClick(sheet, "2026-12", "carbon_save");
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("End value must be greater than start value."), 20000);
    // After a refusal the editor stays open on the same month, so the readings can be corrected in
    // place.
    QCOMPARE(sheet->editingMonthKey().value_or(""), QString("2026-12"));
    QVERIFY(!sheet->entries().contains("2026-12"));

    carbonField(sheet, "carbon_start_field")->setText("126800");
    // The comma is read as a decimal separator: 128000,5 is stored as 128000.5.
    carbonField(sheet, "carbon_end_field")->setText("128000,5");
    carbonClick(sheet, "2026-12", "carbon_save");
    QVERIFY(!sheet->editingMonthKey());
    // Sheet and page are updated at once, under the keys startKm and endKm. The server's record
    // uses end_km and is written asynchronously, hence the waiting comparison below.
    QCOMPARE(sheet->entries()["2026-12"]["endKm"], Json(128000.5));
    QCOMPARE(page->mileageMap()["2026-12"]["startKm"], Json(126800.0));
    QTRY_COMPARE_WITH_TIMEOUT(carbonStoredMonth(_env->server, "2026-12").value("end_km", Json()),
                              Json(128000.5), 20000);

    // Deleting the month whose editor is open closes the editor.
    carbonClick(sheet, "2026-10", "carbon_edit");
    QTRY_COMPARE_WITH_TIMEOUT(sheet->editingMonthKey().value_or(""), QString("2026-10"), 20000);
    sheet->_deleteMonth("2026-10");
    QVERIFY(!sheet->editingMonthKey());
    QVERIFY(!page->mileageMap().contains("2026-10"));
    // The empty object means that the server no longer has the month.
    QTRY_VERIFY_WITH_TIMEOUT(carbonStoredMonth(_env->server, "2026-10").empty(), 20000);
    // The card itself remains, as the twelve months are fixed by the date; just its summary
    // changes.
    QTRY_COMPARE_WITH_TIMEOUT(
        carbonLabel(sheet->findChild<QWidget*>("carbon_month_2026-10"), "carbon_month_summary"),
        QString("Not entered yet"), 20000);
  }

  void milesKeepTheStoredKilometres() {
    // The unit is set before the page is opened, so the sheet is built in miles from the start.
    QVERIFY(app::AppSettings::instance().setMovexaDistanceUnit("Miles"));
    auto page = openAccount();
    app::CarbonFootprintModal* sheet = openSheet(*page);
    QVERIFY(sheet);
    carbonClick(sheet, "2026-11", "carbon_edit");
    // 125000 km is 77671.4 miles and 126800 km is 78789.8, each shown rounded to a whole mile.
    QCOMPARE(carbonField(sheet, "carbon_start_field")->text(), QString("77671"));
    QCOMPARE(carbonField(sheet, "carbon_end_field")->text(), QString("78790"));
    // Only the end is changed: the start keeps its exact 125000 km.
    carbonField(sheet, "carbon_end_field")->setText("79000");
    carbonClick(sheet, "2026-11", "carbon_save");
    // Converting the displayed 77671 miles back would give about 124999.4 km. An untouched field
    // must therefore keep its stored value instead of being parsed again.
    QCOMPARE(sheet->entries()["2026-11"]["startKm"], Json(125000.0));
    // 79000 miles × 1.609344 is 127138.176 km, so the value is compared with one decimal.
    QCOMPARE(QString::number(sheet->entries()["2026-11"]["endKm"].get<double>(), 'f', 1),
             QString("127138.2"));
  }

  void theCertificateOfOneMonth() {
    auto page = openAccount();
    // Replacing the map leaves a single month with known figures. The file name carries the first
    // and the last month covered, which are the same here.
    page->mileageMap() = Json{{"2026-11", {{"startKm", 125000.0}, {"endKm", 126800.0}}}};
    app::CarbonFootprintModal* sheet = openSheet(*page);
    QVERIFY(sheet);
    waitForTask(sheet->_downloadCertificate());
    const auto& shared = _env->plugins.sharedPdfs();
    QCOMPARE(shared.size(), 1u);
    QCOMPARE(shared[0].first, QString("CO2-Zertifikat_Movexa_2026-11_2026-11.pdf"));

    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(shared[0].second);
    // The document is loaded by file name, so buffered bytes must reach the file first or the
    // reader would find it cut short.
    file.flush();
    QPdfDocument document;
    QCOMPARE(document.load(file.fileName()), QPdfDocument::Error::None);
    QCOMPARE(document.pageCount(), 1);
    const QSizeF size = document.pagePointSize(0);
    // A4 measures 595 by 842 points.
    QCOMPARE(qRound(size.width()), 595);
    QCOMPARE(qRound(size.height()), 842);
    // The reader gives runs of blanks back as one, and lines apart: compare blank-folded.
    const QString text = document.getAllText(0).text().simplified();
    // The figures follow from 1800 km: 353.43 kg emitted, 30 % of it saved is 106.03 kg, and
    // 106.03 / 21 gives 5.05 trees, printed as 5.0.
    for (const QString& expected :
         {QString("CO₂ Emission Certificate"), QString("1800 km"),
          QString("Distance driven  ·  November 2026 – November 2026"), QString("353.4 kg"),
          QString("106.0 kg"), QString("5.0"), QString("Months recorded"), QString("Trees/year*"),
          QString("MONTHLY OVERVIEW"), QString("Distance (km)"), QString("125000"),
          QString("126800"), QString("Total"),
          QString("Calculation method: avg. 8.5 L/100 km · CO₂ factor 2.31 kg/L diesel · * 30% "
                  "est. empty-trip reduction by Movexa · * 21 kg CO₂ absorption per tree/year")}) {
      QVERIFY2(text.contains(expected.simplified()), qPrintable(expected + " not in: " + text));
    }
    // For a person to look at.
    const QImage image = document.render(0, QSize(1190, 1684));
    QVERIFY(!image.isNull());
    // The word mark at the head's left end shows on the white page: dark ink there (the page
    // is rendered at twice its points; the mark stands 48 pt in, 44 pt down, 22 pt high).
    int ink = 0;
    for (int y = 88; y < 132; ++y) {
      for (int x = 96; x < 300; ++x) {
        // The reader leaves the page's unpainted ground transparent.
        const QRgb pixel = image.pixel(x, y);
        // The alpha test is needed because a fully transparent pixel has colour value 0 and would
        // otherwise count as black ink.
        if (qAlpha(pixel) > 160 && qGray(pixel) < 110) ++ink;
      }
    }
    QVERIFY2(ink > 200, qPrintable(QString::number(ink)));
    // The driver learns where the file went, viewer or none.
    QCOMPARE(app::TopNotification::latestMessageForTesting(),
             QString("Saved to: /home/driver/Documents/CO2-Zertifikat_Movexa_2026-11_2026-11.pdf"));
    const QString png = QDir::temp().filePath("co2_certificate_one_month.png");
    QVERIFY(image.save(png));
    qInfo("certificate rendered to %s", qPrintable(png));
  }

  void certificateWarningsAndFailures() {
    auto page = openAccount();
    // The map is not empty, but January 2024 lies outside the twelve months of the sheet, so there
    // is nothing to certify and no file is shared.
    page->mileageMap() = Json{{"2024-01", {{"startKm", 1.0}, {"endKm", 2.0}}}};
    app::CarbonFootprintModal* sheet = openSheet(*page);
    QVERIFY(sheet);
    waitForTask(sheet->_downloadCertificate());
    QCOMPARE(app::TopNotification::latestMessageForTesting(),
             QString("No data available to create the certificate."));
    QVERIFY(_env->plugins.sharedPdfs().empty());

    // The failure has to come from sharing, so December 2026 is then given valid readings. Without
    // them the download would stop again at the warning about missing data.
    _env->plugins.setShareFailing(true);
    sheet->_startEditing("2026-12", false);
    carbonField(sheet, "carbon_start_field")->setText("10");
    carbonField(sheet, "carbon_end_field")->setText("20");
    sheet->_saveMonth("2026-12", false);
    waitForTask(sheet->_downloadCertificate());
    QCOMPARE(app::TopNotification::latestMessageForTesting(),
             QString("The document could not be saved"));
  }
};

TELLUMO_TEST_MAIN(TestMovexaCarbon)
#include "test_movexa_carbon.moc"
