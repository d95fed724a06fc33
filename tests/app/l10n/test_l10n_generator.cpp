/*
 * Runs the Python table generator as a separate process on small language files and checks its
 * exit code, messages and written files. init() puts a valid English file and getter list into the
 * shared temporary folder, a case overwrites what it wants to break or extend, run() starts the
 * generator, and output() reads back the result. The script is located through TELLUMO_SOURCE_DIR,
 * so that variable must be set.
 */
#include "support/test_main.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The build runs the table generator on every edit of a language file; a broken file must
// stop the build with a message instead of compiling into a table that lies.
class TestL10nGenerator final : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir _dir;

  void write(const QString& name, const QByteArray& content) {
    QFile file(_dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
  }

  // Runs the generator on the named files of the temporary folder; returns its exit code.
  int run(const QStringList& files, QString* errors = nullptr) {
    QStringList arguments = {
        qEnvironmentVariable("TELLUMO_SOURCE_DIR") + "/app/l10n/generate_table.py", "--getters",
        _dir.filePath("getters.txt"), "--out-dir", _dir.filePath("out")};
    for (const QString& file : files) arguments << _dir.filePath(file);
    QProcess process;
    process.start(qEnvironmentVariable("TELLUMO_PYTHON", "python3"), arguments);
    // A process that cannot start, hangs for 30 seconds or crashes yields -1, which differs from
    // both 0 for success and the 1 expected for rejected input.
    if (!process.waitForFinished(30000)) return -1;
    if (errors) *errors = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }

  QString output(const QString& name) {
    QFile file(_dir.filePath("out/" + name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

 private slots:
  // Each case starts from a valid English file and getter list.
  void init() {
    QVERIFY(_dir.isValid());
    // An old table left in "out" would make the check for no written file fail in
    // rejectsBrokenInput.
    QDir(_dir.filePath("out")).removeRecursively();
    // cancel, delete and save get the indexes 0, 1 and 2 from their order here.
    write("en.json", "{\"cancel\": \"Cancel\", \"delete\": \"Delete\", \"save\": \"Save\"}");
    write("getters.txt", "cancel\ndelete\n");
  }

  void rejectsBrokenInput_data() {
    QTest::addColumn<QByteArray>("german");
    QTest::addColumn<QByteArray>("getters");
    QTest::addColumn<QString>("message");
    const QByteArray fine = "{\"cancel\": \"Abbrechen\"}";
    const QByteArray getters = "cancel\n";
    QTest::newRow("malformed json") << QByteArray("{\"cancel\": ") << getters << "de.json";
    QTest::newRow("not an object") << QByteArray("[\"cancel\"]") << getters << "not a JSON object";
    QTest::newRow("text not a string")
        << QByteArray("{\"cancel\": 1}") << getters << "not a string";
    // Python's JSON parser keeps the last of two equal keys by default, so the generator has to
    // look for repeats itself.
    QTest::newRow("key given twice")
        << QByteArray("{\"cancel\": \"A\", \"cancel\": \"B\"}") << getters << "given twice";
    QTest::newRow("key English lacks")
        << QByteArray("{\"abbrechen\": \"Abbrechen\"}") << getters << "not an English key";
    // Going by English positions, save is 2 and cancel is 0, so the second key steps backwards.
    QTest::newRow("out of English order")
        << QByteArray("{\"save\": \"Speichern\", \"cancel\": \"Abbrechen\"}") << getters
        << "out of the English order";
    QTest::newRow("getter without key") << fine << QByteArray("cancel\nok\n") << "getter key 'ok'";
    QTest::newRow("getter listed twice")
        << fine << QByteArray("cancel\ncancel\n") << "listed twice";
  }
  void rejectsBrokenInput() {
    QFETCH(QByteArray, german);
    QFETCH(QByteArray, getters);
    QFETCH(QString, message);
    write("de.json", german);
    write("getters.txt", getters);
    QString errors;
    QCOMPARE(run({"en.json", "de.json"}, &errors), 1);
    QVERIFY2(errors.contains(message), qPrintable(errors));
    // A rejected run must leave no table behind that the build could go on to compile.
    QVERIFY(!QFile::exists(_dir.filePath("out/translation_table_data.cpp")));
  }

  void englishMustComeFirst() {
    write("de.json", "{\"cancel\": \"Abbrechen\"}");
    QString errors;
    QCOMPARE(run({"de.json", "en.json"}, &errors), 1);
    QVERIFY2(errors.contains("en.json"), qPrintable(errors));
  }

  void writesTableAndGetters() {
    write("de.json", "{\"cancel\": \"Abbrechen\"}");
    QCOMPARE(run({"en.json", "de.json"}), 0);
    const QString getters = output("app_localizations_getters.inc");
    QVERIFY(getters.contains("TELLUMO_L10N_GETTER(cancel, u\"cancel\", 0)"));
    // "delete" is a C++ keyword, so its getter takes a trailing underscore.
    QVERIFY(getters.contains("TELLUMO_L10N_GETTER(delete_, u\"delete\", 1)"));
    // save is an English key without a line in getters.txt: it gets no getter but still counts in
    // kKeyCount.
    QVERIFY(!getters.contains("save"));
    const QString data = output("translation_table_data.cpp");
    QVERIFY(data.contains("const int kKeyCount = 3;"));
    QVERIFY(data.contains("const int kLanguageCount = 2;"));
    QVERIFY(data.contains("u\"Abbrechen\""));
  }

  // Texts become portable ASCII literals; quotes, backslashes and line breaks stay intact.
  void escapesTexts() {
    // C++ and JSON each remove one layer of backslashes; the text itself holds quotes, one
    // backslash, a line break, a tab and two characters outside ASCII.
    write("en.json", QByteArray("{\"cancel\": \"Say \\\"hi\\\" \\\\ now\\nok\\t✓ 🎯\"}"));
    write("getters.txt", "cancel\n");
    QCOMPARE(run({"en.json"}), 0);
    const QString data = output("translation_table_data.cpp");
    // The literal is split after \x09 because a hex escape takes in all hex digits that follow: a
    // tab and then "a" would read as \x09a.
    QVERIFY2(data.contains("u\"Say \\\"hi\\\" \\\\ now\\nok\\x09\" u\"\\u2713 \\U0001f3af\""),
             qPrintable(data));
    for (QChar c : data) QVERIFY(c.unicode() < 0x80);
  }
};

TELLUMO_TEST_GUILESS_MAIN(TestL10nGenerator)
#include "test_l10n_generator.moc"
