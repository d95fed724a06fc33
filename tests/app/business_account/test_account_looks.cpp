// How the Account tab looks: its three views and the verification and logo sheets, in both
// themes. The PNGs are kept in the build folder for a person to look at; the checks make sure
// each part is drawn.
#include <QDir>
#include <QImage>
#include <QStackedWidget>
#include <QTest>
#include "support/test_main.h"

#include "account_test_support.h"
#include "business_test_support.h"
#include "modules/business/pages/business_account/business_account_page.h"
#include "shared/widgets/quillon_button.h"
#include "support/image_checks.h"
#include "tellumo/devserver/dev_state.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {

// Brings the Account page into thirteen states in both themes, saves a picture of each and checks
// that enough of it differs from the plain ground. Faults, server data and the sign-in are set
// before the window is made, because the page starts loading once it is there; sheets are opened
// after the profile has loaded. Every row gets its own environment and window. The search here
// goes through the open sheets and gives null until the edit sheet stands, so callers poll it.
QWidget* editSheet() {
  for (SideSheetRoute* route : SideSheetRoute::openSheets()) {
    if (auto* found = route->findChild<QWidget*>(QStringLiteral("personal_edit_sheet"))) {
      return found;
    }
  }
  return nullptr;
}

}  // namespace

class TestAccountLooks final : public QObject {
  Q_OBJECT

 private slots:
  void init() { _env = std::make_unique<SellerEnvironment>(); }
  // The window goes first, so the page is gone before the server and the plugins it works with.
  void cleanup() {
    _window.reset();
    _env.reset();
  }
  void screens_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("dark");
    // Two rows per screen. QTest copies the row's name, so the temporary text behind qPrintable
    // may end with the statement, and it turns the char pointer into the QString that the column
    // declares.
    for (const char* screen : {"loading", "unavailable", "content", "verification", "logo",
                               "group_member", "group_none", "group_settings", "group_members",
                               "group_create", "edit_personal", "edit_business", "edit_privacy"}) {
      QTest::newRow(qPrintable(QStringLiteral("%1 light").arg(screen))) << screen << false;
      QTest::newRow(qPrintable(QStringLiteral("%1 dark").arg(screen))) << screen << true;
    }
  }
  void screens() {
    QFETCH(QString, screen);
    QFETCH(bool, dark);
    if (screen == QLatin1String("loading")) {
      // The profile answer is held back for 3000 ms while this case waits just 300 ms before the
      // picture, so the page is still loading when it is taken.
      devserver::Fault slow;
      slow.delayMs = 3000;
      _env->server.server().setFault("/api/users/profile", slow);
    }
    if (screen == QLatin1String("group_member")) signInAs("demo.static");
    if (screen == QLatin1String("group_none")) {
      _env->server.server().withState(
          [](devserver::DevState& state) { state.businessGroups.clear(); });
    }
    // The window takes the dark flag, but the page's sheets take its opposite, hence the !dark in
    // the calls below.
    _window = std::make_unique<BusinessWindow>(dark);
    auto* page = _window->host(new BusinessAccountPage());
    auto* stack = page->findChild<QStackedWidget*>();
    if (screen == QLatin1String("unavailable")) {
      // What sign-out leaves until the navigation moves on.
      [&] { QTRY_COMPARE(page->profileLoadsFinished(), 1); }();
      page->setSignedOutForTesting();
      QCOMPARE(stack->currentIndex(), 1);
    } else if (screen != QLatin1String("loading")) {
      // A QTRY macro returns when it fails, here from the lambda alone. The failure is still
      // recorded, and the checks that follow end the slot if the content does not come.
      [&] { QTRY_COMPARE(page->profileLoadsFinished(), 1); }();
      QTRY_VERIFY(page->contentProgress() >= 1.0);
      QTRY_VERIFY(page->hasPaymentSetup());
      QTest::qWait(200);
    }
    if (screen == QLatin1String("verification")) {
      (void)page->_showVerificationCenterModal(!dark);
      QTRY_COMPARE(SideSheetRoute::openSheets().size(), qsizetype(1));
    } else if (screen == QLatin1String("logo")) {
      page->_showProfilePictureModal(!dark);
      QTRY_COMPARE(SideSheetRoute::openSheets().size(), qsizetype(1));
    } else if (screen.startsWith(QLatin1String("edit_"))) {
      page->_showPersonalEditModal(!dark);
      QWidget* sheet = nullptr;
      // The assignment inside the condition runs again on each poll, so the sheet is set once the
      // check passes.
      QTRY_VERIFY((sheet = editSheet()));
      // The edit sheet opens on its personal step: business is one press of the next button away,
      // privacy two. The button is looked up again for each press, after 400 ms for the step to
      // change.
      const int moves = screen == QLatin1String("edit_business")  ? 1
                        : screen == QLatin1String("edit_privacy") ? 2
                                                                  : 0;
      for (int i = 0; i < moves; ++i) {
        auto* next = sheet->findChild<QuillonButton*>(QStringLiteral("edit_next"));
        QVERIFY(next);
        next->options().onPressed();
        QTest::qWait(400);
      }
    } else if (screen.startsWith(QLatin1String("group_"))) {
      // Groups load apart from the profile, so their own counter is awaited before a group sheet
      // opens. The rows group_member and group_none open no sheet and show the page itself.
      QTRY_VERIFY(page->groupLoadsFinished() >= 1);
      if (screen == QLatin1String("group_settings")) page->_showGroupSettingsModal(!dark);
      if (screen == QLatin1String("group_members")) page->_showGroupMembersModal(!dark, false);
      if (screen == QLatin1String("group_create")) page->_showCreateGroupModal(!dark);
      QTest::qWait(300);
    }
    QTest::qWait(300);
    const QImage shot = _window->grab().toImage();
    QVERIFY(shot.save(account::shotPath(
        "business_account", screen + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")))));
    // Ink is measured against the theme's plain ground, so an empty window would come out near
    // zero in either theme.
    const QColor ground = dark ? QColor(Qt::black) : QColor(Qt::white);
    const double ink = inkShare(shot, shot.rect(), ground);
    // A spinner or one line of text covers little of the window; a full screen much more.
    const bool sparse =
        screen == QLatin1String("loading") || screen == QLatin1String("unavailable");
    QVERIFY2(ink > (sparse ? 0.00005 : 0.01), qPrintable(QString::number(ink)));
  }

 private:
  // Signs in the fixture group's member, whom only the demo data lets sign in.
  void signInAs(const std::string& username) {
    _env->server.server().withState([&](devserver::DevState& state) {
      // This return leaves the lambda, not signInAs: a user who exists already is kept as he is,
      // and the token below is still issued.
      if (state.users.byLogin(username)) return;
      devserver::User user;
      user.userType = "Business";
      user.username = username;
      user.companyName = "Moreau Dairy Cooperative";
      state.users.add(user);
    });
    // The token must be stored before the window is made, so that the page starts out as this
    // user.
    _env->plugins.secureStorage()[QStringLiteral("auth_token")] =
        QString::fromStdString(_env->server.issueToken(username));
  }

  // Members are destroyed in reverse order, so keeping the environment above the window gives the
  // same order as cleanup().
  std::unique_ptr<SellerEnvironment> _env;
  std::unique_ptr<BusinessWindow> _window;
};

TELLUMO_TEST_MAIN(TestAccountLooks)
#include "test_account_looks.moc"
