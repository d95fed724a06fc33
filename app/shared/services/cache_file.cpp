/*
 * Keeps large cached texts in files of their own, replacing each file as a whole. For the
 * preference store's folder, one CacheFile per key writes on a background thread; for other
 * folders, store() and removeFrom() work directly on the file. Reading, writing, removing and
 * destroying all join a pending write first, so they act on a settled file. No lock guards the
 * pending write, so calls on one instance must not overlap.
 */
#include "shared/services/cache_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "shared/services/preference_store.h"

namespace tellumo::app {

namespace {

constexpr QFileDevice::Permissions kCacheOwnerFile =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;

struct CacheFileEntry {
  const char* key;
  const char* fileName;
};

// The messenger's copy of all messages: thousands of messages run to tens of megabytes.
constexpr CacheFileEntry kCacheFiles[] = {{"cached_messages", "messenger_cache.json"}};

// The folder is made by the caller: a write finishing late must not bring back a folder that
// was removed meanwhile.
bool cacheFileMakeFolder(const QString& path, QString& error) {
  // mkpath() also succeeds when the folder already exists.
  if (QDir().mkpath(QFileInfo(path).absolutePath())) return true;
  error = QStringLiteral("cannot create the folder of ") + path;
  return false;
}

// QSaveFile fills a temporary file and commit() renames it over the target, so a failed write
// leaves the previous content in place. After a short write commit() is skipped and the temporary
// file is discarded.
bool cacheFileWrite(const QString& path, const std::string& text, QString& error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    error = file.errorString();
    return false;
  }
  // Owner-only before the first byte; the rename keeps it on the final file.
  file.setPermissions(kCacheOwnerFile);
  if (file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit()) {
    error = file.errorString();
    return false;
  }
  return true;
}

}  // namespace

// Lives on the heap because the thread keeps a raw pointer to it. It must be joined before it is
// destroyed: destroying a joinable std::thread ends the program.
struct CacheFile::Write {
  std::thread thread;
  // Written by the thread, read after it is joined.
  bool ok = true;
  QString error;
};

CacheFile* CacheFile::forKey(const QString& key) {
  // Built on the first call, in the order of kCacheFiles, so the index of a row is also the index
  // of its object. Destruction at exit waits for a pending write.
  static std::vector<std::unique_ptr<CacheFile>> files = [] {
    std::vector<std::unique_ptr<CacheFile>> made;
    for (const CacheFileEntry& entry : kCacheFiles) {
      made.emplace_back(new CacheFile(QString::fromLatin1(entry.fileName)));
    }
    return made;
  }();
  for (std::size_t i = 0; i < std::size(kCacheFiles); ++i) {
    if (key == QLatin1String(kCacheFiles[i].key)) return files[i].get();
  }
  return nullptr;
}

QStringList CacheFile::keys() {
  QStringList list;
  for (const CacheFileEntry& entry : kCacheFiles) list << QString::fromLatin1(entry.key);
  return list;
}

namespace {

// Finds the name without forKey(), so work on another folder does not create the instances or
// trigger their cleanup.
std::optional<QString> cacheFileNameFor(const QString& key) {
  for (const CacheFileEntry& entry : kCacheFiles) {
    if (key == QLatin1String(entry.key)) return QString::fromLatin1(entry.fileName);
  }
  return std::nullopt;
}

bool cacheFileIsShared(const QString& folder) {
  return QDir(folder).absolutePath() == QDir(PreferenceStore::directory()).absolutePath();
}

}  // namespace

// In the shared folder true means only that the text was handed over; a failed write is logged
// when the next operation joins it. In other folders the call blocks and returns the real outcome.
bool CacheFile::store(const QString& folder, const QString& key, std::string text) {
  const std::optional<QString> name = cacheFileNameFor(key);
  if (!name) return false;
  if (cacheFileIsShared(folder)) {
    forKey(key)->write(std::move(text));
    return true;
  }
  QString error;
  const QString path = QDir(folder).filePath(*name);
  return cacheFileMakeFolder(path, error) && cacheFileWrite(path, text, error);
}

