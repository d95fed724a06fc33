/*
 * Checks the JSON arguments of a file dialog call and turns them into a FileDialogRequest, and
 * turns the chosen paths back into JSON. dialogKindForMethod picks the kind,
 * parseFileDialogRequest reads the fields for it, and dialogAnswer shapes the result by the same
 * kind. The readers return false and fill in the error text on bad input, while absent or null
 * members leave the defaults untouched.
 */
#include "file_selector/file_dialog_request.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>

namespace tellumo::plugins::file_selector {

namespace {

// Reads an optional text member; null counts as absent.
bool readText(const Json& object, const char* key, QString* out, std::string* error) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) {
    *error = std::string(key) + " must be a text";
    return false;
  }
  *out = QString::fromStdString(it->get<std::string>());
  return true;
}

// Appends to the list as it goes, so after a failure it may hold the items before the bad one.
bool readTextList(const Json& object, const char* key, QStringList* out, std::string* error) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_array()) {
    *error = std::string(key) + " must be a list of texts";
    return false;
  }
  for (const Json& item : *it) {
    if (!item.is_string()) {
      *error = std::string(key) + " must be a list of texts";
      return false;
    }
    out->append(QString::fromStdString(item.get<std::string>()));
  }
  return true;
}

// "pdf", ".pdf" and "*.pdf" all mean the same; anything that could break the
// dialog's "Label (patterns)" filter syntax is refused rather than widened.
std::optional<QString> extensionPattern(QString extension) {
  extension = extension.trimmed();
  // The prefixes are removed in this order, so "*.pdf" and ".pdf" both become "pdf", and ".tar.gz"
  // becomes "tar.gz".
  if (extension.startsWith(QLatin1String("*."))) extension.remove(0, 2);
  if (extension.startsWith('.')) extension.remove(0, 1);
  // Each dot needs a plain run on both sides, so an empty text, "*", "a b" and "tar." are all
  // refused.
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_+-]+(\\.[A-Za-z0-9_+-]+)*$"));
  if (!plain.match(extension).hasMatch()) return std::nullopt;
  return QStringLiteral("*.") + extension;
}

QStringList mimePatterns(const QString& name) {
  QMimeDatabase database;
  if (name.endsWith(QLatin1String("/*"))) {
    const QString prefix = name.left(name.size() - 1);
    QStringList patterns;
    for (const QMimeType& type : database.allMimeTypes()) {
      if (type.name().startsWith(prefix)) patterns += type.globPatterns();
    }
    return patterns;
  }
  const QMimeType type = database.mimeTypeForName(name);
  // An unknown type gives no patterns; readTypeGroups decides whether that is an error.
  return type.isValid() ? type.globPatterns() : QStringList();
}

QString cleanLabel(QString label) {
  // One line: a line break or a ";;" would split the filter list.
  label.replace(QLatin1String(";;"), QLatin1String(";"));
  for (QChar& c : label) {
    // Control characters such as line breaks become spaces, which simplified() then trims and
    // folds into single ones.
    if (c.category() == QChar::Other_Control) c = ' ';
  }
  return label.simplified();
}

