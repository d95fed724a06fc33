#include "shared/services/preference_store.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <cmath>
#include <limits>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "shared/services/cache_file.h"
#include "shared/services/console_log.h"
#include "shared/utils/clock.h"
#include "tellumo/engine/json_text.h"

namespace tellumo::app {

namespace {

constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

std::optional<QString>& folderOverride() {
  static std::optional<QString> folder;
  return folder;
}

std::string keyOf(const QString& key) { return key.toStdString(); }

bool ensureFolder(const QString& folder, QString& error) {
  QDir dir(folder);
  if (dir.exists()) return true;
  if (!QDir().mkpath(folder)) {
    error = QStringLiteral("cannot create the folder ") + folder;
    return false;
  }
  QFile::setPermissions(folder, kOwnerFolder);
  return true;
}

// What opening the preferences file found.
struct PreferenceFileRead {
  enum class Outcome { Absent, Read, Refused };
  Outcome outcome = Outcome::Absent;
  QByteArray bytes;
  QString reason;  // why it was refused
};

PreferenceFileRead refusedPreferenceFile(const QString& reason) {
  return {PreferenceFileRead::Outcome::Refused, {}, reason};
}

std::optional<QByteArray> realPathOf(const QByteArray& path) {
  char resolved[PATH_MAX];
  if (!::realpath(path.constData(), resolved)) return std::nullopt;
  return QByteArray(resolved);
}

// Only a regular file of bounded size inside `folder` is read, and nothing here can block:
// a FIFO, a device or a link to one would otherwise hold the start forever.
PreferenceFileRead readPreferenceFile(const QString& folder, const QString& path, qint64 limit) {
  QByteArray target = QFile::encodeName(path);
  struct stat info {};
  if (::lstat(target.constData(), &info) != 0) {
    if (errno == ENOENT) return {};
    return refusedPreferenceFile(QStringLiteral("unreadable"));
  }
  if (S_ISLNK(info.st_mode)) {
    // A link is followed only to a file of the same folder, as QSaveFile writes through it.
    const std::optional<QByteArray> resolved = realPathOf(target);
    const std::optional<QByteArray> home = realPathOf(QFile::encodeName(folder));
    if (!resolved || !home || !resolved->startsWith(*home + '/')) {
      return refusedPreferenceFile(QStringLiteral("a link out of its folder"));
    }
    target = *resolved;
  }
  const int fd =
      ::open(target.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return refusedPreferenceFile(QStringLiteral("unreadable"));
  PreferenceFileRead read;
  read.outcome = PreferenceFileRead::Outcome::Read;
  if (::fstat(fd, &info) != 0) {
    read = refusedPreferenceFile(QStringLiteral("unreadable"));
  } else if (!S_ISREG(info.st_mode)) {
    read = refusedPreferenceFile(QStringLiteral("not a regular file"));
  } else if (info.st_size > limit) {
    read = refusedPreferenceFile(QStringLiteral("larger than %1 bytes").arg(limit));
  } else {
    // One byte more than allowed tells a file that grew since fstat.
    read.bytes.resize(qsizetype(info.st_size) + 1);
    qsizetype filled = 0;
    while (filled < read.bytes.size()) {
      const ssize_t got =
          ::read(fd, read.bytes.data() + filled, std::size_t(read.bytes.size() - filled));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        read = refusedPreferenceFile(QStringLiteral("unreadable"));
        break;
      }
      if (got == 0) break;
      filled += got;
    }
    if (read.outcome == PreferenceFileRead::Outcome::Read) {
      if (filled > limit) {
        read = refusedPreferenceFile(QStringLiteral("larger than %1 bytes").arg(limit));
      } else {
        read.bytes.resize(filled);
      }
    }
  }
  ::close(fd);
  return read;
}

// Removes the copies of a corrupt file set aside in `folder`, all but `kept`.
void removeSetAside(const QString& folder, const QString& kept) {
  if (folder.isEmpty()) return;
  QDir dir(folder);
  const QStringList entries = dir.entryList({QStringLiteral("preferences.corrupt-*.json")},
                                            QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& name : entries) {
    if (name != kept) dir.remove(name);
  }
}

}  // namespace

PreferenceStore& PreferenceStore::instance() {
  static PreferenceStore store;
  return store;
}

QString PreferenceStore::directory() {
  if (folderOverride() && !folderOverride()->isEmpty()) return *folderOverride();
  const QString fromEnvironment = qEnvironmentVariable("TELLUMO_PREFERENCES_DIR");
  if (!fromEnvironment.isEmpty()) return fromEnvironment;
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void PreferenceStore::setDirectoryForTesting(const QString& folder) {
  if (folder.isEmpty()) {
    folderOverride().reset();
  } else {
    folderOverride() = folder;
  }
  instance().reload();
}

PreferenceStore::PreferenceStore(std::optional<QString> folder) : _fixedFolder(std::move(folder)) {
  reload();
}

QString PreferenceStore::folder() const { return _fixedFolder ? *_fixedFolder : directory(); }

QString PreferenceStore::filePath() const {
  return _folder.isEmpty() ? QString() : QDir(_folder).filePath(QString::fromLatin1(kFileName));
}

std::optional<Json> PreferenceStore::value(const QString& key) const {
  const auto it = _values.find(keyOf(key));
  if (it == _values.end()) return std::nullopt;
  return *it;
}

std::optional<QString> PreferenceStore::getString(const QString& key) const {
  const auto it = _values.find(keyOf(key));
  if (it == _values.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

std::optional<bool> PreferenceStore::getBool(const QString& key) const {
  const auto it = _values.find(keyOf(key));
  if (it == _values.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

std::optional<qint64> PreferenceStore::getInt(const QString& key) const {
  const auto it = _values.find(keyOf(key));
  if (it == _values.end() || !it->is_number_integer()) return std::nullopt;
  if (it->is_number_unsigned() &&
      it->get<quint64>() > quint64(std::numeric_limits<qint64>::max())) {
    return std::nullopt;
  }
  return it->get<qint64>();
}

std::optional<double> PreferenceStore::getDouble(const QString& key) const {
  const auto it = _values.find(keyOf(key));
  if (it == _values.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

std::optional<QStringList> PreferenceStore::getStringList(const QString& key) const {
  const auto it = _values.find(keyOf(key));
  if (it == _values.end() || !it->is_array()) return std::nullopt;
  QStringList list;
  for (const Json& item : *it) {
    if (!item.is_string()) return std::nullopt;
    list << QString::fromStdString(item.get<std::string>());
  }
  return list;
}

bool PreferenceStore::setString(const QString& key, const QString& value) {
  return put(key, value.toStdString());
}

bool PreferenceStore::setBool(const QString& key, bool value) { return put(key, value); }

bool PreferenceStore::setInt(const QString& key, qint64 value) { return put(key, value); }

bool PreferenceStore::setDouble(const QString& key, double value) {
  if (!std::isfinite(value)) {
    _lastError = QStringLiteral("a value that is not finite cannot be stored");
    return false;
  }
  return put(key, value);
}

bool PreferenceStore::setStringList(const QString& key, const QStringList& value) {
  Json list = Json::array();
  for (const QString& item : value) list.push_back(item.toStdString());
  return put(key, std::move(list));
}

bool PreferenceStore::remove(const QString& key) {
  if (!_values.contains(keyOf(key))) {
    _lastError.clear();
    return true;
  }
  Json next = _values;
  next.erase(keyOf(key));
  if (!save(next)) return false;
  _values = std::move(next);
  return true;
}

bool PreferenceStore::clear() {
  if (!save(Json::object())) return false;
  _values = Json::object();
  // A file once set aside holds the same account's data as the store did.
  removeSetAside(_folder, QString());
  // The caches beside the file go with every other value.
  bool removed = true;
  for (const QString& key : CacheFile::keys()) {
    if (!CacheFile::removeFrom(_folder, key)) {
      _lastError = QStringLiteral("the cache %1 could not be removed").arg(key);
      removed = false;
    }
  }
  return removed;
}

bool PreferenceStore::containsKey(const QString& key) const { return _values.contains(keyOf(key)); }

QStringList PreferenceStore::keys() const {
  QStringList list;
  for (const auto& item : _values.items()) list << QString::fromStdString(item.key());
  return list;
}

bool PreferenceStore::put(const QString& key, Json value) {
  // The value is set in place and taken back when the save fails: no copy of the whole store
  // (one cached list can be megabytes).
  const std::string name = keyOf(key);
  const auto it = _values.find(name);
  if (it == _values.end()) {
    _values[name] = std::move(value);
    if (save(_values)) return true;
    _values.erase(name);
    return false;
  }
  Json previous = std::exchange(*it, std::move(value));
  if (save(_values)) return true;
  _values[name] = std::move(previous);
  return false;
}

namespace {

// Writes the whole store to `path` through a temporary file renamed over it.
bool writePreferenceFile(const QString& path, const Json& values, QString& error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    error = file.errorString();
    return false;
  }
  // Owner-only before the first byte; the rename keeps it on the final file.
  file.setPermissions(kOwnerFile);
  // Texts from QString are valid UTF-8, but a lone surrogate must not turn
  // into an exception here.
  const std::string text = values.dump(2, ' ', false, Json::error_handler_t::replace);
  if (file.write(text.data(), static_cast<qint64>(text.size())) != qint64(text.size()) ||
      !file.commit()) {
    error = file.errorString();
    return false;
  }
  return true;
}

}  // namespace

struct PreferenceStore::BackgroundSave {
  std::thread thread;
  // Written by the thread, read after it is joined.
  bool ok = true;
  QString error;
};

PreferenceStore::~PreferenceStore() { finishBackgroundSave(); }

bool PreferenceStore::finishBackgroundSave() {
  if (!_background) return true;
  _background->thread.join();
  const bool ok = _background->ok;
  if (!ok) {
    _lastError = _background->error;
    qWarning().noquote() << "Preferences: a background save failed:" << _lastError;
  }
  _background.reset();
  return ok;
}

void PreferenceStore::setStringInBackground(const QString& key, std::string utf8) {
  finishBackgroundSave();
  _values[keyOf(key)] = std::move(utf8);
  if (_folder.isEmpty()) {
    _lastError = QStringLiteral("no application data folder");
    return;
  }
  if (!ensureFolder(_folder, _lastError)) return;
  _lastError.clear();
  // The thread writes its own copy: the store goes on changing meanwhile.
  auto background = std::make_unique<BackgroundSave>();
  BackgroundSave* state = background.get();
  background->thread = std::thread([state, path = filePath(), values = _values] {
    state->ok = writePreferenceFile(path, values, state->error);
  });
  _background = std::move(background);
}

bool PreferenceStore::save(const Json& values) {
  finishBackgroundSave();
  if (_folder.isEmpty()) {
    _lastError = QStringLiteral("no application data folder");
    return false;
  }
  if (!ensureFolder(_folder, _lastError)) return false;
  if (!writePreferenceFile(filePath(), values, _lastError)) return false;
  _lastError.clear();
  return true;
}

void PreferenceStore::reload() {
  finishBackgroundSave();
  _folder = folder();
  _values = Json::object();
  _lastError.clear();
  if (_folder.isEmpty()) return;
  removeLeftovers(_folder);

  // A file of an earlier version may hold a bulk cache beyond the bound; it is read once so
  // that the cache can move out and the settings stay.
  const PreferenceFileRead read = readPreferenceFile(_folder, filePath(), kMaxLegacyFileBytes);
  if (read.outcome == PreferenceFileRead::Outcome::Absent) return;
  if (read.outcome == PreferenceFileRead::Outcome::Refused) {
    keepAside(read.reason);
    return;
  }
  ParsedJson parsed =
      parseJson(std::string_view(read.bytes.constData(), std::size_t(read.bytes.size())),
                {.maxBytes = std::size_t(kMaxLegacyFileBytes)});
  const QString tooLarge = QStringLiteral("larger than %1 bytes").arg(kMaxFileBytes);
  const bool oversized = read.bytes.size() > kMaxFileBytes;
  if (parsed.failure == JsonFailure::TooDeep) {
    keepAside(QString::fromStdString(parsed.error()));
    return;
  }
  if (!parsed.ok() || !parsed.value.is_object()) {
    keepAside(oversized ? tooLarge : QStringLiteral("not a JSON object"));
    return;
  }
  const bool moved = moveOutCaches(_folder, parsed.value);
  if (oversized &&
      qint64(parsed.value.dump(-1, ' ', false, Json::error_handler_t::replace).size()) >
          kMaxFileBytes) {
    keepAside(tooLarge);
    return;
  }
  _values = std::move(parsed.value);
  // Written again without the caches, so that they are read from here only once.
  if (moved && !save(_values)) {
    consoleLine(QStringLiteral("⚠️ PreferenceStore: the file could not be written without its "
                               "caches: ") +
                _lastError);
  }
}

bool PreferenceStore::moveOutCaches(const QString& folder, Json& values) {
  bool moved = false;
  for (const QString& key : CacheFile::keys()) {
    const auto it = values.find(keyOf(key));
    if (it == values.end()) continue;
    if (it->is_string() && !CacheFile::store(folder, key, std::move(it->get_ref<std::string&>()))) {
      consoleLine(
          QStringLiteral("⚠️ PreferenceStore: the cache %1 could not be moved out").arg(key));
    }
    values.erase(it);
    moved = true;
  }
  return moved;
}

void PreferenceStore::removeLeftovers(const QString& folder) const {
  // QSaveFile's temporary files are the final name followed by "." and six
  // random letters or digits.
  static const QRegularExpression temporary(QRegularExpression::anchoredPattern(
      QRegularExpression::escape(kFileName) + R"(\.[A-Za-z0-9]{6})"));
  QDir dir(folder);
  const QStringList entries = dir.entryList({QString::fromLatin1(kFileName) + ".*"},
                                            QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& name : entries) {
    if (temporary.match(name).hasMatch()) dir.remove(name);
  }
}

void PreferenceStore::keepAside(const QString& reason) {
  const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
  QDir dir(_folder);
  QString aside;
  for (int attempt = 0; attempt < 100; ++attempt) {
    aside = QStringLiteral("preferences.corrupt-%1%2.json")
                .arg(stamp, attempt ? QStringLiteral("-%1").arg(attempt) : QString());
    if (!dir.exists(aside)) break;
  }
  // rename(2) itself: it moves a link or a FIFO as it is and never opens either.
  if (::rename(QFile::encodeName(filePath()).constData(),
               QFile::encodeName(dir.filePath(aside)).constData()) == 0) {
    // The newest copy is the one worth looking at; older ones would only pile up.
    removeSetAside(_folder, aside);
    _lastError = QStringLiteral("preferences file %1, kept as %2").arg(reason, aside);
  } else {
    _lastError = QStringLiteral("preferences file %1 and could not be kept aside").arg(reason);
  }
  consoleLine(QStringLiteral("⚠️ PreferenceStore: ") + _lastError +
              QStringLiteral("; starting empty"));
}

}  // namespace tellumo::app
