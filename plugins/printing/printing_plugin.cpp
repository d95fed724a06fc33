#include "printing/printing_plugin.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QPrinter>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QtDebug>
#include <memory>
#include <optional>
#include <utility>

#include "printing/loaded_pdf.h"
#include "printing/pdf_file_store.h"
#include "printing/print_job.h"
#include "printing/printing_test_hooks.h"
#include "tellumo/engine/method_channel.h"
#include "tellumo/engine/plugin_registrar.h"
#include "tellumo/plugins/channel_names.h"

namespace tellumo::plugins {

using engine::MethodCall;
using engine::MethodResult;
using namespace printing;

namespace {

struct Hooks {
  // Set: the next print call takes this instead of the dialog; a null printer means cancelled.
  std::optional<std::shared_ptr<QPrinter>> nextPrint;
  QString documentsDirectory;
  std::function<bool(const QUrl&)> fileOpener;
};

Hooks& hooks() {
  static Hooks value;
  return value;
}

QSet<QString>& savedPaths() {
  static QSet<QString> paths;
  return paths;
}

// The program's own folder in the system's temporary directory, where it keeps downloaded
// documents; empty when the program has no plain name.
QString programTemporaryFolder() {
  const QString name = QCoreApplication::applicationName();
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
      name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
    return {};
  }
  return QDir(QDir::tempPath()).filePath(name);
}

QString documentsDirectory() {
  if (!hooks().documentsDirectory.isEmpty()) return hooks().documentsDirectory;
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

bool openWithDefaultApplication(const QString& path) {
  const QUrl file = QUrl::fromLocalFile(path);
  if (hooks().fileOpener) return hooks().fileOpener(file);
  return QDesktopServices::openUrl(file);
}

// Whether the file begins with a PDF header ("%PDF-" and a version).
bool startsAsPdf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = file.read(8);
  return head.size() == 8 && head.startsWith("%PDF-") && head.at(5) >= '1' && head.at(5) <= '9' &&
         head.at(6) == '.';
}

// The document's name: shown by the print queue and used for the shared file.
QString nameArgument(const Json& arguments) {
  const auto it = arguments.find("name");
  if (it == arguments.end() || !it->is_string()) return QString();
  return QString::fromStdString(it->get<std::string>());
}

// The arguments' PDF, or none after answering the call with the error.
std::unique_ptr<LoadedPdf> pdfArgument(const Json& arguments, MethodResult& result) {
  const auto bytes = arguments.is_object() ? arguments.find("bytes") : arguments.end();
  if (bytes == arguments.end()) {
    result.error("bad-args", "the call needs {name, bytes}");
    return nullptr;
  }
  QString error;
  auto pdf = LoadedPdf::fromBase64(*bytes, &error);
  if (!pdf) result.error("invalid-pdf", error.toStdString());
  return pdf;
}

class PrintingPlugin final : public QObject {
 public:
  PrintingPlugin(QObject* owner, engine::PluginRegistrar* registrar)
      : QObject(owner), _registrar(registrar) {}

  void handle(const MethodCall& call, std::unique_ptr<MethodResult> result) {
    if (call.method == "printPdf") {
      printPdf(call.arguments, std::move(result));
    } else if (call.method == "sharePdf") {
      sharePdf(call.arguments, *result);
    } else if (call.method == "openPdf") {
      openPdf(call.arguments, *result);
    } else if (call.method == "info") {
      // Printing always works (a PDF file is one of the dialog's printers);
      // sharing is saving into Documents and opening the file.
      result->success({{"canPrint", true}, {"canShare", true}});
    } else {
      result->notImplemented();
    }
  }

