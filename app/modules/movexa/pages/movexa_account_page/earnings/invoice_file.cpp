/*
 * Chooses the folder for payout invoices and writes each one through a temporary file, so a failed
 * save leaves an earlier invoice in place.
 */
#include "modules/movexa/pages/movexa_account_page/earnings/invoice_file.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

namespace tellumo::app::earnings {

namespace {

// One static string shared by the setter and invoiceFolder, handed out by reference so the setter
// can assign to it.
QString& invoiceFolderOverride() {
  static QString folder;
  return folder;
}

}  // namespace

QString invoiceFolder() {
  if (!invoiceFolderOverride().isEmpty()) return invoiceFolderOverride();
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void setInvoiceFolderForTesting(const QString& folder) { invoiceFolderOverride() = folder; }

QString saveInvoice(const QString& folder, const QString& fileName, const QByteArray& bytes,
                    QString* error) {
  if (folder.isEmpty() || !QDir().mkpath(folder)) {
    *error = QStringLiteral("no documents folder");
    return {};
  }
  const QString path = QDir(folder).filePath(fileName);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    *error = file.errorString();
    return {};
  }
  // Set on the temporary file, so the replaced invoice is never readable by others either.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // A short write counts as a failure, so a truncated invoice is not committed. The target is
  // replaced in commit(), after all bytes are written.
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    *error = file.errorString();
    file.cancelWriting();
    return {};
  }
  return path;
}

}  // namespace tellumo::app::earnings