// Makes one name filter per group. A group labelled "Images" with the extensions "png" and ".jpg"
// becomes "Images (*.png *.jpg)", and if no earlier group set a default suffix, it becomes "png".
bool readTypeGroups(const Json& arguments, FileDialogRequest* request, std::string* error) {
  const auto it = arguments.find("acceptedTypeGroups");
  if (it == arguments.end() || it->is_null()) return true;
  if (!it->is_array()) {
    *error = "acceptedTypeGroups must be a list";
    return false;
  }
  for (const Json& group : *it) {
    if (!group.is_object()) {
      *error = "every accepted type group must be an object";
      return false;
    }
    QString label;
    QStringList extensions;
    QStringList mimeTypes;
    if (!readText(group, "label", &label, error) ||
        !readTextList(group, "extensions", &extensions, error) ||
        !readTextList(group, "mimeTypes", &mimeTypes, error)) {
      return false;
    }
    QStringList patterns;
    for (const QString& extension : extensions) {
      const auto pattern = extensionPattern(extension);
      if (!pattern) {
        *error = "an extension may hold only letters, digits, '_', '+', '-' and inner dots";
        return false;
      }
      patterns.append(*pattern);
    }
    // MIME patterns come after the extensions, so an extension the caller named is first in line
    // for the default suffix.
    for (const QString& mimeType : mimeTypes) patterns += mimePatterns(mimeType.trimmed());
    // An extension and a MIME type of the same group may give the same pattern.
    patterns.removeDuplicates();
    if (patterns.isEmpty()) {
      // A group that names nothing accepts every file; one whose names are
      // all unknown here must not quietly become that.
      if (!extensions.isEmpty() || !mimeTypes.isEmpty()) {
        *error = "no accepted type group entry is known on this system";
        return false;
      }
      patterns.append(QStringLiteral("*"));
    }
    const QString joined = patterns.join(' ');
    label = cleanLabel(label);
    // Without a label the patterns serve as one, as in "*.png (*.png)".
    request->nameFilters.append((label.isEmpty() ? joined : label) + " (" + joined + ")");
    // Only a pattern that starts with "*." and has no further star can give a suffix; the
    // catch-all "*" gives none, and a later group may then supply it.
    if (request->defaultSuffix.isEmpty() && patterns.first().startsWith(QLatin1String("*.")) &&
        patterns.first().lastIndexOf('*') == 0) {
      request->defaultSuffix = patterns.first().mid(2);
    }
  }
  return true;
}

}  // namespace

std::optional<FileDialogKind> dialogKindForMethod(const std::string& method) {
  if (method == "openFile") return FileDialogKind::OpenFile;
  if (method == "openFiles") return FileDialogKind::OpenFiles;
  if (method == "getSavePath") return FileDialogKind::SavePath;
  if (method == "getDirectoryPath") return FileDialogKind::DirectoryPath;
  return std::nullopt;
}

std::optional<FileDialogRequest> parseFileDialogRequest(FileDialogKind kind, const Json& arguments,
                                                        std::string* error) {
  FileDialogRequest request;
  request.kind = kind;
  // A call without arguments is valid and opens a dialog with the defaults.
  if (arguments.is_null()) return request;
  if (!arguments.is_object()) {
    *error = "the arguments must be an object";
    return std::nullopt;
  }
  if (!readText(arguments, "initialDirectory", &request.initialDirectory, error) ||
      !readText(arguments, "confirmButtonText", &request.confirmButtonText, error) ||
      !readText(arguments, "suggestedName", &request.suggestedName, error)) {
    return std::nullopt;
  }
  // The suggestion is a name, not a place: the folder comes from initialDirectory.
  request.suggestedName = QFileInfo(request.suggestedName).fileName();
  // A directory dialog ignores the type groups altogether, so even malformed ones cause no error
  // there.
  if (kind != FileDialogKind::DirectoryPath && !readTypeGroups(arguments, &request, error)) {
    return std::nullopt;
  }
  // readTypeGroups sets a suffix for any kind, but it is kept only for saving, where it can
  // complete a typed name.
  if (kind != FileDialogKind::SavePath) request.defaultSuffix.clear();
  return request;
}

// The answer's type depends on the kind, not on the outcome: OpenFiles gives a list, empty when
// cancelled, and the other kinds give a single path, or null when cancelled or when no path came
// back.
Json dialogAnswer(FileDialogKind kind, bool accepted, const QStringList& paths) {
  if (kind == FileDialogKind::OpenFiles) {
    Json list = Json::array();
    if (accepted) {
      for (const QString& path : paths) list.push_back(path.toStdString());
    }
    return list;
  }
  if (!accepted || paths.isEmpty()) return nullptr;
  return paths.first().toStdString();
}

}  // namespace tellumo::plugins::file_selector
