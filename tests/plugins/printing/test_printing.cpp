/*
 * Checks printing, sharing and opening of PDFs by looking at what comes out: the printed file
 * rendered back to pixels, the files left on disk and the URLs handed to the opener. One engine
 * and one window serve the whole run; the test that destroys such a pair builds its own. Hooks
 * supply the printer, the Documents folder and the file opener, and have to be set before the call
 * they are meant for. Two tests go past the channel and call the printing helpers directly.
 */
#include "support/test_main.h"
#include <sys/stat.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "printing/pdf_file_store.h"
#include "printing/pdf_printer.h"
#include "printing/printing_plugin.h"
#include "printing/printing_test_hooks.h"
#include "shared/platform/channel_client.h"
#include "shared/platform/printing_client.h"
#include "support/task_wait.h"
#include "tellumo/engine/engine.h"
#include "tellumo/engine/method_channel.h"
#include "tellumo/engine/view.h"
#include "tellumo/plugins/channel_names.h"

using tellumo::app::PlatformChannels;
using tellumo::app::Printing;
using tellumo::app::PrintResult;
using tellumo::engine::Engine;
using tellumo::plugins::PrintingTestHooks;
namespace support = tellumo::test;
namespace printing = tellumo::plugins::printing;

namespace {

// A PDF of `pages` A4 pages, each with a black square in its upper left quarter.
QByteArray makePdf(int pages) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  // At 72 dots per inch one unit is one point, so an A4 page is about 595 by 842 units and a
  // quarter about 297 by 421. The square ends at 240 and the text stands at 300, which leaves the
  // lower right quarter blank for the ink checks.
  writer.setResolution(72);
  writer.setPageSize(QPageSize(QPageSize::A4));
  QPainter painter(&writer);
  for (int page = 0; page < pages; ++page) {
    // The writer starts with its first page open, so calling newPage for page 0 would put a blank
    // page in front.
    if (page > 0) writer.newPage();
    painter.fillRect(QRect(60, 60, 180, 180), Qt::black);
    painter.drawText(QPoint(60, 300), QStringLiteral("Page %1").arg(page + 1));
  }
  // Ending the painter completes the PDF. Bytes returned before that would lack the end of the
  // file.
  painter.end();
  return bytes;
}

// Renders a page at one fixed size, with the proportions of A4, so that pages from different
// documents can be compared pixel by pixel.
QImage renderGray(QPdfDocument& document, int page) {
  QImage image(200, 283, QImage::Format_RGB32);
  image.fill(Qt::white);
  // The rendered page can have a transparent background, so it is drawn over white; otherwise
  // empty paper could count as dark. The temporary painter is gone at the end of the statement,
  // before the image is converted.
  QPainter(&image).drawImage(0, 0, document.render(page, image.size()));
  return image.convertToFormat(QImage::Format_Grayscale8);
}

// Share of dark pixels in one quarter of a page (0: upper left ... 3: lower right).
double ink(QPdfDocument& document, int page, int quarter) {
  const QImage image = renderGray(document, page);
  // The remainder picks the column and the quotient the row. Quarter 3 gives 3 % 2 = 1 and 3 / 2 =
  // 1, so it starts at x = 100 and y = 141 in the 200 by 283 image.
  const int left = quarter % 2 ? image.width() / 2 : 0;
  const int top = quarter / 2 ? image.height() / 2 : 0;
  int dark = 0;
  int total = 0;
  for (int y = top; y < top + image.height() / 2; ++y) {
    for (int x = left; x < left + image.width() / 2; ++x) {
      ++total;
      if (qGray(image.pixel(x, y)) < 80) ++dark;
    }
  }
  return double(dark) / total;
}

