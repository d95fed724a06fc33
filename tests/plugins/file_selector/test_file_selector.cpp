/*
 * Calls the file selector channel as the application does and checks both the dialog that opens
 * and the reply that comes back. One engine with the plug-in registered serves the whole run from
 * _host, and PlatformChannels points at its messenger, so a FileSelector made on the spot reaches
 * that plug-in. A case either plants an answer through FileSelectorTestHooks, which keeps the
 * dialog away, or starts a call, polls shownDialog() until the window is up, acts on it and only
 * then waits for the reply. Between cases cleanup() drops a leftover answer and rejects open
 * dialogs. The name filter cases skip the channel and call the parser directly.
 */
#include "support/test_main.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "file_selector/file_dialog_request.h"
#include "file_selector/file_selector_plugin.h"
#include "file_selector/file_selector_test_hooks.h"
#include "shared/platform/channel_client.h"
#include "shared/platform/file_selector_client.h"
#include "support/task_wait.h"
#include "tellumo/engine/engine.h"
#include "tellumo/engine/method_channel.h"
#include "tellumo/engine/view.h"
#include "tellumo/plugins/channel_names.h"

using tellumo::Json;
using tellumo::app::ChannelClient;
using tellumo::app::FileSelector;
using tellumo::app::FileTypeGroup;
using tellumo::app::OpenFileOptions;
using tellumo::app::PlatformChannels;
using tellumo::app::SaveFileOptions;
using tellumo::engine::Engine;
using tellumo::plugins::FileSelectorTestHooks;
namespace support = tellumo::test;
namespace fs = tellumo::plugins::file_selector;

namespace {

// An engine whose view sits in a window of its own, as the runner embeds it.
struct Host {
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  std::unique_ptr<Engine> engine = Engine::createWithoutApplication();

  Host() {
    // A Qt parent deletes its children, so destroying the window also destroys the view while the
    // engine object lives on. dialogGoesWithItsWindowAndEngine() uses exactly that state.
    engine->view()->setParent(window.get());
    tellumo::plugins::FileSelectorPluginRegisterWithRegistrar(
        engine->GetRegistrarForPlugin(tellumo::plugins::kFileSelectorPlugin));
  }
  // The engine goes first, while the window that holds its view still exists. A test may have
  // reset the window already; resetting an empty pointer does nothing.
  ~Host() {
    engine.reset();
    window.reset();
  }
};

// Finds a dialog by asking Qt for its top-level widgets, which include dialogs that have a parent,
// since those are windows too. Hidden dialogs are skipped, so one that was rejected but not yet
// deleted no longer counts. The result is null when none is visible, which lets callers poll it.
QFileDialog* shownDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QFileDialog*>(widget);
    if (dialog && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

// The reply of any of the four methods as "none" or a list of paths.
QCoro::Task<std::optional<QStringList>> callByName(QString method) {
  // The selector is a local of the coroutine, so it stays alive across each co_await below.
  FileSelector selector;
  // openFiles answers a plain list, so a cancelled call gives an engaged optional holding an empty
  // list. The other three answer an optional path, and for them cancelling gives nullopt.
  if (method == "openFiles") co_return co_await selector.openFiles();
  std::optional<QString> path;
  if (method == "openFile") path = co_await selector.openFile();
  if (method == "getSavePath") path = co_await selector.getSavePath();
  if (method == "getDirectoryPath") path = co_await selector.getDirectoryPath();
  if (!path) co_return std::nullopt;
  co_return QStringList{*path};
}

// Opening for writing is enough to create the empty file. QVERIFY returns from this helper only:
// the failure is recorded, but the calling test goes on.
void touch(const QString& path) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
}

}  // namespace

// Each slot ending in _data fills the table for the slot it is named after, which Qt Test then
// runs once per row. cleanup() runs after each row as well, so rows cannot hand a planted answer
// or an open dialog to one another.
class TestFileSelector final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanup();
  void cleanupTestCase();

  void nextAnswerReplacesTheDialog_data();
  void nextAnswerReplacesTheDialog();
  void nextAnswerServesOneCall();
  void dialogIsConfiguredFromTheCall_data();
  void dialogIsConfiguredFromTheCall();
  void acceptedDialogAnswersTheChoice_data();
  void acceptedDialogAnswersTheChoice();
  void typeGroupsBecomeNameFilters_data();
  void typeGroupsBecomeNameFilters();
  void malformedCallsAreErrors_data();
  void malformedCallsAreErrors();
  void dialogGoesWithItsWindowAndEngine();

 private:
  // Shared by the cases. A test that points PlatformChannels at another engine must point it back
  // here before it returns.
  std::unique_ptr<Host> _host;
};

