#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "tellumo/engine/json.h"

namespace tellumo::plugins::file_selector {

enum class FileDialogKind { OpenFile, OpenFiles, SavePath, DirectoryPath };

// What one channel call asks the dialog to be.
struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::OpenFile;
  QStringList nameFilters;  // "Label (*.a *.b)" per type group; empty: every file
  QString defaultSuffix;    // save dialogs: appended when the typed name has none
  QString initialDirectory;
  QString confirmButtonText;
  QString suggestedName;
};

// The dialog kind a method name stands for; none for an unknown method.
[[nodiscard]] std::optional<FileDialogKind> dialogKindForMethod(const std::string& method);

// Reads the call's arguments (an object or null). None, with `error` set,
// when they are malformed.
[[nodiscard]] std::optional<FileDialogRequest> parseFileDialogRequest(FileDialogKind kind,
                                                                      const Json& arguments,
                                                                      std::string* error);

// The channel's reply for a finished dialog: a list of paths for OpenFiles,
// otherwise the first path, or null when nothing was chosen.
[[nodiscard]] Json dialogAnswer(FileDialogKind kind, bool accepted, const QStringList& paths);

}  // namespace tellumo::plugins::file_selector