// Makes a printer that writes a PDF to the given path, so a test can load the result and look at
// it. The pointer is shared: a test keeps its own reference and can read the document name after
// the job.
std::shared_ptr<QPrinter> pdfPrinter(const QString& path) {
  auto printer = std::make_shared<QPrinter>(QPrinter::ScreenResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(path);
  // Small pages keep the test fast; the plug-in renders at whatever the printer says.
  printer->setResolution(72);
  return printer;
}

// Finds the dialog the plug-in has opened by itself, without access to the plug-in. A dialog is a
// window even when it has a parent, so it is among the top-level widgets. Hidden ones are passed
// over, and the result is null if none is showing.
QPrintDialog* shownPrintDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QPrintDialog*>(widget);
    if (dialog && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

// Gives the permission bits without the file type. A file that cannot be examined gives 0, which
// never equals the 0600 the tests expect.
mode_t fileMode(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

}  // namespace

class TestPrinting final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void cleanupTestCase();

  void printsEveryPageAtThePrinter_data();
  void printsEveryPageAtThePrinter();
  void cappedResolutionFillsTheSamePage();
  void cancelledPrintAnswersFalse();
  void realDialogCanBeCancelled();
  void dialogGoesWithItsWindowAndEngine();
  void bytesThatAreNotAPdfAreRefused_data();
  void bytesThatAreNotAPdfAreRefused();
  void fileNameIsReducedToOneComponent_data();
  void fileNameIsReducedToOneComponent();
  void sharedPdfIsSavedPrivatelyAndOpened();
  void sharingNeverOverwrites();
  void infoReportsPrintAndShare();
  void openPdfOnlyWhatTheProgramSaved();
  void openPdfTakesWhatSharingSaved();
  void openPdfRefusesWhatIsNoPdf();

 private:
  std::unique_ptr<QWidget> _window;
  std::unique_ptr<Engine> _engine;
  std::unique_ptr<QTemporaryDir> _documents;
  // Files handed to the opener since the last clear, in order. The opener installed by init fills
  // it.
  QList<QUrl> _opened;
};

void TestPrinting::initTestCase() {
  // Keeps dialogs as Qt widgets, which shownPrintDialog can find and a test can reject.
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
  _window = std::make_unique<QWidget>();
  _engine = Engine::createWithoutApplication();
  // The view needs a window around it, because the print dialog takes that window as its parent;
  // realDialogCanBeCancelled checks this.
  _engine->view()->setParent(_window.get());
  tellumo::plugins::PrintingPluginRegisterWithRegistrar(
      _engine->GetRegistrarForPlugin(tellumo::plugins::kPrintingPlugin));
  PlatformChannels::setMessenger(_engine->messenger());
}

// Every test gets an empty Documents folder of its own and a recorder in place of the PDF viewer.
void TestPrinting::init() {
  // Assigning the new folder deletes the one of the test before, together with the files in it.
  _documents = std::make_unique<QTemporaryDir>();
  QVERIFY(_documents->isValid());
  PrintingTestHooks::setDocumentsDirectory(_documents->path());
  _opened.clear();
  PrintingTestHooks::setFileOpener([this](const QUrl& file) {
    _opened.append(file);
    return true;
  });
}

// No print answer is left for the next test; a dialog a failed test left open is closed.
void TestPrinting::cleanup() {
  PrintingTestHooks::reset();
  // Set after the reset, so the reset cannot undo it. This opener accepts everything and records
  // nothing, so no viewer is started between tests.
  PrintingTestHooks::setFileOpener([](const QUrl&) { return true; });
  while (QPrintDialog* dialog = shownPrintDialog()) dialog->reject();
}

void TestPrinting::cleanupTestCase() {
  PrintingTestHooks::reset();
  // The engine goes first, while the window that holds its view still exists.
  _engine.reset();
  _window.reset();
}

void TestPrinting::printsEveryPageAtThePrinter_data() {
  QTest::addColumn<int>("pages");
  QTest::addColumn<QString>("range");  // "first-last" chosen in the dialog, empty: all
  QTest::addColumn<int>("copies");
  QTest::addColumn<QList<int>>("printedPages");  // source page of each printed page

  QTest::newRow("one page") << 1 << "" << 1 << QList<int>{0};
  QTest::newRow("three pages") << 3 << "" << 1 << QList<int>{0, 1, 2};
  // The dialog counts pages from 1 and the list from 0, so the range 2-3 stands for source pages 1
  // and 2.
  QTest::newRow("page range") << 4 << "2-3" << 1 << QList<int>{1, 2};
  // The pages have to be drawn once per copy, in whole sets: 2 pages times 2 copies give 4 printed
  // pages.
  QTest::newRow("two copies on a printer without copies") << 2 << "" << 2 << QList<int>{0, 1, 0, 1};
}

void TestPrinting::printsEveryPageAtThePrinter() {
  QFETCH(int, pages);
  QFETCH(QString, range);
  QFETCH(int, copies);
  QFETCH(QList<int>, printedPages);
  const QString output = QDir(_documents->path()).filePath("printed.pdf");
  auto printer = pdfPrinter(output);
  if (!range.isEmpty()) {
    printer->setPrintRange(QPrinter::PageRange);
    // For "2-3" the sections around the dash are "2" and "3", which become setFromTo(2, 3).
    printer->setFromTo(range.section('-', 0, 0).toInt(), range.section('-', 1, 1).toInt());
  }
  printer->setCopyCount(copies);
  // The prepared printer takes the place of the dialog's answer, so no dialog has to be operated.
  PrintingTestHooks::setNextPrintAnswer(printer);

  const auto result = support::waitForTask(Printing().printPdf("Invoice 7", makePdf(pages)));
  QVERIFY(result.has_value());
  QVERIFY2(result->printed(), qPrintable(result->errorMessage));
  QCOMPARE(printer->docName(), QStringLiteral("Invoice 7"));

  QPdfDocument printed;
  QCOMPARE(printed.load(output), QPdfDocument::Error::None);
  // The length of the list is the expected page count, for example 2 for the range and 4 for the
  // two copies.
  QCOMPARE(printed.pageCount(), printedPages.size());
  for (int page = 0; page < printed.pageCount(); ++page) {
    // The square is drawn where it belongs, not a blank or a shifted page.
    QVERIFY2(ink(printed, page, 0) > 0.05, qPrintable(QString::number(page)));
    // A quarter has 100 by 141 = 14100 pixels, so this allows at most 14 dark ones. In the source
    // the square fills about a quarter of its own quarter, far above the 0.05 asked for there.
    QVERIFY2(ink(printed, page, 3) < 0.001, qPrintable(QString::number(page)));
  }
}

void TestPrinting::cappedResolutionFillsTheSamePage() {
  const QByteArray source = makePdf(1);
  QBuffer buffer;
  buffer.setData(source);
  buffer.open(QIODevice::ReadOnly);
  // The document reads from the buffer, so it is declared after it and destroyed before it.
  QPdfDocument document;
  document.load(&buffer);
  QCOMPARE(document.status(), QPdfDocument::Status::Ready);
  const QString output = QDir(_documents->path()).filePath("banded.pdf");
  auto printer = pdfPrinter(output);
  // Without margins the printed page must match the source pixel for pixel.
  printer->setFullPage(true);
  printer->setPageSize(QPageSize(QPageSize::A4));

  // Rendered at a third of the size and scaled up: it must still cover the whole page.
  QString error;
  // The last argument caps the pixels of the rendered image: 595 * 842 / 9 = 55665, a third of the
  // page in each direction at 72 dots per inch.
  QVERIFY2(printing::printPdfDocument(document, *printer, &error, 595 * 842 / 9),
           qPrintable(error));

  QPdfDocument printed;
  QCOMPARE(printed.load(output), QPdfDocument::Error::None);
  QCOMPARE(printed.pageCount(), 1);
  const QImage expected = renderGray(document, 0);
  const QImage actual = renderGray(printed, 0);
  int differing = 0;
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x) {
      // Scaling up blurs the edges of the square and the text, so a difference of up to 64 gray
      // levels is accepted.
      if (std::abs(qGray(expected.pixel(x, y)) - qGray(actual.pixel(x, y))) > 64) ++differing;
    }
  }
  // One percent of 200 by 283 pixels is 566. A page that stayed at a third of its size would move
  // the square and exceed that.
  QVERIFY2(differing < expected.width() * expected.height() / 100,
           qPrintable(QString::number(differing)));
}