void TestFileSelector::initTestCase() {
  // The toolkit's own dialog, whatever desktop theme the machine has, so it can be found and
  // driven.
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
  _host = std::make_unique<Host>();
  // Clients find the plug-in through this messenger, which belongs to the engine in _host, so the
  // host has to exist first.
  PlatformChannels::setMessenger(_host->engine->messenger());
}

// No answer is left for the next test, and no dialog a failed test left open stays on screen.
void TestFileSelector::cleanup() {
  // The loop after this ends because reject() hides a dialog and shownDialog() passes over hidden
  // ones.
  FileSelectorTestHooks::reset();
  while (QFileDialog* dialog = shownDialog()) dialog->reject();
}

void TestFileSelector::cleanupTestCase() { _host.reset(); }

void TestFileSelector::nextAnswerReplacesTheDialog_data() {
  QTest::addColumn<QString>("method");
  QTest::addColumn<bool>("cancelled");
  QTest::addColumn<QStringList>("picked");
  // Keeps two kinds of empty apart: nullopt is an answer of none, an engaged optional with an
  // empty list is openFiles answering no paths.
  QTest::addColumn<std::optional<QStringList>>("expected");

  const QStringList two{"/data/a.pdf", "/data/b.pdf"};
  // Two paths are planted and one is wanted: /data/a.pdf is answered and /data/b.pdf is dropped.
  QTest::newRow("openFile takes the first")
      << "openFile" << false << two << std::optional<QStringList>(QStringList{"/data/a.pdf"});
  QTest::newRow("openFile cancelled")
      << "openFile" << true << QStringList() << std::optional<QStringList>();
  // An empty list that is not marked as cancelled must still read as none for a single-file call.
  QTest::newRow("openFile with an empty choice")
      << "openFile" << false << QStringList() << std::optional<QStringList>();
  QTest::newRow("openFiles takes all")
      << "openFiles" << false << two << std::optional<QStringList>(two);
  QTest::newRow("openFiles cancelled is empty")
      << "openFiles" << true << QStringList() << std::optional<QStringList>(QStringList());
  QTest::newRow("getSavePath") << "getSavePath" << false << QStringList{"/data/out.pdf"}
                               << std::optional<QStringList>(QStringList{"/data/out.pdf"});
  QTest::newRow("getSavePath cancelled")
      << "getSavePath" << true << QStringList() << std::optional<QStringList>();
  QTest::newRow("getDirectoryPath") << "getDirectoryPath" << false << QStringList{"/data"}
                                    << std::optional<QStringList>(QStringList{"/data"});
  QTest::newRow("getDirectoryPath cancelled")
      << "getDirectoryPath" << true << QStringList() << std::optional<QStringList>();
}

void TestFileSelector::nextAnswerReplacesTheDialog() {
  QFETCH(QString, method);
  QFETCH(bool, cancelled);
  QFETCH(QStringList, picked);
  QFETCH(std::optional<QStringList>, expected);
  // Cancelling has a hook of its own because an empty list passed to setNextAnswer() is a
  // different case, covered by its own row.
  if (cancelled) {
    FileSelectorTestHooks::setNextAnswerCancelled();
  } else {
    FileSelectorTestHooks::setNextAnswer(picked);
  }
  const auto reply = support::waitForTask(callByName(method));
  // waitForTask() adds an outer optional that is empty when the task gave no result. It is checked
  // first so that a missing reply cannot pass for an answer of none.
  QVERIFY(reply.has_value());
  QCOMPARE(*reply, expected);
  // With a planted answer no dialog may be on screen once the call has been answered.
  QCOMPARE(shownDialog(), nullptr);
}

