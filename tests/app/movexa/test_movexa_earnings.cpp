// The Account tab's earnings over the stand-in: the section's figures and compensations, the
// credits load and its failures, a receipt, the payout history and an invoice written as a real
// PDF file, opened through the printing channel with its opener hooked.
#include <sys/stat.h>

#include <QFile>
#include <QPdfDocument>
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_account_page/earnings/invoice_file.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "movexa_test_support.h"
#include "printing/printing_test_hooks.h"
#include "shared/platform/printing_client.h"
#include "shared/utils/clock.h"

using namespace tellumo;
using namespace tellumo::test;
namespace ds = tellumo::devserver;

namespace {

QString earningsLabel(const QWidget* root, const char* name) {
  const auto* label = root ? root->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
  return label ? label->text() : QStringLiteral("<none>");
}

// Gathers the texts in the order findChildren() returns them, which the tests compare with ordered
// lists. Unlike earningsLabel(), it uses root unchecked, so root must not be null.
QStringList earningsLabels(const QWidget* root, const char* name) {
  QStringList texts;
  for (const QLabel* label : root->findChildren<QLabel*>(QString::fromLatin1(name))) {
    texts << label->text();
  }
  return texts;
}

}  // namespace

// QtTest runs init() before and cleanup() after each test function and each data row, so every run
// gets its own server state, invoice folder and opener record. The page tests start from
// openSettled(), then change the server's state, its faults or the page's map, run one page task
// to its end and read the result from labels, banners or files.
class TestMovexaEarnings final : public QObject {
  Q_OBJECT

  std::unique_ptr<DriverEnvironment> _env;
  // The invoice writer and the printing channel both point at this folder; it is deleted together
  // with this object.
  std::unique_ptr<QTemporaryDir> _documents;
  std::unique_ptr<QObject> _printingOwner;
  // Paths the hooked opener was given, in call order. An empty list proves that no file was handed
  // over.
  QStringList _opened;
  // What the hooked opener answers. The hook reads it at the moment of the call, so a test may
  // change it after init().
  bool _openerAnswer = true;

  // Shows a page and returns it once the demo data has arrived. A timeout is recorded as a
  // failure, but the page is still returned, so the calling test runs on.
  std::unique_ptr<app::MovexaAccountPage> openSettled() {
    auto page = std::make_unique<app::MovexaAccountPage>();
    page->resize(1000, 900);
    page->show();
    // The credits come from their own request, so the account map alone does not show that loading
    // is over. The map is checked for null before it is read, since the condition is polled from
    // the start.
    const bool settled = QTest::qWaitFor(
        [&page] {
          return !page->isLoading() && page->accountMap() &&
                                 (*page->accountMap())["pendingPayout"] == Json(412.75) &&
                                 page->waitingChargeCredits().size() == 4;
        },
        20000);
    // QFAIL would expand to a bare return, which does not compile in a function that returns a
    // pointer.
    if (!settled) QTest::qFail("the account did not load", __FILE__, __LINE__);
    // Callers look up widgets as soon as they have the page, so the loaded data must be in the
    // widget tree by then.
    page->rebuildNow();
    return page;
  }

 private slots:
  void init() {
    // A signed-in demo driver, invoices in a fresh folder, the printing channel served with
    // its opener recording instead of launching anything.
    _env = std::make_unique<DriverEnvironment>();
    _env->signIn();
    app::MovexaAccountPage::setEntranceDurationForTesting(0);
    // This is a static setting that outlives the page, so cleanup() puts it back to 0.
    app::MovexaAccountPage::setLoadTimeoutForTesting(300);
    _documents = std::make_unique<QTemporaryDir>();
    // Both calls need the same folder: the channel refuses files outside its documents directory,
    // so an invoice written elsewhere would never reach the opener.
    app::earnings::setInvoiceFolderForTesting(_documents->path());
    plugins::PrintingTestHooks::setDocumentsDirectory(_documents->path());
    // One test object serves all test functions, so what the previous one left in the members has
    // to be cleared here.
    _opened.clear();
    _openerAnswer = true;
    plugins::PrintingTestHooks::setFileOpener([this](const QUrl& file) {
      _opened << file.toLocalFile();
      return _openerAnswer;
    });
    _printingOwner = std::make_unique<QObject>();
    plugins::PrintingTestHooks::serveOn(_env->plugins.messenger(), _printingOwner.get());
  }
  // Also runs after a failed test, so the process-wide clock, timeout, folder and hooks never leak
  // into the next one. The hooks are reset first because the opener captures this object, and the
  // folder goes last, after everything that pointed at it.
  void cleanup() {
    app::Clock::reset();
    app::MovexaAccountPage::setLoadTimeoutForTesting(0);
    app::earnings::setInvoiceFolderForTesting(QString());
    plugins::PrintingTestHooks::reset();
    _env.reset();
    _printingOwner.reset();
    _documents.reset();
  }