void TestPrinting::cancelledPrintAnswersFalse() {
  PrintingTestHooks::setNextPrintCancelled();
  const auto result = support::waitForTask(Printing().printPdf("Invoice", makePdf(1)));
  QVERIFY(result.has_value());
  QCOMPARE(result->status, PrintResult::Status::Cancelled);
  // The prepared answer replaces the dialog, so none may be showing.
  QCOMPARE(shownPrintDialog(), nullptr);
}

void TestPrinting::realDialogCanBeCancelled() {
  // The call starts before anyone waits for it. The test needs it unfinished, so that it can look
  // at the open dialog and then reject it.
  auto pending = Printing().printPdf("Delivery note", makePdf(2));
  QTRY_VERIFY(shownPrintDialog() != nullptr);
  QPrintDialog* dialog = shownPrintDialog();
  QCOMPARE(dialog->parentWidget(), _window.get());
  QVERIFY(dialog->isModal());
  // The dialog offers the pages of this document, here 2, so a user cannot choose a range beyond
  // its end.
  QCOMPARE(dialog->maxPage(), 2);
  QCOMPARE(dialog->printer()->docName(), QStringLiteral("Delivery note"));
  dialog->reject();

  // Rejecting the dialog is what completes the call, so waiting for it earlier would get no
  // answer.
  const auto result = support::waitForTask(std::move(pending));
  QVERIFY(result.has_value());
  QCOMPARE(result->status, PrintResult::Status::Cancelled);
}

