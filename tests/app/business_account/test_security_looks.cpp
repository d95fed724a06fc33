// How the seller's security and settings look: the three sections and every sheet they open,
// in both themes. The PNGs stay in the build folder for a person to look at; the checks make
// sure each sheet is drawn and its text stands out from its ground.
#include <QDir>
#include <QImage>
#include <QScrollArea>
#include <QTest>
#include "support/test_main.h"

#include "account_security_support.h"
#include "support/image_checks.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;
using namespace tellumo::test::security;

namespace {}  // namespace

// Each data row opens one screen in one theme, waits for it, saves a picture and measures it. Qt
// Test runs init and cleanup around every row, so no window or environment carries over to the
// next.
class TestSecurityLooks final : public QObject {
  Q_OBJECT

 private slots:
  void init() { _env = std::make_unique<SellerEnvironment>(); }
  void cleanup() {
    // The window goes first, because its page was built while this environment existed. Cleanup
    // also runs after a failed check, and resetting an empty pointer does nothing.
    _window.reset();
    _env.reset();
  }
  void screens_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("dark");
    // An empty sheet name marks the screen that is only the page itself. With two themes each, the
    // eleven pairs give 22 rows.
    const std::pair<const char*, const char*> screens[] = {{"sections", ""},
                                                           {"security", "security_settings_sheet"},
                                                           {"two_factor", "two_factor_setup_sheet"},
                                                           {"sessions", "active_sessions_sheet"},
                                                           {"history", "login_history_sheet"},
                                                           {"password", "change_password_sheet"},
                                                           {"delete", "delete_account_sheet"},
                                                           {"sign_out", "sign_out_sheet"},
                                                           {"app_settings", "app_settings_sheet"},
                                                           {"currency", "settings_option_sheet"},
                                                           {"language", "language_sheet"}};
    for (const auto& [screen, sheet] : screens) {
      for (const bool dark : {false, true}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(screen, dark ? "dark" : "light")))
            << QString::fromLatin1(screen) << QString::fromLatin1(sheet) << dark;
      }
    }
  }
  void screens() {
    QFETCH(QString, screen);
    QFETCH(QString, sheet);
    QFETCH(bool, dark);
    _window = std::make_unique<SecurityWindow>();
    _window->window.setPalette(businessPalette(dark));
    // The theme is kept in a shared settings object that outlives the window, so each row sets it
    // rather than rely on the row before.
    QVERIFY(AppSettings::instance().setSelectedTheme(dark ? "Dark" : "Light"));
    BusinessAccountPage* page = _window->page;
    QTRY_COMPARE_WITH_TIMEOUT(page->profileLoadsFinished(), 1, 20000);
    QTRY_VERIFY(page->contentProgress() >= 1.0);
    const bool light = !dark;
    if (screen == u"sections") {
      page->scrollArea()->ensureWidgetVisible(page->findChild<QWidget*>("privacy_section"), 0, 400);
    } else if (screen == u"security") {
      page->_showSecuritySettingsModal(page, light);
    } else if (screen == u"two_factor") {
      page->_showSecuritySettingsModal(page, light);
      // The two-factor step starts from the open settings sheet, so that sheet has to be found
      // first. The callback passed next runs its change at once.
      QTRY_VERIFY(inSheets(QStringLiteral("security_settings_sheet")));
      (void)page->_toggle2FA(true, [](const std::function<void()>& change) { change(); });
    } else if (screen == u"sessions") {
      page->_showActiveSessionsModal(page, light);
      QTRY_VERIFY(inSheets(QStringLiteral("sessions_list")));
    } else if (screen == u"history") {
      page->_showLoginHistoryModal(page, light);
      QTRY_VERIFY(inSheets(QStringLiteral("history_rows")));
    } else if (screen == u"password") {
      page->_showChangePasswordModal(page, light);
    } else if (screen == u"delete") {
      page->_showSecuritySettingsModal(page, light);
      QTRY_VERIFY(inSheets(QStringLiteral("security_settings_sheet")));
      // This sheet is opened from the settings sheet and not from the page, so the settings sheet
      // must already be there.
      page->_showDeleteAccountModal(inSheets(QStringLiteral("security_settings_sheet")), light);
    } else if (screen == u"sign_out") {
      page->_showSignOutModal(page, light);
    } else {
      page->_showAppSettingsModal(page, light);
      QTRY_VERIFY(inSheets(QStringLiteral("app_settings_sheet")));
      // Three screens share this branch. For app_settings the row name is computed but not used;
      // the other two click their row to open a further sheet.
      const char* row = screen == u"currency" ? "settings_currency" : "settings_language";
      if (screen != u"app_settings") clickOn(inSheets<QuillonListTile>(QString::fromLatin1(row)));
    }
    if (!sheet.isEmpty()) QTRY_VERIFY(inSheets(sheet));
    // The event loop runs a little longer before the grab, because finding a sheet does not prove
    // that it has been painted.
    QTest::qWait(400);
    const QImage shot = _window->window.grab().toImage();
    // The picture is saved before the ink checks, so a row that fails them still leaves its PNG to
    // look at.
    QVERIFY(shot.save(
        account::shotPath("business_security",
                          screen + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")))));
    const QColor ground = dark ? QColor(Qt::black) : QColor(Qt::white);
    QVERIFY2(inkShare(shot, shot.rect(), ground) > 0.01, qPrintable(screen));
    if (!sheet.isEmpty()) {
      // The sheet's own texts are drawn in the theme's ink, readable on its ground.
      QWidget* content = inSheets(sheet);
      // The sheet's origin is moved into window coordinates, the ones the grab starts from. The
      // part outside the picture is cut off before measuring.
      const QRect area(content->mapTo(&_window->window, QPoint()), content->size());
      QVERIFY2(inkShare(shot, area.intersected(shot.rect()), ground) > 0.005, qPrintable(screen));
    }
  }

 private:
  std::unique_ptr<SellerEnvironment> _env;
  std::unique_ptr<SecurityWindow> _window;
};

TELLUMO_TEST_MAIN(TestSecurityLooks)
#include "test_security_looks.moc"