void TestFileSelector::nextAnswerServesOneCall() {
  FileSelectorTestHooks::setNextAnswer({"/data/first.pdf"});
  QCOMPARE(support::waitForTask(FileSelector().openFile()), std::optional<QString>("/data/first.pdf"));

  // The answer is used up: the second call shows a real dialog, and rejecting it answers none.
  auto second = FileSelector().openFile();
  // The dialog comes up through the event loop, so the test polls, which keeps the loop running,
  // instead of looking once.
  QTRY_VERIFY(shownDialog() != nullptr);
  // The reply depends on the dialog being closed, so this must come before waitForTask(); the
  // other way round the wait would be for a dialog nobody closes.
  shownDialog()->reject();
  const auto reply = support::waitForTask(std::move(second));
  QVERIFY(reply.has_value());
  QCOMPARE(*reply, std::optional<QString>());
}

// An empty acceptLabel or selectedName means the argument is not sent and its check is skipped.
void TestFileSelector::dialogIsConfiguredFromTheCall_data() {
  QTest::addColumn<QString>("method");
  QTest::addColumn<int>("fileMode");
  QTest::addColumn<int>("acceptMode");
  QTest::addColumn<QStringList>("nameFilters");
  QTest::addColumn<QString>("acceptLabel");
  QTest::addColumn<QString>("selectedName");
  // The raw JSON text of a rejected dialog's reply: null for the calls that answer one path, []
  // for openFiles.
  QTest::addColumn<QString>("rejectedReply");

  // The call spells the extensions as pdf, .jpg and *.png, and all three must come out in the
  // *.ext form.
  const QStringList pdfAndImages{"PDF documents (*.pdf)", "Images (*.jpg *.png)"};
  QTest::newRow("openFile") << "openFile" << int(QFileDialog::ExistingFile)
                            << int(QFileDialog::AcceptOpen) << pdfAndImages << "Attach"
                            << ""
                            << "null";
  QTest::newRow("openFiles") << "openFiles" << int(QFileDialog::ExistingFiles)
                             << int(QFileDialog::AcceptOpen) << pdfAndImages << "Attach"
                             << ""
                             << "[]";
  QTest::newRow("getSavePath") << "getSavePath" << int(QFileDialog::AnyFile)
                               << int(QFileDialog::AcceptSave) << pdfAndImages << ""
                               << "invoice.pdf"
                               << "null";
  // The type groups are sent in this row too; the empty list says that a directory dialog must not
  // take them over.
  QTest::newRow("getDirectoryPath") << "getDirectoryPath" << int(QFileDialog::Directory)
                                    << int(QFileDialog::AcceptOpen) << QStringList() << ""
                                    << ""
                                    << "null";
}

// Uses the raw channel instead of FileSelector, so the reply can be compared as JSON before a
// client turns it into paths.
void TestFileSelector::dialogIsConfiguredFromTheCall() {
  QFETCH(QString, method);
  QFETCH(int, fileMode);
  QFETCH(int, acceptMode);
  QFETCH(QStringList, nameFilters);
  QFETCH(QString, acceptLabel);
  QFETCH(QString, selectedName);
  QFETCH(QString, rejectedReply);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());

  Json arguments = {{"initialDirectory", folder.path().toStdString()},
                    {"acceptedTypeGroups",
                     {{{"label", "PDF documents"}, {"extensions", {"pdf"}}},
                      {{"label", "Images"}, {"extensions", {".jpg", "*.png"}}}}}};
  if (!acceptLabel.isEmpty()) arguments["confirmButtonText"] = acceptLabel.toStdString();
  // A path in the suggestion must not move the dialog out of the initial folder.
  if (!selectedName.isEmpty())
    arguments["suggestedName"] = "../../elsewhere/" + selectedName.toStdString();

  auto pending =
      ChannelClient(tellumo::plugins::kFileSelectorChannel).invoke(method.toStdString(), arguments);
  QTRY_VERIFY(shownDialog() != nullptr);
  QFileDialog* dialog = shownDialog();

  // The dialog must belong to the window that holds the engine's view, because being modal and
  // being destroyed with that window both hang on this parent.
  QCOMPARE(dialog->parentWidget(), _host->window.get());
  QVERIFY(dialog->isModal());
  QCOMPARE(int(dialog->fileMode()), fileMode);
  QCOMPARE(int(dialog->acceptMode()), acceptMode);
  // A QFileDialog that was given no filters reports "All Files (*)" by itself, so an empty list in
  // the row stands for that text.
  QCOMPARE(dialog->nameFilters(),
           nameFilters.isEmpty() ? QStringList{"All Files (*)"} : nameFilters);
  // Canonical paths resolve symbolic links, so a temporary folder reached through a link still
  // compares equal.
  QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(folder.path()).canonicalPath());
  if (!acceptLabel.isEmpty()) QCOMPARE(dialog->labelText(QFileDialog::Accept), acceptLabel);
  // For getSavePath the call sent ../../elsewhere/invoice.pdf. Only invoice.pdf may survive, and
  // it must lie in the initial folder.
  if (!selectedName.isEmpty()) {
    QCOMPARE(dialog->selectedFiles().size(), 1);
    QCOMPARE(QFileInfo(dialog->selectedFiles().first()).fileName(), selectedName);
    QCOMPARE(QDir(QFileInfo(dialog->selectedFiles().first()).path()).canonicalPath(),
             QDir(folder.path()).canonicalPath());
  }

  dialog->reject();
  const auto reply = support::waitForTask(std::move(pending));
  QVERIFY(reply.has_value());
  // Rejecting is a normal outcome: the reply is a success that carries null or [], not an error.
  QVERIFY(reply->ok());
  QCOMPARE(QString::fromStdString(reply->result.dump()), rejectedReply);
}