void TestPrinting::dialogGoesWithItsWindowAndEngine() {
  auto window = std::make_unique<QWidget>();
  auto engine = Engine::createWithoutApplication();
  engine->view()->setParent(window.get());
  tellumo::plugins::PrintingPluginRegisterWithRegistrar(
      engine->GetRegistrarForPlugin(tellumo::plugins::kPrintingPlugin));
  PlatformChannels::setMessenger(engine->messenger());
  // The guard also runs when a check fails and the function returns early. Without it the later
  // tests would talk to an engine that is gone.
  auto restore = qScopeGuard([this]() { PlatformChannels::setMessenger(_engine->messenger()); });

  // Closing the window destroys the dialog with it; the call answers as cancelled.
  auto first = Printing().printPdf("Invoice", makePdf(1));
  QTRY_VERIFY(shownPrintDialog() != nullptr);
  // A QPointer turns null when its object is destroyed, so it can be tested after the window or
  // the engine has gone.
  QPointer<QPrintDialog> dialog = shownPrintDialog();
  window.reset();
  QVERIFY(dialog.isNull());
  const auto result = support::waitForTask(std::move(first));
  QVERIFY(result.has_value());
  QCOMPARE(result->status, PrintResult::Status::Cancelled);

  // Without a window the dialog stands alone; shutting the engine down closes it before the
  // printer it points to goes. The reply dies with the messenger, so nobody waits for it.
  tellumo::engine::MethodChannel(engine->messenger(), tellumo::engine::Side::App,
                                 tellumo::plugins::kPrintingChannel)
      .invokeMethod("printPdf", {{"name", "x"}, {"bytes", makePdf(1).toBase64().toStdString()}});
  QTRY_VERIFY(shownPrintDialog() != nullptr);
  dialog = shownPrintDialog();
  // The view was deleted along with the window, so there is nothing left to take as a parent.
  QCOMPARE(dialog->parentWidget(), nullptr);
  engine.reset();
  QVERIFY(dialog.isNull());
}

void TestPrinting::bytesThatAreNotAPdfAreRefused_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::newRow("empty") << QByteArray();
  QTest::newRow("plain text") << QByteArray("Invoice 12, total 40.00");
  QTest::newRow("a PNG header") << QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
  // This one passes a look at the first bytes but has no pages, so the refusal has to come from
  // loading the document.
  QTest::newRow("a PDF header and nothing else") << QByteArray("%PDF-1.7\n%%EOF\n");
}

void TestPrinting::bytesThatAreNotAPdfAreRefused() {
  QFETCH(QByteArray, bytes);
  // A printer is ready: a refused document must not get as far as printing.
  const QString output = QDir(_documents->path()).filePath("printed.pdf");
  PrintingTestHooks::setNextPrintAnswer(pdfPrinter(output));

  const auto printed = support::waitForTask(Printing().printPdf("x", bytes));
  QVERIFY(printed.has_value());
  QCOMPARE(printed->status, PrintResult::Status::Failed);
  QCOMPARE(printed->errorCode, std::string("invalid-pdf"));
  // The prepared printer would have created this file, so its absence shows that the refusal came
  // before printing.
  QVERIFY(!QFile::exists(output));

  const auto shared = support::waitForTask(Printing().sharePdf("x", bytes));
  QVERIFY(shared.has_value());
  QVERIFY(!shared->ok());
  QCOMPARE(shared->errorCode, std::string("invalid-pdf"));
  // A refused share must leave no trace: nothing is opened and no file is written.
  QVERIFY(_opened.isEmpty());
  QCOMPARE(QDir(_documents->path()).entryList(QDir::Files), QStringList{});
}