bool CacheFile::removeFrom(const QString& folder, const QString& key) {
  const std::optional<QString> name = cacheFileNameFor(key);
  // An unknown key has no file, so there is nothing left to remove.
  if (!name) return true;
  if (cacheFileIsShared(folder)) return forKey(key)->remove();
  return ::unlink(QFile::encodeName(QDir(folder).filePath(*name)).constData()) == 0 ||
         errno == ENOENT;
}

CacheFile::CacheFile(QString fileName) : _fileName(std::move(fileName)) {
  // QSaveFile's temporary files of a write the program did not live to finish.
  const QDir dir(PreferenceStore::directory());
  // Six letters or digits must follow the dot: "messenger_cache.json.aB3xY9" is removed,
  // "messenger_cache.json.bak" stays.
  static const QRegularExpression temporary(QRegularExpression::anchoredPattern(
      QRegularExpression::escape(_fileName) + R"(\.[A-Za-z0-9]{6})"));
  for (const QString& name : dir.entryList({_fileName + ".*"}, QDir::Files | QDir::Hidden)) {
    if (temporary.match(name).hasMatch()) QDir(dir).remove(name);
  }
}

CacheFile::~CacheFile() { finishWrite(); }

QString CacheFile::path() const { return QDir(PreferenceStore::directory()).filePath(_fileName); }

// The join makes the thread's ok and error readable here. Dropping _write afterwards means each
// write is joined and reported once; with none pending the result is true.
bool CacheFile::finishWrite() {
  if (!_write) return true;
  _write->thread.join();
  const bool ok = _write->ok;
  if (!ok) {
    _lastError = _write->error;
    qWarning().noquote() << "Cache: writing" << _fileName << "failed:" << _lastError;
  }
  _write.reset();
  return ok;
}

void CacheFile::write(std::string text) {
  // Waiting here keeps one thread per file and lets writes land in call order. The caller blocks
  // for whatever is left of the previous write.
  finishWrite();
  _lastError.clear();
  const QString target = path();
  if (!cacheFileMakeFolder(target, _lastError)) {
    qWarning().noquote() << "Cache: writing" << _fileName << "failed:" << _lastError;
    return;
  }
  auto write = std::make_unique<Write>();
  Write* state = write.get();
  // The path is worked out beforehand and copied in, so the thread does not touch this object.
  // Moving the unique_ptr later leaves the address in state valid.
  write->thread = std::thread([state, target, text = std::move(text)] {
    state->ok = cacheFileWrite(target, text, state->error);
  });
  _write = std::move(write);
}

std::optional<std::string> CacheFile::read() {
  // Lets the read see the latest write. If that write failed, the older file is read.
  finishWrite();
  _lastError.clear();
  const QByteArray target = QFile::encodeName(path());
  // Only a regular file of bounded size, and nothing here can block on a FIFO or a device.
  const int fd = ::open(target.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is an ordinary empty cache and sets no error. A symbolic link as the last
    // path part fails to open because of O_NOFOLLOW and counts as unreadable.
    if (errno != ENOENT) _lastError = QStringLiteral("unreadable");
    return std::nullopt;
  }
  std::optional<std::string> text;
  struct stat info {};
  // Checks the open descriptor, not the path, so the file checked is the file read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    _lastError = QStringLiteral("not a regular file");
  } else if (info.st_size > kMaxBytes) {
    _lastError = QStringLiteral("larger than %1 bytes").arg(kMaxBytes);
  } else {
    // Sized once from fstat(), so bytes appended meanwhile are not read.
    std::string bytes(std::size_t(info.st_size), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
      const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      filled += std::size_t(got);
    }
    // If the file shrank meanwhile, this cuts off the zero bytes that were not filled.
    bytes.resize(filled);
    text = std::move(bytes);
  }
  ::close(fd);
  if (!_lastError.isEmpty()) {
    qWarning().noquote() << "Cache:" << _fileName << "is" << _lastError << "and is not read";
  }
  return text;
}

bool CacheFile::remove() {
  // Without this wait, the thread's rename could bring the file back after the unlink.
  finishWrite();
  _lastError.clear();
  if (::unlink(QFile::encodeName(path()).constData()) == 0 || errno == ENOENT) return true;
  _lastError = QStringLiteral("cannot remove ") + path();
  return false;
}

}  // namespace tellumo::app
