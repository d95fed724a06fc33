/*
 * Opens the two-factor sheet in a fresh window over a fake plugin host and checks what it shows,
 * what its field accepts and how it closes. The host's secure storage is the shared state: cases
 * put a code there before the sheet opens, or look there afterwards for anything left behind.
 * Showing the sheet yields a task that ends when the sheet closes, so a case that shows one closes
 * it and waits for that task before its window is torn down.
 */
#include "support/test_main.h"
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "../sheets/sheet_test_support.h"
#include "shared/services/preference_store.h"
#include "shared/widgets/quillon_bottom_sheet_side.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/two_factor_setup_bottom_sheet.h"
#include "support/fake_plugin_host.h"
#include "support/task_wait.h"

using namespace tellumo::app;
using tellumo::test::FakePluginHost;
using tellumo::test::TestWindow;
using tellumo::test::waitForTask;

// The two-factor setup sheet: title by state, the kept code (masked), the field's rules,
// closing, and its colours on the dark sheet.
class TestTwoFactorSetupSheet : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void opened_data();
  void opened();
  void fieldTakesEightDigitsOnly();
  void closeButtonEndsTheSheet();
  void sheetGoneBeforeTheCodeArrives();
  void subtitleReadableOnDarkSheet();

 private:
  // The sheet is looked up among the window's descendants, as show hands back a task and not the
  // widget. The result is null when no sheet is open, so callers verify it first.
  TwoFactorSetupBottomSheet* openSheet() const {
    return _window->findChild<TwoFactorSetupBottomSheet*>();
  }

  std::unique_ptr<QTemporaryDir> _prefs;
  std::unique_ptr<FakePluginHost> _host;
  std::unique_ptr<TestWindow> _window;
};

// The scale is static, so one call before the first case covers the whole run.
void TestTwoFactorSetupSheet::initTestCase() { SideSheetRoute::setAnimationScaleForTesting(0); }

// An empty secure store, its own preference folder and a fresh window for every case.
void TestTwoFactorSetupSheet::init() {
  // Folder and host are in place before the window exists, so anything the window or a sheet reads
  // finds this case's own data.
  _prefs = std::make_unique<QTemporaryDir>();
  PreferenceStore::setDirectoryForTesting(_prefs->path());
  _host = std::make_unique<FakePluginHost>();
  _window = std::make_unique<TestWindow>(true);
  _window->show();
  QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
}

void TestTwoFactorSetupSheet::cleanup() {
  _window.reset();
  // Widgets released with deleteLater go only when their deferred delete events are handled.
  // Sending these by hand finishes the teardown before the list of open sheets is checked, and
  // before the host goes away.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(SideSheetRoute::openSheets().isEmpty());
  _host.reset();
  // The folder is removed once the next init replaces _prefs, so the store is not left naming it.
  PreferenceStore::setDirectoryForTesting(QString());
}

void TestTwoFactorSetupSheet::opened_data() {
  QTest::addColumn<bool>("enabled");
  QTest::addColumn<QString>("kept");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("field");

  QTest::newRow("on, with a kept code") << true << "13572468"
                                        << "Change 2FA Code"
                                        << "13572468";
  QTest::newRow("on, nothing kept") << true << ""
                                    << "Change 2FA Code"
                                    << "";
  // A code is stored here too, so the empty field shows that the sheet ignored it and not that
  // there was nothing to find.
  QTest::newRow("off") << false << "13572468"
                       << "Enable Two-Factor Authentication"
                       << "";
}

void TestTwoFactorSetupSheet::opened() {
  QFETCH(bool, enabled);
  QFETCH(QString, kept);
  QFETCH(QString, title);
  QFETCH(QString, field);
  // With nothing kept the entry stays absent, which is a different state from an entry holding an
  // empty text.
  if (!kept.isEmpty()) _host->secureStorage()["two_factor_code"] = kept;

  auto task = TwoFactorSetupBottomSheet::show(_window->page, enabled);
  TwoFactorSetupBottomSheet* sheet = openSheet();
  QVERIFY(sheet);
  QTRY_VERIFY(sheet->isVisible());
  QCOMPARE(sheet->titleLabel()->text(), title);
  QTRY_COMPARE(sheet->codeField()->text(), field);
  // The code arrives after the sheet opens. Where an empty field is expected, the polling compare
  // above passes at once, so this pause and the second compare catch a code that is filled in
  // late.
  QTest::qWait(20);
  QCOMPARE(sheet->codeField()->text(), field);
  // Off, the kept code is not even read.
  QCOMPARE(_host->calls().empty(), !enabled);
  // The kept code is a secret: masked until the user asks to see it.
  QVERIFY(sheet->codeField()->isObscured());
  QVERIFY(sheet->codeField()->obscureToggle());
  QTest::mouseClick(sheet->codeField()->obscureToggle(), Qt::LeftButton);
  QVERIFY(!sheet->codeField()->isObscured());

  // Escape goes to the widget with the focus, as a real key press would, or to the sheet when
  // nothing has it.
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet,
                  Qt::Key_Escape);
  QVERIFY(waitForTask(std::move(task), 3000));
}