void TestFileSelector::acceptedDialogAnswersTheChoice_data() {
  QTest::addColumn<QString>("method");
  // Files made in the temporary folder first, the text typed into the name field, and the
  // names answered (an empty name: the folder itself).
  QTest::addColumn<QStringList>("existing");
  QTest::addColumn<QString>("selection");
  QTest::addColumn<QStringList>("expected");

  QTest::newRow("openFile") << "openFile" << QStringList{"bill.pdf"} << "bill.pdf"
                            << QStringList{"bill.pdf"};
  // Several names are typed in the form the dialog's name field expects, each in double quotes
  // with a space between.
  QTest::newRow("openFiles") << "openFiles" << QStringList{"a.pdf", "b.pdf"}
                             << "\"a.pdf\" \"b.pdf\"" << QStringList{"a.pdf", "b.pdf"};
  // The typed name has no suffix. The first group's extension is pdf, so invoice is answered as
  // invoice.pdf.
  QTest::newRow("getSavePath adds the suffix of the first group")
      << "getSavePath" << QStringList() << "invoice" << QStringList{"invoice.pdf"};
  // Nothing is typed here, so accepting the dialog answers the folder it was opened in.
  QTest::newRow("getDirectoryPath") << "getDirectoryPath" << QStringList() << "" << QStringList{""};
}

void TestFileSelector::acceptedDialogAnswersTheChoice() {
  QFETCH(QString, method);
  QFETCH(QStringList, existing);
  QFETCH(QString, selection);
  QFETCH(QStringList, expected);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QDir dir(folder.path());
  // The open modes accept only files that exist, so these must be on disk before the dialog is
  // accepted.
  for (const QString& name : existing) touch(dir.filePath(name));

  FileSelector selector;
  const QList<FileTypeGroup> pdf{{"PDF", {"pdf"}, {}}};
  // Two holders, because openFiles yields a list and the other calls an optional path. Exactly one
  // is filled below, and the same one is awaited after the dialog is accepted.
  std::optional<QCoro::Task<QStringList>> pendingList;
  std::optional<QCoro::Task<std::optional<QString>>> pendingPath;
  if (method == "openFiles") {
    pendingList.emplace(selector.openFiles({pdf, folder.path(), {}}));
  } else if (method == "openFile") {
    pendingPath.emplace(selector.openFile({pdf, folder.path(), {}}));
  } else if (method == "getSavePath") {
    // The save options take the type groups last, whereas the open options take them first.
    pendingPath.emplace(selector.getSavePath({{}, folder.path(), pdf}));
  } else {
    pendingPath.emplace(selector.getDirectoryPath(folder.path()));
  }
  QTRY_VERIFY(shownDialog() != nullptr);
  QFileDialog* dialog = shownDialog();
  if (!selection.isEmpty()) {
    // Typed into the name field as a user would; selectFile() leaves a focused field alone.
    auto* nameField = dialog->findChild<QLineEdit*>("fileNameEdit");
    // The field is looked up by the object name it has inside Qt's own dialog. A native dialog has
    // no such child, which is one reason initTestCase() turns native dialogs off.
    QVERIFY(nameField != nullptr);
    nameField->setText(selection);
  }
  // Through QDialog: the file dialog's own accept() checks the choice as a click would.
  static_cast<QDialog*>(dialog)->accept();

  // Both kinds of reply are brought into one list, so a single loop can compare them.
  QStringList got;
  if (pendingList) {
    const auto reply = support::waitForTask(std::move(*pendingList));
    QVERIFY(reply.has_value());
    got = *reply;
  } else {
    const auto reply = support::waitForTask(std::move(*pendingPath));
    QVERIFY(reply.has_value());
    // Checked before the double dereference below, which needs both the outer and the inner
    // optional to hold a value.
    QVERIFY2(reply->has_value(), "an accepted dialog answered none");
    got = {**reply};
  }
  // The loop indexes expected with positions from got, so the sizes have to agree first.
  QCOMPARE(got.size(), expected.size());
  for (qsizetype i = 0; i < got.size(); ++i) {
    const QFileInfo info(got[i]);
    // The folder itself is compared as a whole path, because its file name would be its own last
    // part and not the empty string in the row.
    if (expected[i].isEmpty()) {
      QCOMPARE(QDir(got[i]).canonicalPath(), dir.canonicalPath());
      continue;
    }
    // A saved file does not exist yet, so compare its folder and name.
    QCOMPARE(QDir(info.absolutePath()).canonicalPath(), dir.canonicalPath());
    QCOMPARE(info.fileName(), expected[i]);
  }
}