 private:
  void printPdf(const Json& arguments, std::unique_ptr<MethodResult> result) {
    auto pdf = pdfArgument(arguments, *result);
    if (!pdf) return;
    const QString name = nameArgument(arguments);
    if (auto next = std::exchange(hooks().nextPrint, std::nullopt)) {
      if (!*next) {
        result->success(false);
        return;
      }
      (*next)->setDocName(name);
      printAndAnswer(*pdf, **next, *result);
      return;
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(name);
    // Jobs are children of the plug-in, so a shutdown closes their dialogs and answers them.
    auto* job = new PrintJob(std::move(pdf), std::move(printer), std::move(result), this);
    job->start(_registrar ? _registrar->window() : nullptr);
  }

  static void sharePdf(const Json& arguments, MethodResult& result) {
    auto pdf = pdfArgument(arguments, result);
    if (!pdf) return;
    const QString folder = documentsDirectory();
    if (folder.isEmpty()) {
      result.error("no-documents-folder", "this desktop has no Documents folder");
      return;
    }
    const SavedPdf saved = saveNewPdfFile(folder, nameArgument(arguments), pdf->bytes());
    if (saved.path.isEmpty()) {
      result.error("write-failed", saved.error.toStdString());
      return;
    }
    savedPaths().insert(QFileInfo(saved.path).canonicalFilePath());
    // The file is kept even when nothing opens it: the user finds it in Documents.
    if (!openWithDefaultApplication(saved.path)) {
      qWarning().noquote() << "[printing] no application opened the saved PDF";
    }
    result.success(saved.path.toStdString());
  }

  static void openPdf(const Json& arguments, MethodResult& result) {
    const auto path = arguments.is_object() ? arguments.find("path") : arguments.end();
    if (path == arguments.end() || !path->is_string()) {
      result.error("bad-args", "the call needs {path}");
      return;
    }
    const QString file = QString::fromStdString(path->get<std::string>());
    if (!mayOpen(file)) {
      result.error("refused", "only PDF files this program saved are opened");
      return;
    }
    // The desktop picks the application by the name: a file that only carries the ending is
    // not handed over.
    if (!startsAsPdf(file)) {
      result.error("not-pdf", "the file is not a PDF document");
      return;
    }
    result.success(openWithDefaultApplication(file));
  }

  // What the channel saved during this run, a PDF directly in the program's own temporary
  // folder, and the payout invoices the program keeps directly in Documents; never a path that
  // data could point elsewhere.
  static bool mayOpen(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || info.isSymLink()) return false;
    const QString canonical = info.canonicalFilePath();
    if (savedPaths().contains(canonical)) return true;
    const QString parent = info.canonicalPath();
    const QString temporary = programTemporaryFolder();
    if (!temporary.isEmpty() && parent == QFileInfo(temporary).canonicalFilePath() &&
        canonical.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
      return true;
    }
    const QString folder = QFileInfo(documentsDirectory()).canonicalFilePath();
    static const QRegularExpression invoice(QStringLiteral("^Payout_[A-Za-z0-9._-]+\\.pdf$"));
    return !folder.isEmpty() && parent == folder && invoice.match(info.fileName()).hasMatch();
  }

  QPointer<engine::PluginRegistrar> _registrar;
};

}  // namespace

void PrintingTestHooks::setNextPrintAnswer(std::shared_ptr<QPrinter> printer) {
  hooks().nextPrint = std::move(printer);
}

void PrintingTestHooks::setNextPrintCancelled() { hooks().nextPrint = std::shared_ptr<QPrinter>(); }

void PrintingTestHooks::setDocumentsDirectory(const QString& folder) {
  hooks().documentsDirectory = folder;
}

void PrintingTestHooks::setFileOpener(std::function<bool(const QUrl&)> opener) {
  hooks().fileOpener = std::move(opener);
}

void PrintingTestHooks::reset() { hooks() = Hooks(); }

namespace {

void servePrinting(engine::Messenger* messenger, PrintingPlugin* plugin) {
  QPointer<PrintingPlugin> guard(plugin);
  engine::MethodChannel channel(messenger, engine::Side::Native, kPrintingChannel);
  channel.setMethodCallHandler(
      [guard](const MethodCall& call, std::unique_ptr<MethodResult> result) {
        if (!guard) {
          result->error("gone", "Printing has been shut down");
          return;
        }
        guard->handle(call, std::move(result));
      });
}

}  // namespace

void PrintingTestHooks::serveOn(engine::Messenger* messenger, QObject* owner) {
  servePrinting(messenger, new PrintingPlugin(owner, nullptr));
}

void PrintingPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar) {
  servePrinting(registrar->messenger(), new PrintingPlugin(registrar, registrar));
}

}  // namespace tellumo::plugins
