#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

#include "tellumo/engine/json.h"

namespace tellumo::app {

// The typed key-value store of preferences: texts, flags, integers, reals and
// lists of texts keep the type they were written with. Everything lives in one
// JSON file, "preferences.json", in the user's application data folder (or the
// folder named by TELLUMO_PREFERENCES_DIR). Every write is saved before it
// returns, atomically through QSaveFile, so a crash never leaves half a file; a
// failed save leaves the store as it was and returns false.
//
// A getter asked for another type than the stored one gives none; only a real
// may be read from an integer.
class PreferenceStore final {
 public:
  static constexpr const char* kFileName = "preferences.json";
  // A larger file is set aside, like a corrupt one, unless it is one of an earlier version whose
  // bulk caches (see CacheFile) made it larger: those move out, and the rest is kept. Beyond
  // kMaxLegacyFileBytes a file is set aside unread.
  static constexpr qint64 kMaxFileBytes = qint64(16) * 1024 * 1024;
  static constexpr qint64 kMaxLegacyFileBytes = qint64(272) * 1024 * 1024;

  // The process-wide store, opened on first use.
  static PreferenceStore& instance();

  // The folder a store without a fixed folder uses: the test override, else
  // TELLUMO_PREFERENCES_DIR, else the application data folder.
  [[nodiscard]] static QString directory();
  // Points the process-wide store at `folder` (empty: back to the default) and
  // reloads it from there.
  static void setDirectoryForTesting(const QString& folder);

  // A store over `folder`; without one it follows `directory()` at every reload.
  explicit PreferenceStore(std::optional<QString> folder = std::nullopt);
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;
  ~PreferenceStore();

  [[nodiscard]] std::optional<QString> getString(const QString& key) const;
  [[nodiscard]] std::optional<bool> getBool(const QString& key) const;
  [[nodiscard]] std::optional<qint64> getInt(const QString& key) const;
  [[nodiscard]] std::optional<double> getDouble(const QString& key) const;
  [[nodiscard]] std::optional<QStringList> getStringList(const QString& key) const;
  // The stored value whatever its type; none when absent.
  [[nodiscard]] std::optional<Json> value(const QString& key) const;

  bool setString(const QString& key, const QString& value);
  bool setBool(const QString& key, bool value);
  bool setInt(const QString& key, qint64 value);
  // A value that is not finite cannot be stored and gives false.
  bool setDouble(const QString& key, double value);
  bool setStringList(const QString& key, const QStringList& value);
  // Sets a text given as valid UTF-8 and saves the file on a worker thread, for values so large
  // that a save would stall the caller: the value is read back at once, the file follows. Saves
  // stay in order, as every later write or reload first waits for this one. A failed background
  // save keeps the value in memory; its reason becomes lastError() once waited for.
  void setStringInBackground(const QString& key, std::string utf8);
  // Waits until a background save has ended; false when it failed.
  bool finishBackgroundSave();
  // True when the key is gone afterwards (an absent key included).
  bool remove(const QString& key);
  // Removes every key, and the caches kept beside the file.
  bool clear();

  [[nodiscard]] bool containsKey(const QString& key) const;
  // In the order the keys were first written.
  [[nodiscard]] QStringList keys() const;

  // Reads the file again. Leftovers of an interrupted save are removed first;
  // a file that cannot be read or parsed, is no regular file (a FIFO, a device, a
  // link out of the folder) or is too large (see kMaxFileBytes) is renamed aside and
  // the store starts empty. Never blocks.
  void reload();

  [[nodiscard]] QString filePath() const;
  // Why the last failed write or load failed; empty after one that worked.
  [[nodiscard]] QString lastError() const { return _lastError; }

 private:
  bool put(const QString& key, Json value);
  // Hands the values of keys now kept in files of their own to those files; true when the file
  // read held any.
  static bool moveOutCaches(const QString& folder, Json& values);
  bool save(const Json& values);
  struct BackgroundSave;
  void removeLeftovers(const QString& folder) const;
  void keepAside(const QString& reason);
  QString folder() const;

  std::optional<QString> _fixedFolder;
  QString _folder;
  Json _values = Json::object();
  QString _lastError;
  std::unique_ptr<BackgroundSave> _background;
};

}  // namespace tellumo::app