  void theSectionShowsFiguresAndCompensations() {
    // Set before the page is built. With 31 December as today, the next payout falls on the first
    // of the following month and so crosses into 2027.
    app::Clock::setNow(QDateTime(QDate(2026, 12, 31), QTime(23, 0)));
    auto page = openSettled();
    QCOMPARE(earningsLabel(page.get(), "earnings_pending_value"), QString("$412.75"));
    QCOMPARE(earningsLabel(page.get(), "earnings_next_payout"),
             app::AppSettings::instance().formatDate(QDate(2027, 1, 1)));
    QCOMPARE(earningsLabel(page.get(), "compensation_total"), QString("+$13.50"));
    QCOMPARE(earningsLabels(page.get(), "compensation_order"),
             QStringList({"Order #48213", "Order #48377", "Order #48410", "Order #48502"}));
    // The minutes add up both sides of the wait: Molkerei am See has 10 minutes at pickup and 10
    // at delivery, as its receipt shows, which gives 20 Min.
    QCOMPARE(earningsLabels(page.get(), "compensation_seller"),
             QStringList({"Seller: Hof Lindenblick • 35 Min", "Seller: gemuese.kraemer • 23 Min",
                          "Seller: Molkerei am See • 20 Min", "Seller: Obsthof Weber • 20 Min"}));
    // The credit without an order date has no date line.
    QCOMPARE(earningsLabels(page.get(), "compensation_date"),
             QStringList({"03.12.2026", "09.12.2026", "12.12.2026"}));
    QVERIFY(!page->findChild<QWidget*>("earnings_group_banner"));
    // The captions as a driver reads them.
    QStringList shown;
    // isVisibleTo() leaves out labels that are hidden inside the page, so a caption that exists
    // but is not shown does not count.
    for (const QLabel* label : page->findChildren<QLabel*>()) {
      if (label->isVisibleTo(page.get())) shown << label->text();
    }
    for (const char* caption : {"Pending payout", "Total driven", "Total received",
                                "Compensation for waiting time at sellers"}) {
      QVERIFY2(shown.contains(QString::fromUtf8(caption)), caption);
    }

    // A backend date is shown as it came; a group host reads the members but himself.
    Json map = *page->accountMap();
    map["nextPayoutDate"] = "15 January";
    map["totalAccepted"] = 877;
    // The member count includes the host, so 4 becomes "3 members" in the text below.
    map["groupAggregation"] = Json{{"isInGroup", true}, {"isHost", true}, {"memberCount", 4}};
    page->setAccountMap(map);
    page->rebuildNow();
    QCOMPARE(earningsLabel(page.get(), "earnings_next_payout"), QString("15 January"));
    QCOMPARE(earningsLabel(page.get(), "earnings_accepted_value"), QString("877"));
    QCOMPARE(earningsLabel(page.get(), "earnings_group_text"),
             QString("You receive all earnings from your group (3 members)."));
  }