void TestFileSelector::typeGroupsBecomeNameFilters_data() {
  QTest::addColumn<QString>("groups");
  QTest::addColumn<QStringList>("filters");
  QTest::addColumn<QString>("defaultSuffix");

  QTest::newRow("no groups") << "[]" << QStringList() << "";
  // Three spellings and a repeat: the dot and the star are stripped, the second jpg is dropped,
  // and the first extension becomes the default suffix without its dot.
  QTest::newRow("extensions in every spelling")
      << R"([{"label": "Images", "extensions": ["jpg", ".jpeg", "*.png", "jpg"]}])"
      << QStringList{"Images (*.jpg *.jpeg *.png)"} << "jpg";
  // tar.gz stays whole in the pattern and in the suffix; cutting at the last dot would leave gz.
  QTest::newRow("compound extension") << R"([{"label": "Archives", "extensions": ["tar.gz"]}])"
                                      << QStringList{"Archives (*.tar.gz)"} << "tar.gz";
  // No extension is given, so both the pattern and the suffix have to be derived from the MIME
  // type.
  QTest::newRow("mime type") << R"([{"label": "PDF", "mimeTypes": ["application/pdf"]}])"
                             << QStringList{"PDF (*.pdf)"} << "pdf";
  QTest::newRow("no label shows the patterns")
      << R"([{"extensions": ["csv"]}])" << QStringList{"*.csv (*.csv)"} << "csv";
  // The first group offers no extension, so the default suffix comes from the second one.
  QTest::newRow("group naming nothing accepts everything")
      << R"([{"label": "Any"}, {"label": "Text", "extensions": ["txt"]}])"
      << QStringList{"Any (*)", "Text (*.txt)"} << "txt";
  // Two semicolons separate filters in Qt's one-string form, so ";;" shrinks to ";" and the line
  // break becomes a space, giving "A;B C".
  QTest::newRow("label cannot split the filter list")
      << R"([{"label": "A;;B\nC", "extensions": ["txt"]}])" << QStringList{"A;B C (*.txt)"}
      << "txt";
}

void TestFileSelector::typeGroupsBecomeNameFilters() {
  QFETCH(QString, groups);
  QFETCH(QStringList, filters);
  QFETCH(QString, defaultSuffix);
  const Json arguments = {{"acceptedTypeGroups", Json::parse(groups.toStdString())}};
  std::string error;
  const auto request = fs::parseFileDialogRequest(fs::FileDialogKind::SavePath, arguments, &error);
  // The parser reports failure by an empty optional and puts the reason in error, which is shown
  // if this check fails.
  QVERIFY2(request.has_value(), error.c_str());
  QCOMPARE(request->nameFilters, filters);
  QCOMPARE(request->defaultSuffix, defaultSuffix);
}

