/*
 * Exercises PreferenceStore against real files: values written by one store are read by a second
 * one over the same folder, or straight from disk. Each case works in its own temporary directory,
 * and many plant a file, link or pipe at the store's path before the store is constructed, because
 * that is when it loads. The cases cover types, permissions, damaged or unreadable files, failed
 * saves, background saves and the move of an old cache. Setters report failure through their
 * result and lastError(), and background saves through finishBackgroundSave().
 */
#include <sys/stat.h>
#include <sys/types.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include "support/test_main.h"

#include "shared/services/preference_store.h"
#include "tellumo/engine/json.h"

using tellumo::Json;
using tellumo::app::PreferenceStore;

namespace {

// A file that cannot be opened gives empty bytes, the same as an empty file, so callers compare
// with known content or check the folder listing as well.
QByteArray readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// Opening with WriteOnly truncates, so the bytes replace whatever the file held. A short write
// counts as failure.
bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Mode bits as the file system has them, without the file type.
unsigned modeOf(const QString& path) {
  // A failed lookup gives 0, which matches none of the modes expected below, so a missing file
  // fails the comparison. stat follows links, so a link would report its target's mode.
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

}  // namespace

class TestPreferenceStore final : public QObject {
  Q_OBJECT

 private slots:
  // QTest calls init before and cleanup after every test function, and for a function with data
  // around each row, so rows share no files.
  void init();
  void cleanup();

  void typesSurviveRestart();
  void readingAnotherTypeGivesNone_data();
  void readingAnotherTypeGivesNone();
  void fileIsCompleteAfterEveryWrite();
  void ownerOnlyPermissions();
  void leftoverTemporaryFilesRemovedAtStart();
  void corruptFileKeptAside_data();
  void corruptFileKeptAside();
  void fileThatIsNoBoundedRegularFileIsSetAside_data();
  void fileThatIsNoBoundedRegularFileIsSetAside();
  void linkInsideTheFolderIsReadAndWrittenThrough();
  void failedSaveLeavesStoreUnchanged();
  void removeAndClear();
  void backgroundSaveReadAtOnceAndKeptInOrder();
  void failedBackgroundSaveKeepsTheValue();
  void folderFromEnvironment();
  void oldFileCacheMovesOutOnce();

