#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "shared/platform/channel_client.h"

namespace tellumo::app {

struct PrintingInfo {
  bool canPrint = false;
  bool canShare = false;
};

struct PrintResult {
  enum class Status { Printed, Cancelled, Failed };
  Status status = Status::Failed;
  std::string errorCode;  // Failed: e.g. "invalid-pdf", "print-failed"
  QString errorMessage;

  bool printed() const { return status == Status::Printed; }
};

struct ShareResult {
  std::optional<QString> path;  // where the PDF was saved
  std::string errorCode;        // when there is no path
  QString errorMessage;

  bool ok() const { return path.has_value(); }
};

// Prints generated PDF documents and hands them to the desktop.
class Printing final {
 public:
  Printing();

  [[nodiscard]] QCoro::Task<PrintingInfo> info() const;
  // Shows the print dialog for `pdf` (the document's bytes) and prints it when confirmed.
  [[nodiscard]] QCoro::Task<PrintResult> printPdf(const QString& name, const QByteArray& pdf) const;
  // Saves `pdf` in the user's Documents under `name` and opens it.
  [[nodiscard]] QCoro::Task<ShareResult> sharePdf(const QString& name, const QByteArray& pdf) const;
  // Opens a PDF the program saved (its own temporary folder, its payout invoices in Documents,
  // or a file the channel shared this run) with the default application; any other path is
  // refused. Empty when an application took it, else the error code ("refused",
  // "no-application", ...).
  [[nodiscard]] QCoro::Task<std::string> openPdf(const QString& path) const;

 private:
  ChannelClient _channel;
};

}  // namespace tellumo::app
