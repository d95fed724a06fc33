#pragma once

#include <QByteArray>
#include <QString>

// Receipts and invoices the seller downloads: written into the program's own temporary folder
// (the one the forced logout empties), then handed to the desktop.
namespace tellumo::app::payment_documents {

// `prefix` + the id reduced to a plain name + "_" + `ms` + ".pdf": whatever the id holds, the
// file lies directly in the folder.
[[nodiscard]] QString fileName(const QString& prefix, const QString& id, qint64 ms);

struct Written {
  QString path;   // empty on failure
  QString error;  // why it failed
};
// Creates the folder owner-only (0700) when needed and the file exclusively, owner-only (0600);
// an existing file or link of that name is never written through.
[[nodiscard]] Written write(const QString& folder, const QString& name, const QByteArray& bytes);

}  // namespace tellumo::app::payment_documents