void TestPrinting::fileNameIsReducedToOneComponent_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("reduced");

  QTest::newRow("plain") << "Invoice 12.pdf"
                         << "Invoice 12.pdf";
  QTest::newRow("no extension") << "Invoice 12"
                                << "Invoice 12.pdf";
  // The ending is recognised in either case, taken off and put back as .pdf.
  QTest::newRow("upper-case extension") << "Report.PDF"
                                        << "Report.pdf";
  // An ending other than .pdf counts as part of the name, so .pdf is added after it.
  QTest::newRow("other extension kept inside") << "photo.png"
                                               << "photo.png.pdf";
  QTest::newRow("climbing path") << "../../etc/passwd"
                                 << "passwd.pdf";
  QTest::newRow("folder in the name") << "a/b.pdf"
                                      << "b.pdf";
  QTest::newRow("absolute path") << "/home/user/.bashrc"
                                 << "bashrc.pdf";
  QTest::newRow("backslashes") << "..\\..\\Windows\\win.ini"
                               << "win.ini.pdf";
  // A separator at the end does not make the name empty: the last part that has text is taken,
  // here 2024.
  QTest::newRow("trailing separator") << "orders/2024/"
                                      << "2024.pdf";
  QTest::newRow("hidden") << ".hidden"
                          << "hidden.pdf";
  QTest::newRow("dots only") << "..." << printing::kFallbackPdfName;
  QTest::newRow("parent only") << ".." << printing::kFallbackPdfName;
  // Once the ending is taken off nothing is left, so the fallback name is used, as it is for dots
  // and blanks.
  QTest::newRow("extension only") << ".pdf" << printing::kFallbackPdfName;
  QTest::newRow("empty") << "" << printing::kFallbackPdfName;
  QTest::newRow("blank") << "  \t " << printing::kFallbackPdfName;
  // The line break becomes a space, while the control characters before the ending leave nothing
  // behind.
  QTest::newRow("control characters") << QString("bill\n2024\x01\x7f.pdf") << "bill 2024.pdf";
  // The zero character does not end the name: the slash behind it still separates, and x.pdf is
  // the last part.
  QTest::newRow("nul") << QString("bill") + QChar(0) + QString("/x.pdf") << "x.pdf";
  // U+202E makes the text after it display from right to left, so this name would look like
  // invoiceexe.pdf. With the mark removed the real order shows.
  QTest::newRow("disguised ending")
      << QString("invoice") + QChar(0x202E) + QString("fdp.exe") << "invoicefdp.exe.pdf";
  // Each reserved character becomes one underscore, so the pair > and : gives two.
  QTest::newRow("reserved characters") << "a<b>:c|d?*.pdf"
                                       << "a_b__c_d__.pdf";
  QTest::newRow("unicode kept") << QString::fromUtf8("Rechnung Müller.pdf")
                                << QString::fromUtf8("Rechnung Müller.pdf");
  // The limit of 200 applies to the name without its ending, so the result has 204 characters.
  QTest::newRow("very long") << QString(400, 'x') << QString(200, 'x') + ".pdf";
}

void TestPrinting::fileNameIsReducedToOneComponent() {
  QFETCH(QString, name);
  QFETCH(QString, reduced);
  QCOMPARE(printing::reducePdfFileName(name), reduced);
}