void TestFileSelector::malformedCallsAreErrors_data() {
  QTest::addColumn<QString>("method");
  QTest::addColumn<QString>("arguments");
  QTest::addColumn<QString>("code");

  QTest::newRow("arguments not an object") << "openFile"
                                           << R"("pdf")"
                                           << "bad-args";
  QTest::newRow("groups not a list") << "openFile"
                                     << R"({"acceptedTypeGroups": {"label": "x"}})"
                                     << "bad-args";
  QTest::newRow("group not an object") << "openFiles"
                                       << R"({"acceptedTypeGroups": ["pdf"]})"
                                       << "bad-args";
  // Patterns stand between parentheses in a name filter, so this text would close them early and
  // add a second pair holding a star that matches everything.
  QTest::newRow("extension with a parenthesis")
      << "openFile"
      << R"({"acceptedTypeGroups": [{"extensions": ["pdf) (*"]}]})"
      << "bad-args";
  // A space separates patterns in a filter, so this extension would be read as two.
  QTest::newRow("extension with a space") << "getSavePath"
                                          << R"({"acceptedTypeGroups": [{"extensions": ["p df"]}]})"
                                          << "bad-args";
  // Differs from a group that names nothing, which accepts everything: a group that asks only for
  // unknown types is refused, not widened to all files.
  QTest::newRow("only unknown mime types")
      << "openFile"
      << R"({"acceptedTypeGroups": [{"mimeTypes": ["x-no/such-type"]}]})"
      << "bad-args";
  QTest::newRow("directory not a text") << "getDirectoryPath"
                                        << R"({"initialDirectory": 7})"
                                        << "bad-args";
  // The arguments are valid here, so the method name alone causes the error.
  QTest::newRow("unknown method") << "pickImage"
                                  << "{}"
                                  << "not-implemented";
}

void TestFileSelector::malformedCallsAreErrors() {
  QFETCH(QString, method);
  QFETCH(QString, arguments);
  QFETCH(QString, code);
  // An answer is waiting: a malformed call must fail before it would consume it.
  FileSelectorTestHooks::setNextAnswer({"/data/x.pdf"});
  const auto reply =
      support::waitForTask(ChannelClient(tellumo::plugins::kFileSelectorChannel)
                           .invoke(method.toStdString(), Json::parse(arguments.toStdString())));
  QVERIFY(reply.has_value());
  QVERIFY(!reply->ok());
  QCOMPARE(QString::fromStdString(reply->code), code);
  // The planted answer must still be there after the failed call. This call also uses it up.
  QCOMPARE(support::waitForTask(FileSelector().openFile()), std::optional<QString>("/data/x.pdf"));
}

void TestFileSelector::dialogGoesWithItsWindowAndEngine() {
  // A second host, because the test destroys its window and its engine, and the shared one must
  // survive for other cases.
  auto other = std::make_unique<Host>();
  // A failed check returns from the function early, so the shared messenger is put back by a scope
  // guard and not by a last statement.
  PlatformChannels::setMessenger(other->engine->messenger());
  auto restore =
      qScopeGuard([this]() { PlatformChannels::setMessenger(_host->engine->messenger()); });

  // Closing the window destroys the dialog with it; the call answers as cancelled.
  auto first = FileSelector().openFile();
  QTRY_VERIFY(shownDialog() != nullptr);
  // A QPointer turns null when its object is destroyed, so it can still be asked after the dialog
  // is gone.
  QPointer<QFileDialog> dialog = shownDialog();
  QCOMPARE(dialog->parentWidget(), other->window.get());
  // The engine stays alive here, so the reply can still be delivered through its messenger.
  other->window.reset();
  QVERIFY(dialog.isNull());
  const auto reply = support::waitForTask(std::move(first));
  QVERIFY(reply.has_value());
  QCOMPARE(*reply, std::optional<QString>());

  // Without a window the dialog stands alone; shutting the engine down closes it. The reply
  // dies with the engine's messenger, so this call is sent without anyone waiting for it.
  tellumo::engine::MethodChannel(other->engine->messenger(), tellumo::engine::Side::App,
                                 tellumo::plugins::kFileSelectorChannel)
      .invokeMethod("getDirectoryPath", nullptr);
  QTRY_VERIFY(shownDialog() != nullptr);
  dialog = shownDialog();
  QCOMPARE(dialog->parentWidget(), nullptr);
  // The window is already gone, so closing the dialog now is up to the shutdown of the engine and
  // its plug-in.
  other.reset();
  QVERIFY(dialog.isNull());
  QCOMPARE(shownDialog(), nullptr);
}

TELLUMO_TEST_MAIN(TestFileSelector)
#include "test_file_selector.moc"
