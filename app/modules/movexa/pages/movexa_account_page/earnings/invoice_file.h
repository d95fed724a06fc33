#pragma once

#include <QByteArray>
#include <QString>

namespace tellumo::app::earnings {

// The user's documents folder, where payout invoices are kept.
[[nodiscard]] QString invoiceFolder();
// Empty: the documents folder again.
void setInvoiceFolderForTesting(const QString& folder);

// Writes `bytes` as `fileName` in `folder` at once or not at all, replacing an earlier file;
// readable by the owner only. The path, or empty with `error` set.
[[nodiscard]] QString saveInvoice(const QString& folder, const QString& fileName,
                                  const QByteArray& bytes, QString* error);

}  // namespace tellumo::app::earnings
