#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shared/platform/channel_client.h"

namespace tellumo::app {

// One entry of a dialog's type list, e.g. {"Images", {"jpg", "png"}, {}}.
// A group with neither extensions nor MIME types accepts every file.
struct FileTypeGroup {
  QString label;
  QStringList extensions;
  QStringList mimeTypes;
};

struct OpenFileOptions {
  QList<FileTypeGroup> acceptedTypeGroups;
  QString initialDirectory;
  QString confirmButtonText;
};

struct SaveFileOptions {
  QString suggestedName;
  QString initialDirectory;
  QList<FileTypeGroup> acceptedTypeGroups;
};

// The system's file dialogs. A cancelled dialog and a failed call both come
// back as "nothing chosen"; failures also leave a console line.
class FileSelector final {
 public:
  FileSelector();

  [[nodiscard]] QCoro::Task<std::optional<QString>> openFile(OpenFileOptions options = {}) const;
  // Empty when cancelled.
  [[nodiscard]] QCoro::Task<QStringList> openFiles(OpenFileOptions options = {}) const;
  [[nodiscard]] QCoro::Task<std::optional<QString>> getSavePath(SaveFileOptions options = {}) const;
  [[nodiscard]] QCoro::Task<std::optional<QString>> getDirectoryPath(
      QString initialDirectory = {}) const;

 private:
  ChannelClient _channel;
};

}  // namespace tellumo::app