void TestTwoFactorSetupSheet::fieldTakesEightDigitsOnly() {
  auto task = TwoFactorSetupBottomSheet::show(_window->page, false);
  TwoFactorSetupBottomSheet* sheet = openSheet();
  QVERIFY(sheet);
  QLineEdit* edit = sheet->codeField()->lineEdit();
  QVERIFY(edit);
  QTest::keyClicks(edit, "ab");
  QCOMPARE(sheet->codeField()->text(), QString());
  // Rejected characters are dropped one by one without losing the rest: without the x and the
  // hyphen, exactly eight digits remain. The ninth digit typed next must then change nothing.
  QTest::keyClicks(edit, "12x34-5678");
  QCOMPARE(sheet->codeField()->text(), QStringLiteral("12345678"));
  QTest::keyClicks(edit, "9");
  QCOMPARE(sheet->codeField()->text(), QStringLiteral("12345678"));
  QCOMPARE(sheet->codeField()->counterShown(), QStringLiteral("8/8"));
  QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
  QVERIFY(waitForTask(std::move(task), 3000));
  // What was typed is not kept anywhere.
  QVERIFY(_host->secureStorage().empty());
}

void TestTwoFactorSetupSheet::closeButtonEndsTheSheet() {
  _host->secureStorage()["two_factor_code"] = "24681357";
  auto task = TwoFactorSetupBottomSheet::show(_window->page, true);
  TwoFactorSetupBottomSheet* sheet = openSheet();
  QVERIFY(sheet);
  QCOMPARE(sheet->closeButton()->resolvedHeight(), 36.0);
  QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
  QVERIFY(waitForTask(std::move(task), 3000));
  // Polled, in case the route leaves the list a little after the task ends.
  QTRY_VERIFY(SideSheetRoute::openSheets().isEmpty());
}

void TestTwoFactorSetupSheet::sheetGoneBeforeTheCodeArrives() {
  _host->secureStorage()["two_factor_code"] = "24681357";
  // Read is under way when the sheet is destroyed; the answer must not reach it.
  auto* sheet = new TwoFactorSetupBottomSheet(true);
  // The event loop has not run since the constructor, so an answer can only be delivered during
  // the wait below. There is no value to compare: the case passes if that delivery does not touch
  // the deleted sheet.
  delete sheet;
  QTest::qWait(50);
}

void TestTwoFactorSetupSheet::subtitleReadableOnDarkSheet() {
  auto task = TwoFactorSetupBottomSheet::show(_window->page, false);
  TwoFactorSetupBottomSheet* sheet = openSheet();
  QVERIFY(sheet);
  QTRY_VERIFY(sheet->isVisible());
  // WindowText is the palette role a label draws its text with. The compare below uses rgb(),
  // which leaves out the alpha, so inks of different strength still count as equal.
  const QColor subtitle = sheet->subtitleLabel()->palette().color(QPalette::WindowText);
  const QColor title = sheet->titleLabel()->palette().color(QPalette::WindowText);
  // The same ink as the title at half strength, so it shows on the dark sheet.
  QCOMPARE(subtitle.rgb(), title.rgb());
  QCOMPARE(title, QColor(Qt::white));
  // Half strength may be stored as a whole step of 255, such as 128/255 = 0.502, so an exact
  // compare with 0.5 could fail.
  QVERIFY(qAbs(subtitle.alphaF() - 0.5) < 0.01);
  QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
  QVERIFY(waitForTask(std::move(task), 3000));
}

TELLUMO_TEST_MAIN(TestTwoFactorSetupSheet)
#include "test_two_factor_setup_sheet.moc"