 private:
  // Owns the directory on disk and deletes it with everything inside when reset.
  std::unique_ptr<QTemporaryDir> _dir;
  // Only a path inside _dir. Cases that plant files have to create the folder first.
  QString _folder;
};

// Every case gets an empty folder of its own, not yet created on disk.
void TestPreferenceStore::init() {
  _dir = std::make_unique<QTemporaryDir>();
  QVERIFY(_dir->isValid());
  _folder = _dir->filePath("prefs");
}

void TestPreferenceStore::cleanup() {
  // Done here and not in the case that sets it, so the variable is also gone when that case stops
  // at a failed check.
  qunsetenv("TELLUMO_PREFERENCES_DIR");
  _dir.reset();
}

void TestPreferenceStore::typesSurviveRestart() {
  {
    // The inner block destroys this store before the second one is constructed, so the values
    // below can only come from the file.
    PreferenceStore store(_folder);
    QVERIFY(store.setString("name", QString::fromUtf8("Jürgen & Co = 100% +1")));
    QVERIFY(store.setBool("flag", false));
    // This is -(2^53 + 1), the first whole number in that direction that a double cannot hold.
    // Passing through a double would change its last digit.
    QVERIFY(store.setInt("count", -9007199254740993LL));
    QVERIFY(store.setDouble("whole_real", 10.0));
    QVERIFY(store.setDouble("real", 0.1));
    QVERIFY(store.setStringList("list", {"a", "", QString::fromUtf8("ключ")}));
    QVERIFY(store.setStringList("empty_list", {}));
  }
  PreferenceStore restarted(_folder);
  QCOMPARE(restarted.getString("name"),
           std::optional<QString>(QString::fromUtf8("Jürgen & Co = 100% +1")));
  QCOMPARE(restarted.getBool("flag"), std::optional<bool>(false));
  QCOMPARE(restarted.getInt("count"), std::optional<qint64>(-9007199254740993LL));
  // A whole real stays a real, it does not come back as an integer.
  QCOMPARE(restarted.getInt("whole_real"), std::nullopt);
  QCOMPARE(restarted.getDouble("whole_real"), std::optional<double>(10.0));
  // getDouble also accepts stored integers, so the check above would pass for a plain 10. This one
  // looks at the JSON type itself.
  QVERIFY(restarted.value("whole_real")->is_number_float());
  QCOMPARE(restarted.getDouble("real"), std::optional<double>(0.1));
  QCOMPARE(restarted.getStringList("list"),
           std::optional<QStringList>({"a", "", QString::fromUtf8("ключ")}));
  QCOMPARE(restarted.getStringList("empty_list"), std::optional<QStringList>(QStringList()));
  // Keys come back in the order they were first set, not sorted by name.
  QCOMPARE(restarted.keys(),
           QStringList({"name", "flag", "count", "whole_real", "real", "list", "empty_list"}));

  // The process-wide store reads the same file after a reload.
  PreferenceStore::setDirectoryForTesting(_folder);
  QCOMPARE(PreferenceStore::instance().getBool("flag"), std::optional<bool>(false));
  // An empty path takes the override away, so later cases do not see this folder.
  PreferenceStore::setDirectoryForTesting({});
}

void TestPreferenceStore::readingAnotherTypeGivesNone_data() {
  QTest::addColumn<QString>("stored");
  QTest::addColumn<bool>("asString");
  QTest::addColumn<bool>("asBool");
  QTest::addColumn<bool>("asInt");
  QTest::addColumn<bool>("asDouble");
  QTest::addColumn<bool>("asList");
  QTest::newRow("text") << R"("1")" << true << false << false << false << false;
  QTest::newRow("flag") << "true" << false << true << false << false << false;
  // The widening goes one way only: 3 also reads as 3.0, but 3.5 in the next row is not cut to an
  // integer.
  QTest::newRow("integer also reads as real") << "3" << false << false << true << true << false;
  QTest::newRow("real") << "3.5" << false << false << false << true << false;
  QTest::newRow("list of texts") << R"(["a"])" << false << false << false << false << true;
  // One element of another type spoils the whole list; the texts in it are not returned on their
  // own.
  QTest::newRow("list with a number") << R"(["a", 1])" << false << false << false << false << false;
  QTest::newRow("null") << "null" << false << false << false << false << false;
}

void TestPreferenceStore::readingAnotherTypeGivesNone() {
  QFETCH(QString, stored);
  QFETCH(bool, asString);
  QFETCH(bool, asBool);
  QFETCH(bool, asInt);
  QFETCH(bool, asDouble);
  QFETCH(bool, asList);
  QVERIFY(QDir().mkpath(_folder));
  const Json file = {{"key", Json::parse(stored.toStdString())}};
  QVERIFY(writeFile(_folder + "/preferences.json", QByteArray::fromStdString(file.dump())));
  PreferenceStore store(_folder);
  // The key must be known even when no getter accepts it, as with null. This shows that none below
  // comes from the type and not from a missing key.
  QVERIFY(store.containsKey("key"));
  QCOMPARE(store.getString("key").has_value(), asString);
  QCOMPARE(store.getBool("key").has_value(), asBool);
  QCOMPARE(store.getInt("key").has_value(), asInt);
  QCOMPARE(store.getDouble("key").has_value(), asDouble);
  QCOMPARE(store.getStringList("key").has_value(), asList);
}

void TestPreferenceStore::fileIsCompleteAfterEveryWrite() {
  PreferenceStore store(_folder);
  for (int i = 0; i < 20; ++i) {
    QVERIFY(store.setInt(QStringLiteral("k%1").arg(i), i));
    // With exceptions switched off, text that is no valid JSON gives a discarded value, which the
    // next check can report.
    const Json onDisk = Json::parse(readFile(store.filePath()).toStdString(), nullptr, false);
    QVERIFY2(!onDisk.is_discarded(), "the file must be whole right after the write");
    // In pass i the file holds k0 to ki: after the third write i is 2 and the size is 3.
    QCOMPARE(onDisk.size(), size_t(i + 1));
    QCOMPARE(onDisk[QStringLiteral("k%1").arg(i).toStdString()].get<int>(), i);
  }
  // Nothing but the file itself is left in the folder.
  QCOMPARE(QDir(_folder).entryList(QDir::Files | QDir::Hidden), QStringList({"preferences.json"}));
}

void TestPreferenceStore::ownerOnlyPermissions() {
  PreferenceStore store(_folder);
  // Constructing a store creates nothing on disk; the folder appears with the first save.
  QVERIFY(!QFileInfo::exists(_folder));
  QVERIFY(store.setString("token_free", "value"));
  QCOMPARE(modeOf(_folder), 0700u);
  QCOMPARE(modeOf(store.filePath()), 0600u);

  // A file left readable by others is tightened by the next save.
  QVERIFY(QFile::setPermissions(
      store.filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
  QVERIFY(store.setString("again", "value"));
  QCOMPARE(modeOf(store.filePath()), 0600u);
}

void TestPreferenceStore::leftoverTemporaryFilesRemovedAtStart() {
  QVERIFY(QDir().mkpath(_folder));
  QVERIFY(writeFile(_folder + "/preferences.json", R"({"kept": true})"));
  // Two names as an interrupted save could leave them, the file's name plus six random characters:
  // one with half its content, one empty.
  QVERIFY(writeFile(_folder + "/preferences.json.aB3xYz", R"({"half": )"));
  QVERIFY(writeFile(_folder + "/preferences.json.Q1w2E3", ""));
  // Files of other names are not ours to remove.
  QVERIFY(writeFile(_folder + "/preferences.json.bak", "mine"));
  // The same kind of ending on another file's name, so the ending alone must not be enough for
  // removal.
  QVERIFY(writeFile(_folder + "/notes.txt.aB3xYz", "mine"));

  PreferenceStore store(_folder);
  QCOMPARE(store.getBool("kept"), std::optional<bool>(true));
  QCOMPARE(QDir(_folder).entryList(QDir::Files, QDir::Name),
           QStringList({"notes.txt.aB3xYz", "preferences.json", "preferences.json.bak"}));
}

void TestPreferenceStore::corruptFileKeptAside_data() {
  QTest::addColumn<QByteArray>("content");
  QTest::newRow("truncated") << QByteArray(R"({"selected_theme": "Da)");
  QTest::newRow("not an object") << QByteArray(R"(["a", "b"])");
  // The content starts with a zero byte, so the length has to be given. 12 covers the 11
  // characters and the zero that ends the literal.
  QTest::newRow("binary") << QByteArray("\x00\xff\xfe garbage", 12);
  // An existing file of zero bytes counts as corrupt. Only a missing file is a normal first start.
  QTest::newRow("empty") << QByteArray();
}

void TestPreferenceStore::corruptFileKeptAside() {
  QFETCH(QByteArray, content);
  QVERIFY(QDir().mkpath(_folder));
  QVERIFY(writeFile(_folder + "/preferences.json", content));

  PreferenceStore store(_folder);
  QVERIFY(store.keys().isEmpty());
  QVERIFY(!store.lastError().isEmpty());
  // The copy's name has a varying part, so it is found by pattern. Its content must match byte for
  // byte, so that nothing of the damaged file is lost.
  const QStringList aside = QDir(_folder).entryList({"preferences.corrupt-*.json"}, QDir::Files);
  QCOMPARE(aside.size(), 1);
  QCOMPARE(readFile(_folder + "/" + aside.first()), content);

  // The store works on; a second corrupt start keeps only the newer copy, so copies never
  // pile up.
  QVERIFY(store.setString("selected_theme", "Dark"));
  // Changed behind the running store, which still holds "Dark" in memory until reload() reads the
  // file again.
  QVERIFY(writeFile(store.filePath(), "{"));
  store.reload();
  QVERIFY(store.keys().isEmpty());
  const QStringList newer = QDir(_folder).entryList({"preferences.corrupt-*.json"}, QDir::Files);
  QCOMPARE(newer.size(), 1);
  QCOMPARE(readFile(_folder + "/" + newer.first()), QByteArray("{"));

  // The copy holds the account's data as the store did: clearing the store removes it too.
  QVERIFY(store.clear());
  QVERIFY(QDir(_folder).entryList({"preferences.corrupt-*.json"}, QDir::Files).isEmpty());
}

void TestPreferenceStore::fileThatIsNoBoundedRegularFileIsSetAside_data() {
  QTest::addColumn<QString>("kind");
  // Part of the text expected in lastError(). It shows that the intended check refused the file
  // and not another one further on.
  QTest::addColumn<QString>("reason");
  QTest::newRow("FIFO") << "fifo"
                        << "not a regular file";
  QTest::newRow("link to /dev/zero") << "zero"
                                     << "a link out of its folder";
  QTest::newRow("link to a file out of the folder") << "outside"
                                                    << "a link out of its folder";
  // The link itself stays within the folder, so the refusal has to come from what it points to.
  QTest::newRow("link inside the folder to a FIFO") << "inner-fifo"
                                                    << "not a regular file";
  // The target would lie inside the folder but does not exist, and a link that cannot be resolved
  // is reported like one that leads out.
  QTest::newRow("dangling link") << "dangling"
                                 << "a link out of its folder";
  QTest::newRow("one byte over the size limit") << "oversized"
                                                << "larger than 16777216 bytes";
  // The second bound is 272 MiB, against 16 MiB in the row above. A file between the two may still
  // be read for its old cache, see oldFileCacheMovesOutOnce.
  QTest::newRow("beyond what a file of an earlier version held") << "far-oversized"
                                                                 << "larger than 285212672 bytes";
  QTest::newRow("nested too deep") << "deep"
                                   << "nested deeper than 256 levels";
}

// Each of these would block the start or exhaust it if it were read as a file.
void TestPreferenceStore::fileThatIsNoBoundedRegularFileIsSetAside() {
  QFETCH(QString, kind);
  QFETCH(QString, reason);
  QVERIFY(QDir().mkpath(_folder));
  const QString path = _folder + "/preferences.json";
  const QByteArray encoded = QFile::encodeName(path);
  const QString outside = _dir->filePath("elsewhere.json");
  QVERIFY(writeFile(outside, R"({"selected_theme": "Dark"})"));
  if (kind == "fifo") {
    // Opening a FIFO for reading normally waits until someone opens it for writing, which nobody
    // does here.
    QCOMPARE(::mkfifo(encoded.constData(), 0600), 0);
  } else if (kind == "zero") {
    // /dev/zero never reaches its end, so reading it whole would not finish.
    QVERIFY(QFile::link("/dev/zero", path));
  } else if (kind == "outside") {
    QVERIFY(QFile::link(outside, path));
  } else if (kind == "inner-fifo") {
    QCOMPARE(::mkfifo(QFile::encodeName(_folder + "/pipe").constData(), 0600), 0);
    QVERIFY(QFile::link(_folder + "/pipe", path));
  } else if (kind == "dangling") {
    QVERIFY(QFile::link(_folder + "/missing.json", path));
  } else if (kind == "oversized") {
    // Sparse: read as a file of an earlier version might be, and no object.
    QVERIFY(writeFile(path, "{"));
    // Growing the file fills it with zero bytes, so after the "{" there is no valid JSON to
    // accept.
    QVERIFY(QFile::resize(path, PreferenceStore::kMaxFileBytes + 1));
  } else if (kind == "far-oversized") {
    // Sparse: the size is what counts, no byte of it is read.
    QVERIFY(writeFile(path, "{"));
    QVERIFY(QFile::resize(path, PreferenceStore::kMaxLegacyFileBytes + 1));
  } else {
    // 300 nested arrays inside one object make 301 levels, over the limit of 256, in a file of
    // about 600 bytes that no size check would stop.
    QVERIFY(writeFile(path, "{\"a\":" + QByteArray(300, '[') + QByteArray(300, ']') + "}"));
  }

  PreferenceStore store(_folder);
  QVERIFY(store.keys().isEmpty());
  QVERIFY2(store.lastError().contains(reason), qPrintable(store.lastError()));
  struct stat info {};
  // lstat does not follow links, so -1 means that the link itself has gone from the path and not
  // just its target.
  QCOMPARE(::lstat(encoded.constData(), &info), -1);
  // QDir leaves out FIFOs and broken links unless System is given, and the copy set aside can be
  // either.
  const QStringList aside = QDir(_folder).entryList({"preferences.corrupt-*.json"},
                                                    QDir::AllEntries | QDir::System | QDir::Hidden);
  QCOMPARE(aside.size(), 1);
  // Setting a link aside must move the link and leave the file it points to alone.
  QCOMPARE(readFile(outside), QByteArray(R"({"selected_theme": "Dark"})"));

  // The store works on with a regular file of its own.
  QVERIFY(store.setString("selected_theme", "Light"));
  // QFileInfo::isFile() follows links, so the second condition is needed to rule out a link to a
  // regular file.
  QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
  PreferenceStore again(_folder);
  QCOMPARE(again.getString("selected_theme"), std::optional<QString>("Light"));
}

void TestPreferenceStore::linkInsideTheFolderIsReadAndWrittenThrough() {
  QVERIFY(QDir().mkpath(_folder));
  const QString real = _folder + "/kept.json";
  QVERIFY(writeFile(real, R"({"selected_theme": "Dark"})"));
  QVERIFY(QFile::link(real, _folder + "/preferences.json"));
  PreferenceStore store(_folder);
  // An empty error shows that the link was accepted. What matters is where it leads: kept.json
  // lies in the same folder, unlike the targets refused above.
  QCOMPARE(store.lastError(), QString());
  QCOMPARE(store.getString("selected_theme"), std::optional<QString>("Dark"));
  QVERIFY(store.setBool("biometric", true));
  PreferenceStore again(_folder);
  QCOMPARE(again.getBool("biometric"), std::optional<bool>(true));
}

void TestPreferenceStore::failedSaveLeavesStoreUnchanged() {
  PreferenceStore store(_folder);
  QVERIFY(store.setString("a", "1"));
  // A plain file where the folder should be: every save must fail, also as root.
  QVERIFY(QDir(_folder).removeRecursively());
  QVERIFY(writeFile(_folder, "in the way"));

  QVERIFY(!store.setString("a", "2"));
  QVERIFY(!store.lastError().isEmpty());
  QVERIFY(!store.setBool("b", true));
  QVERIFY(!store.remove("a"));
  QVERIFY(!store.clear());
  // A change counts only once it is on disk: after the failed saves memory still holds "1", and
  // "b" was never added.
  QCOMPARE(store.getString("a"), std::optional<QString>("1"));
  QVERIFY(!store.containsKey("b"));
  QVERIFY(!store.setDouble("nan", std::nan("")));
}

void TestPreferenceStore::removeAndClear() {
  PreferenceStore store(_folder);
  QVERIFY(store.setString("a", "1"));
  QVERIFY(store.setString("b", "2"));
  QVERIFY(store.remove("a"));
  // Removing a key that does not exist is a success, since the wanted state is already there.
  QVERIFY(store.remove("never_there"));
  QCOMPARE(store.keys(), QStringList({"b"}));
  QVERIFY(store.clear());
  // A fresh store reads the file again, so this shows that clear() reached the disk and not only
  // memory.
  QCOMPARE(PreferenceStore(_folder).keys(), QStringList());
}

void TestPreferenceStore::backgroundSaveReadAtOnceAndKeptInOrder() {
  // 4 MiB make a save long enough for the next calls to arrive while it may still be running, and
  // stay under the 16 MiB bound.
  const std::string large(4 * 1024 * 1024, 'x');
  {
    PreferenceStore store(_folder);
    QVERIFY(store.setString("a", "1"));
    store.setStringInBackground("big", "first \xc3\xa5" + large);
    // The new value is readable before its save has finished. The two bytes \xc3\xa5 are one
    // character in UTF-8, so the 8 bytes of the prefix are 7 characters.
    QCOMPARE(store.getString("big")->left(7), QString::fromUtf8("first \xc3\xa5"));
    // A later write waits for the one running, so the older text never ends up on disk.
    store.setStringInBackground("big", "second");
    QVERIFY(store.setString("a", "2"));
    QVERIFY(store.finishBackgroundSave());
    QVERIFY(store.lastError().isEmpty());
    // Read from the file and not through the store, since the store would answer from memory
    // whatever the order of the saves was.
    const Json onDisk = Json::parse(readFile(store.filePath()).toStdString(), nullptr, false);
    QCOMPARE(onDisk["big"], Json("second"));
    QCOMPARE(onDisk["a"], Json("2"));
    // Going away waits for the last save.
    store.setStringInBackground("big", "third" + large);
  }
  PreferenceStore reopened(_folder);
  // "third" has 5 characters and the filling 4194304, so 4194309 in all. A save cut off by the
  // destructor would leave "second" or a damaged file.
  QCOMPARE(reopened.getString("big")->size(), qsizetype(5 + large.size()));
  QCOMPARE(QDir(_folder).entryList(QDir::Files | QDir::Hidden), QStringList({"preferences.json"}));
}

void TestPreferenceStore::failedBackgroundSaveKeepsTheValue() {
  PreferenceStore store(_folder);
  QVERIFY(store.setString("a", "1"));
  // A folder where the file should be: the worker's save fails.
  QVERIFY(QFile::remove(store.filePath()));
  // A directory of that name cannot be replaced by a file, so the save fails while the folder
  // itself stays usable.
  QVERIFY(QDir(_folder).mkdir(PreferenceStore::kFileName));
  store.setStringInBackground("a", "2");
  QVERIFY(!store.finishBackgroundSave());
  QVERIFY(!store.lastError().isEmpty());
  // Unlike a failed setString, a failed background save does not roll back: callers were already
  // given the new value, so memory keeps "2".
  QCOMPARE(store.getString("a"), std::optional<QString>("2"));
  // Nothing is left to wait for.
  QVERIFY(store.finishBackgroundSave());
}

void TestPreferenceStore::folderFromEnvironment() {
  qputenv("TELLUMO_PREFERENCES_DIR", _folder.toUtf8());
  QCOMPARE(PreferenceStore::directory(), _folder);
  // Without an argument the store takes its folder from directory(), so the variable has to be set
  // before this line.
  PreferenceStore store;
  QVERIFY(store.setBool("x", true));
  QCOMPARE(store.filePath(), _folder + "/preferences.json");
  QVERIFY(QFileInfo::exists(_folder + "/preferences.json"));
  // The test override wins over the environment.
  const QString other = _dir->filePath("other");
  PreferenceStore::setDirectoryForTesting(other);
  QCOMPARE(PreferenceStore::directory(), other);
  PreferenceStore::setDirectoryForTesting({});
  // With the override taken away the variable counts again, so the override did not replace it for
  // good.
  QCOMPARE(PreferenceStore::directory(), _folder);
}

// An earlier version kept the messenger's copy of all messages in the file: with 100,000 of them
// it is beyond the size bound. The session and the settings stay, and the cache moves to a file
// of its own, once.
void TestPreferenceStore::oldFileCacheMovesOutOnce() {
  QVERIFY(QDir().mkpath(_folder));
  Json messages = Json::array();
  // Odd messages go from the seller to a buyer and even ones the other way, spread over 500 buyer
  // names.
  for (int i = 0; i < 100000; ++i) {
    const std::string buyer = "buyer." + std::to_string(i % 500);
    messages.push_back(Json{{"id", i},
                            {"sender", i % 2 ? "demo.seller" : buyer},
                            {"receiver", i % 2 ? buyer : "demo.seller"},
                            {"message",
                             "Could you send 12 crates of the Honeycrisp apples by "
                             "Friday? (" +
                                 std::to_string(i) + ")"},
                            {"sentAt", "2026-01-01T10:00:00.000Z"},
                            {"isRead", i % 3 != 0},
                            {"message_type", "text"}});
  }
  const std::string cache = messages.dump();
  // The messages go in as one string that itself contains JSON, so every quote in them is escaped
  // once more and the file grows beyond the text of the cache.
  const Json old = Json{{"is_logged_in", true},
                        {"user_name", "demo.seller"},
                        {"user_type", "Business"},
                        {"selected_theme", "Dark"},
                        {"selected_language", "de"},
                        {"cached_messages", cache},
                        {"pinned_chats", Json::array({"personal_buyer.7"})}};
  const QString path = _folder + "/preferences.json";
  QVERIFY(writeFile(path, QByteArray::fromStdString(old.dump(2))));
  // Makes sure the case tests what it is meant to. If the messages were made shorter, the file
  // could fall under the bound and load the ordinary way.
  QVERIFY(QFileInfo(path).size() > PreferenceStore::kMaxFileBytes);

  const QString cachePath = _folder + "/messenger_cache.json";
  {
    PreferenceStore store(_folder);
    QCOMPARE(store.lastError(), QString());
    QCOMPARE(store.getBool("is_logged_in"), std::optional<bool>(true));
    QCOMPARE(store.getString("user_name"), std::optional<QString>("demo.seller"));
    QCOMPARE(store.getString("selected_theme"), std::optional<QString>("Dark"));
    QCOMPARE(store.getString("selected_language"), std::optional<QString>("de"));
    QCOMPARE(store.getStringList("pinned_chats"),
             std::optional<QStringList>(QStringList{"personal_buyer.7"}));
    // The moved cache is no longer a preference, while the small settings around it keep their
    // values and types.
    QVERIFY(!store.containsKey("cached_messages"));
  }
  // Written again without it, and the messages are beside it, for the owner only.
  QVERIFY(QFileInfo(path).size() < 4096);
  // The cache file holds the string's content, not the escaped form it had inside the preferences.
  QVERIFY(readFile(cachePath) == QByteArray::fromStdString(cache));
  QCOMPARE(modeOf(cachePath), 0600u);
  // An oversized file that can be migrated must not also be set aside as corrupt.
  QCOMPARE(QDir(_folder).entryList({"preferences.corrupt-*"}), QStringList());

  // A second start has nothing to move: the cache file is left as the messenger wrote it.
  QVERIFY(writeFile(cachePath, "[]"));
  PreferenceStore again(_folder);
  QCOMPARE(again.getString("selected_theme"), std::optional<QString>("Dark"));
  QCOMPARE(readFile(cachePath), QByteArray("[]"));
  // Clearing every preference takes the cache with it.
  QVERIFY(again.clear());
  // The messages belong to the account's data, so they must not outlive a clear() just because
  // they now have a file of their own.
  QVERIFY(!QFileInfo::exists(cachePath));
}

TELLUMO_TEST_GUILESS_MAIN(TestPreferenceStore)
#include "test_preference_store.moc"
