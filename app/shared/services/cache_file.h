#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

namespace tellumo::app {

// A bulk cache kept in a file of its own beside the preferences (same folder, owner-only,
// written atomically), so that no amount of cached data weighs on the file that holds the
// session and the settings. Each cache once lived in the preferences under a key; the store
// moves an old file's value here when it reads it.
class CacheFile final {
 public:
  // Caches larger than this are not read (the cache then counts as empty).
  static constexpr qint64 kMaxBytes = qint64(256) * 1024 * 1024;

  // The cache once kept under the preference `key`; null for any other key.
  [[nodiscard]] static CacheFile* forKey(const QString& key);
  // The preference keys whose values live in files of their own.
  [[nodiscard]] static QStringList keys();
  // The cache of `key` in the preferences folder `folder` set to `text` (the process-wide
  // folder's in the background, another folder's at once) or removed; false when that failed.
  static bool store(const QString& folder, const QString& key, std::string text);
  static bool removeFrom(const QString& folder, const QString& key);

  CacheFile(const CacheFile&) = delete;
  CacheFile& operator=(const CacheFile&) = delete;
  ~CacheFile();

  // The file in the preferences' folder as it stands now.
  [[nodiscard]] QString path() const;
  // The cached text; none when there is none or it cannot be read. Waits for a write under way.
  [[nodiscard]] std::optional<std::string> read();
  // Replaces the cache on a worker thread; a later write, read or removal waits for it.
  void write(std::string text);
  // Waits until a write has ended; false when it failed.
  bool finishWrite();
  // True when no cache is left.
  bool remove();
  // Why the last write, read or removal failed; empty after one that worked.
  [[nodiscard]] QString lastError() const { return _lastError; }

 private:
  explicit CacheFile(QString fileName);
  struct Write;

  QString _fileName;
  QString _lastError;
  std::unique_ptr<Write> _write;
};

}  // namespace tellumo::app
