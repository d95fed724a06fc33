#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QObject;
class QPrinter;

namespace tellumo::engine {
class Messenger;
}

namespace tellumo::plugins {

// What a headless test puts in place of the print dialog, the user's
// Documents folder and the desktop's default PDF application.
class PrintingTestHooks final {
 public:
  // The next print call skips the dialog and prints to `printer`, as if the
  // user had chosen it and confirmed. Serves one call.
  static void setNextPrintAnswer(std::shared_ptr<QPrinter> printer);
  // The next print call answers as if the dialog had been cancelled.
  static void setNextPrintCancelled();
  // Shared PDFs go to this folder instead of the user's Documents; empty: Documents again.
  static void setDocumentsDirectory(const QString& folder);
  // Saved PDFs are handed to `opener` instead of the default application.
  static void setFileOpener(std::function<bool(const QUrl& file)> opener);
  // Serves the channel on `messenger` (a test's fake host) with a plug-in owned by `owner`.
  static void serveOn(engine::Messenger* messenger, QObject* owner);
  // Everything back to the real dialog, folder and application.
  static void reset();
};

}  // namespace tellumo::plugins