void TestPrinting::sharedPdfIsSavedPrivatelyAndOpened() {
  // A Documents folder that does not exist yet is made.
  const QString folder = QDir(_documents->path()).filePath("Documents");
  PrintingTestHooks::setDocumentsDirectory(folder);
  const QByteArray pdf = makePdf(2);

  // The leading ../ would put the file beside the folder; after reduction it lands inside it.
  const auto result = support::waitForTask(Printing().sharePdf("../Invoice 12.pdf", pdf));
  QVERIFY(result.has_value());
  QVERIFY2(result->ok(), qPrintable(result->errorMessage));
  QCOMPARE(*result->path, QDir(folder).filePath("Invoice 12.pdf"));

  QFile saved(*result->path);
  QVERIFY(saved.open(QIODevice::ReadOnly));
  QCOMPARE(saved.readAll(), pdf);
  // Owner read and write and nothing more, compared exactly.
  QCOMPARE(fileMode(*result->path), mode_t(0600));
  QCOMPARE(_opened, QList<QUrl>{QUrl::fromLocalFile(*result->path)});
  // Nothing escaped into the folder above.
  QCOMPARE(QDir(_documents->path()).entryList(QDir::Files), QStringList{});
}

void TestPrinting::sharingNeverOverwrites() {
  const QDir dir(_documents->path());
  {
    QFile existing(dir.filePath("Invoice.pdf"));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("earlier invoice");
  }
  // A link lying in wait under the next name must not be written through.
  QTemporaryDir elsewhere;
  const QString target = QDir(elsewhere.path()).filePath("target");
  // The target does not exist, so an existence check that follows links would report this name as
  // free, and writing to it would create the target.
  QVERIFY(QFile::link(target, dir.filePath("Invoice (2).pdf")));

  const QByteArray pdf = makePdf(1);
  const auto first = support::waitForTask(Printing().sharePdf("Invoice.pdf", pdf));
  // Without its ending the name reduces to the same Invoice.pdf, so both calls compete for the
  // same numbers. The first passes over the plain name and (2) and takes (3), which leaves (4) for
  // the second.
  const auto second = support::waitForTask(Printing().sharePdf("Invoice", pdf));
  QVERIFY(first.has_value() && first->ok());
  QVERIFY(second.has_value() && second->ok());
  QCOMPARE(*first->path, dir.filePath("Invoice (3).pdf"));
  QCOMPARE(*second->path, dir.filePath("Invoice (4).pdf"));

  QFile earlier(dir.filePath("Invoice.pdf"));
  QVERIFY(earlier.open(QIODevice::ReadOnly));
  QCOMPARE(earlier.readAll(), QByteArray("earlier invoice"));
  // The target would exist if anything had been written through the link.
  QVERIFY(!QFile::exists(target));
  QCOMPARE(fileMode(*second->path), mode_t(0600));
}

void TestPrinting::infoReportsPrintAndShare() {
  const auto info = support::waitForTask(Printing().info());
  QVERIFY(info.has_value());
  QVERIFY(info->canPrint);
  QVERIFY(info->canShare);
}