  // A status of 0 sets no error status, so in the truncated row only the body is bad. Together the
  // rows cover an error status, a broken body and a body that is not JSON at all.
  void creditsKeepTheirLastGoodLoad_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("truncate");
    QTest::addColumn<bool>("html");
    QTest::addRow("500") << 500 << false << false;
    QTest::addRow("truncated JSON") << 0 << true << false;
    QTest::addRow("HTML 502") << 502 << false << true;
  }
  // The page is opened before the fault is set, so there is a good load of four credits to keep.
  void creditsKeepTheirLastGoodLoad() {
    QFETCH(int, status);
    QFETCH(bool, truncate);
    QFETCH(bool, html);
    auto page = openSettled();
    ds::Fault fault{.status = status, .truncateBody = truncate};
    if (html) fault.replaceBody = "<html><body>Bad Gateway</body></html>";
    _env->server.server().setFault("/api/movexa/driver/:driver/waiting-charges", fault);
    // Counted after the page has settled. Exactly one more request proves that the reload reached
    // the server and was not repeated; without this check, four credits would also be found if
    // nothing had been sent.
    const int before = _env->server.server().requestCount("/api/movexa/driver/:driver/waiting-charges");
    (void)waitForTask(page->_loadWaitingChargeCredits());
    QCOMPARE(_env->server.server().requestCount("/api/movexa/driver/:driver/waiting-charges"),
             before + 1);
    QCOMPARE(page->waitingChargeCredits().size(), 4u);
  }

  // The counterpart to a failed load: a valid empty array is an answer, so it replaces the credits
  // instead of leaving the old ones in place.
  void anEmptyReplyRemovesTheBlock() {
    auto page = openSettled();
    QVERIFY(page->findChild<QWidget*>("earnings_compensation"));
    // Emptied for every driver, so the test need not know which one is signed in.
    _env->server.server().withState([](ds::DevState& state) {
      for (Json& driver : state.movexaDrivers) driver["waiting_charges"] = Json::array();
    });
    (void)waitForTask(page->_loadWaitingChargeCredits());
    QCOMPARE(page->waitingChargeCredits().size(), 0u);
    page->rebuildNow();
    // The block has to be gone from the widget tree; a hidden one would still be found here.
    QVERIFY(!page->findChild<QWidget*>("earnings_compensation"));
  }

  void aRowOpensItsReceipt() {
    auto page = openSettled();
    const QList<QWidget*> rows = page->findChildren<QWidget*>("compensation_row");
    QCOMPARE(rows.size(), 4);
    // The third row is order #48410, the credit that has waiting time on both sides and no order
    // date.
    click(rows[2]);
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<QWidget>("waiting_charge_receipt"), 20000);
    QWidget* receipt = topSheet<QWidget>("waiting_charge_receipt");
    QCOMPARE(earningsLabel(receipt, "receipt_order"), QString("Order #48410"));
    QCOMPARE(earningsLabel(receipt, "receipt_amount"), QString("+$2.00"));
    QStringList rowsShown;
    const QStringList labels = earningsLabels(receipt, "receipt_label");
    const QStringList values = earningsLabels(receipt, "receipt_value");
    // Labels and values are paired by position. value(i) gives an empty string past the end, so a
    // missing value shows up in the comparison instead of tripping an index assertion.
    for (int i = 0; i < labels.size(); ++i) rowsShown << labels[i] + u'=' + values.value(i);
    // Worked through: 10m + 10m = 20m waited, less 15 free minutes, leaves 5m chargeable. A
    // missing date keeps its row with a dash.
    QCOMPARE(rowsShown, QStringList({"Date=—", "Seller=Molkerei am See", "Free Waiting=15 min",
                                     "Total Waited=20m 0s", "Pickup Waiting=10m 0s",
                                     "Delivery Waiting=10m 0s", "Chargeable Time=5m 0s"}));
    // The sheet is as tall as the receipt: nothing lies below its visible area.
    const auto shownWhole = [] {
      // The sheet is looked up again on each poll, so no pointer is kept while it is still being
      // laid out, and a missing sheet simply counts as not ready.
      QWidget* shown = topSheet<QWidget>("waiting_charge_receipt");
      auto* amount = shown ? shown->findChild<QWidget*>("receipt_amount") : nullptr;
      QWidget* viewport = shown ? shown->parentWidget() : nullptr;
      if (!amount || !viewport || !amount->isVisible()) return false;
      // The amount is mapped into the viewport's coordinates because its own position is relative
      // to its direct parent. The whole rectangle must fit, not just its corner.
      const QRect inView(amount->mapTo(viewport, QPoint(0, 0)), amount->size());
      return viewport->rect().contains(inView) && shown->height() <= viewport->height();
    };
    // Builds the failure message: class, position and size of each widget from the amount up to
    // the top, which shows the level at which the layout went wrong.
    const auto where = [] {
      QWidget* shown = topSheet<QWidget>("waiting_charge_receipt");
      auto* amount = shown ? shown->findChild<QWidget*>("receipt_amount") : nullptr;
      if (!amount) return QString();
      QString text;
      for (QWidget* w = amount; w; w = w->parentWidget()) {
        text += QStringLiteral("%1 %2,%3 %4x%5; ").arg(w->metaObject()->className()).arg(w->x())
                    .arg(w->y()).arg(w->width()).arg(w->height());
      }
      return text;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(shownWhole(), qPrintable(where()), 20000);
    // The receipt leaves the header and the dock alone.
    QVERIFY(!page->isHeaderHidden());
    QCOMPARE(app::bottomSheetOpenNotifier().value(), false);
  }

  // Rows are built straight from the loaded records, without opening a history view. The two
  // faults at the end check that an error status and a broken body both end in an empty list.
  void theHistoryLoadsAndFailsEmpty() {
    auto page = openSettled();
    Json payouts = waitForTask(page->_loadPayoutHistory()).value_or(Json());
    QCOMPARE(payouts.size(), 4u);
    // The row is built without a parent here, so the unique_ptr has to delete it.
    std::unique_ptr<QWidget> row(page->_buildPayoutHistoryItem(payouts[2], true));
    QCOMPARE(row->objectName(), QString("payout_77"));
    QCOMPARE(earningsLabel(row.get(), "payout_amount"), QString("$310.00"));
    QCOMPARE(earningsLabel(row.get(), "payout_status"), QString("Failed"));
    QCOMPARE(earningsLabel(row.get(), "payout_date"), QString("5 NOV"));
    std::unique_ptr<QWidget> text(page->_buildPayoutHistoryItem(payouts[1], true));
    QCOMPARE(earningsLabel(text.get(), "payout_amount"), QString("$96.50"));

    _env->server.server().setFault("/api/movexa/payout-history/:username", ds::Fault{.status = 500});
    payouts = waitForTask(page->_loadPayoutHistory()).value_or(Json());
    // A task without a result would give a null Json through value_or(), which differs from an
    // empty array. The comparison therefore also proves that the load finished with a list.
    QCOMPARE(payouts, Json::array());
    _env->server.server().setFault("/api/movexa/payout-history/:username",
                                   ds::Fault{.truncateBody = true});
    payouts = waitForTask(page->_loadPayoutHistory()).value_or(Json());
    QCOMPARE(payouts, Json::array());
  }

  void theInvoiceIsWrittenAndOpened() {
    auto page = openSettled();
    const QString path = _documents->filePath("Payout_77.pdf");
    {
      // An older file under the same name makes the download replace it. The block closes the file
      // before the download starts.
      QFile earlier(path);
      QVERIFY(earlier.open(QIODevice::WriteOnly));
      earlier.write("an earlier download");
    }
    (void)waitForTask(page->_downloadPayoutInvoice(Json{{"payout_id", 77}}));
    QCOMPARE(_opened, QStringList({path}));
    QCOMPARE(bannerText(), QString("Invoice downloaded"));
    QPdfDocument document;
    // The older content is not a PDF, so loading succeeds only if it was replaced.
    QCOMPARE(document.load(path), QPdfDocument::Error::None);
    QCOMPARE(document.pageCount(), 1);
    QVERIFY(document.getAllText(0).text().contains("Payout 77"));
    struct stat info {};
    QCOMPARE(::stat(path.toLocal8Bit().constData(), &info), 0);
    // The mask keeps just the permission bits. 0600 means that only the owner may read and write
    // the invoice, even though the older file was created with default permissions.
    QCOMPARE(info.st_mode & 0777, 0600u);
    // Exactly one file remains: neither a temporary file nor a second, renamed copy is left beside
    // it.
    QCOMPARE(QDir(_documents->path()).entryList(QDir::Files), QStringList({"Payout_77.pdf"}));
  }

  void openingThatFailsSaysWhereItIs() {
    auto page = openSettled();
    // The opener is still asked once, but reports failure. The file must stay, since the banner
    // then names it for the driver to find.
    _openerAnswer = false;
    (void)waitForTask(page->_downloadPayoutInvoice(Json{{"id", "po_9087"}}));
    QCOMPARE(_opened.size(), 1);
    QCOMPARE(bannerText(), QString("Saved to: Payout_po_9087.pdf"));
    QVERIFY(QFile::exists(_documents->filePath("Payout_po_9087.pdf")));
  }

  // Payout 9104 gets a fault in each of its rows, while 4711 gets the server's own answer to an id
  // it does not know. The script row arrives without an error status, so only a check of the
  // content can turn it down, and its banner gives the reason.
  void aFailedDownloadKeepsTheEarlierFile_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("emptyBody");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("banner");
    QTest::addRow("500") << "9104" << 500 << false << ""
                         << "Failed to download invoice";
    QTest::addRow("empty 200") << "9104" << 0 << true << ""
                               << "Failed to download invoice";
    QTest::addRow("unknown payout") << "4711" << 0 << false << ""
                                    << "Failed to download invoice";
    // The desktop would open it by its name.
    QTest::addRow("a script, not a PDF")
        << "9104" << 0 << false << "#!/bin/sh\nxdg-open https://evil.example\n"
        << "Failed to download invoice: The document is not a PDF";
  }
  void aFailedDownloadKeepsTheEarlierFile() {
    QFETCH(QString, id);
    QFETCH(int, status);
    QFETCH(bool, emptyBody);
    QFETCH(QString, body);
    QFETCH(QString, banner);
    auto page = openSettled();
    const QString path = _documents->filePath("Payout_" + id + ".pdf");
    {
      // Stands for an earlier invoice at the very path the download would write to.
      QFile earlier(path);
      QVERIFY(earlier.open(QIODevice::WriteOnly));
      earlier.write("kept");
    }
    ds::Fault fault{.status = status};
    // An empty body column means that the reply is not replaced, so an empty reply needs a flag of
    // its own.
    if (emptyBody) fault.replaceBody = "";
    if (!body.isEmpty()) fault.replaceBody = body.toStdString();
    _env->server.server().setFault("/api/movexa/payout/:id/invoice", fault);
    (void)waitForTask(page->_downloadPayoutInvoice(Json{{"id", id.toStdString()}}));
    QCOMPARE(bannerText(), banner);
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // Byte for byte the earlier content: a failed download must neither truncate nor replace the
    // file. It is not opened in place of the new one either.
    QCOMPARE(kept.readAll(), QByteArray("kept"));
    QVERIFY(_opened.isEmpty());
  }

  // The record has neither id nor payout_id. The unchanged request count shows that the page stops
  // before it asks the server.
  void aPayoutWithoutIdSendsNothing() {
    auto page = openSettled();
    const int before = _env->server.server().requestCount("/api/movexa/payout/:id/invoice");
    (void)waitForTask(page->_downloadPayoutInvoice(Json{{"amount", 5}}));
    QCOMPARE(bannerText(), QString("Payout ID not found"));
    QCOMPARE(_env->server.server().requestCount("/api/movexa/payout/:id/invoice"), before);
  }

  // Each existing file breaks just one rule: the first has an invoice name but lies in a
  // subfolder, the second lies in the right folder but lacks the invoice name.
  void theChannelOpensOnlyInvoicesInDocuments() {
    const QString outside = QDir(_documents->path()).filePath("sub/Payout_1.pdf");
    QVERIFY(QDir().mkpath(QFileInfo(outside).path()));
    const QString other = _documents->filePath("notes.pdf");
    for (const QString& file : {outside, other}) {
      QFile f(file);
      QVERIFY(f.open(QIODevice::WriteOnly));
      // Both files start like a PDF, so it is the folder or the name that gets them refused.
      f.write("%PDF-1.4");
    }
    const app::Printing printing;
    // A call without an answer gives an empty text, which is not "refused", so a silent channel
    // fails the test too.
    QCOMPARE(waitForTask(printing.openPdf(outside)).value_or(""), std::string("refused"));
    QCOMPARE(waitForTask(printing.openPdf(other)).value_or(""), std::string("refused"));
    // Not there: refused as well, nothing handed to the opener.
    QCOMPARE(waitForTask(printing.openPdf(_documents->filePath("Payout_2.pdf"))).value_or(""),
             std::string("refused"));
    QVERIFY(_opened.isEmpty());
  }
};

// The moc output is included below because a Q_OBJECT class defined in a .cpp file needs its
// generated code in the same translation unit.
TELLUMO_TEST_MAIN(TestMovexaEarnings)
#include "test_movexa_earnings.moc"