void TestPrinting::openPdfOnlyWhatTheProgramSaved() {
  // This folder below the system's temporary folder is one of the places openPdf accepts. It is
  // not removed after the run, so files from an earlier one can still be there.
  const QString folder = QDir(QDir::tempPath()).filePath(QCoreApplication::applicationName());
  QVERIFY(QDir().mkpath(folder));
  const auto write = [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(makePdf(1)) > 0;
  };
  const QString inside = QDir(folder).filePath("payout_invoice_po_1_17.pdf");
  QVERIFY(write(inside));
  const QDir documents(_documents->path());
  const QString invoice = documents.filePath("Payout_po-7.pdf");
  QVERIFY(write(invoice));
  // In Documents the place alone is not enough: this file differs from the invoice above in its
  // name, and it is refused.
  const QString otherInDocuments = documents.filePath("statement.pdf");
  QVERIFY(write(otherInDocuments));
  QTemporaryDir elsewhere;
  const QString outside = QDir(elsewhere.path()).filePath("other.pdf");
  QVERIFY(write(outside));
  const QString link = QDir(folder).filePath("link.pdf");
  // Creating a link fails if the name is taken, so one left by an aborted run is removed first.
  // This removes the link, not what it points to.
  QFile::remove(link);
  QVERIFY(QFile::link(outside, link));
  // The name begins like the accepted invoice, but the link leads out of Documents.
  const QString invoiceLink = documents.filePath("Payout_link.pdf");
  QVERIFY(QFile::link(outside, invoiceLink));
  QVERIFY(QDir(folder).mkpath("below"));
  const QString below = QDir(folder).filePath("below/x.pdf");
  QVERIFY(write(below));
  // The content is a valid PDF and the folder is accepted, so this file can be refused for its
  // ending alone.
  const QString text = QDir(folder).filePath("notes.txt");
  QVERIFY(write(text));

  for (const QString& allowed : {inside, invoice}) {
    const auto opened = support::waitForTask(Printing().openPdf(allowed));
    QVERIFY(opened.has_value());
    // An empty string means that the file was opened; anything else is the reason why it was not.
    QCOMPARE(*opened, std::string());
  }
  // The opener is given the path with links resolved, so the expected paths are resolved too. This
  // matters where the temporary folder is itself reached through a link.
  QCOMPARE(_opened, (QList<QUrl>{QUrl::fromLocalFile(QFileInfo(inside).canonicalFilePath()),
                                 QUrl::fromLocalFile(QFileInfo(invoice).canonicalFilePath())}));
  for (const QString& refused :
       {outside, link, invoiceLink, below, text, otherInDocuments,
        QDir(folder).filePath("../" + QFileInfo(outside).fileName()),
        QDir(folder).filePath("missing.pdf"), QString()}) {
    const auto answer = support::waitForTask(Printing().openPdf(refused));
    QVERIFY(answer.has_value());
    QCOMPARE(*answer, std::string("refused"));
  }
  // Still the two accepted files, so none of the refused paths reached the opener.
  QCOMPARE(_opened.size(), 2);

  // A file that may be opened but that no application takes is a failure, not a success.
  PrintingTestHooks::setFileOpener([](const QUrl&) { return false; });
  const auto untaken = support::waitForTask(Printing().openPdf(inside));
  QVERIFY(untaken.has_value());
  QCOMPARE(*untaken, std::string("no-application"));

  // The shared folder has to be cleaned by hand, and below must be empty before rmdir can remove
  // it. The files in the temporary directories go with those.
  for (const QString& made : {inside, link, below, text}) QFile::remove(made);
  QDir(folder).rmdir("below");
}

// A file the channel shared this run may be opened again, wherever Documents pointed then.
void TestPrinting::openPdfTakesWhatSharingSaved() {
  // The name lacks the beginning that the invoice in the previous test has, so it is accepted
  // because sharing saved it, not for its name.
  const auto shared = support::waitForTask(Printing().sharePdf("Receipt 3.pdf", makePdf(1)));
  QVERIFY(shared.has_value());
  QVERIFY(shared->ok());
  // Sharing has already opened the file once, and that entry must not be counted below.
  _opened.clear();
  const auto opened = support::waitForTask(Printing().openPdf(*shared->path));
  QVERIFY(opened.has_value());
  QCOMPARE(*opened, std::string());
  QCOMPARE(_opened.size(), 1);
}

// A file in an allowed place with the right ending is still not handed to the desktop unless it
// is a PDF: the desktop would pick the application by the name alone.
void TestPrinting::openPdfRefusesWhatIsNoPdf() {
  const QString folder = QDir(QDir::tempPath()).filePath(QCoreApplication::applicationName());
  QVERIFY(QDir().mkpath(folder));
  const QString script = QDir(folder).filePath("wallet_document_wtx_1_17.pdf");
  const QString invoice = QDir(_documents->path()).filePath("Payout_po-8.pdf");
  for (const QString& path : {script, invoice}) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The PDF marker is present but 15 bytes in, after the script line and the echo command. A
    // search through the content would find it; the start of the file shows that this is no PDF.
    file.write("#!/bin/sh\necho %PDF-1.4\n");
  }
  _opened.clear();
  for (const QString& path : {script, invoice}) {
    const auto answer = support::waitForTask(Printing().openPdf(path));
    QVERIFY(answer.has_value());
    // The answer differs from "refused", which shows that the place and the name were accepted and
    // the content decided.
    QCOMPARE(*answer, std::string("not-pdf"));
  }
  QVERIFY(_opened.isEmpty());
  QFile::remove(script);
}

TELLUMO_TEST_MAIN(TestPrinting)
#include "test_printing.moc"
