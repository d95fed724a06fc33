// How the driver's Account tab and its group sheets look, in both themes: the page, the groups
// section with and without a group, the create, join, settings and chat sheets. The PNGs are
// kept under the build folder for a person to look at.
#include <QDir>
#include <QImage>
#include <QScrollArea>
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_account_page/account_group_sheets.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "movexa_test_support.h"
#include "shared/widgets/quillon_button.h"
#include "support/image_checks.h"

using namespace tellumo;
using namespace tellumo::test;
namespace ds = tellumo::devserver;

namespace {

QImage accountLooksShot(QWidget* window, const QString& name) {
  const QString folder = qEnvironmentVariable("TELLUMO_BUILD_DIR") + "/screenshots/movexa_account";
  QDir().mkpath(folder);
  QTest::qWait(80);
  QApplication::processEvents();
  const QImage image = window->grab().toImage();
  image.save(folder + "/" + name + ".png");
  return image;
}

double accountLooksInk(const QImage& shot, QWidget* window, QWidget* part, const QColor& ground) {
  return inkShare(shot, QRect(part->mapTo(window, QPoint(0, 0)), part->size()), ground);
}

// How far the reddest pixel of `area` leans to red: red above the larger of green and blue.
int accountLooksRedLean(const QImage& shot, const QRect& area) {
  int lean = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      lean = std::max(lean, c.red() - std::max(c.green(), c.blue()));
    }
  }
  return lean;
}

void accountLooksCloseAll() {
  for (app::SideSheetRoute* s : app::SideSheetRoute::openSheets()) s->closeWith(nullptr);
  QTRY_COMPARE(openSheetCount(), 0);
  // The opener puts the frame's flags back once its sheet has gone.
  QTRY_VERIFY(!app::bottomSheetOpenNotifier().value());
}

}  // namespace

class TestMovexaAccountLooks final : public QObject {
  Q_OBJECT

  std::unique_ptr<DriverEnvironment> _env;

 private slots:
  void init() {
    _env = std::make_unique<DriverEnvironment>();
    _env->signIn();
    app::MovexaAccountPage::setEntranceDurationForTesting(0);
    app::bottomSheetOpenNotifier().setValue(false);
    app::hideDockNotifier().setValue(false);
  }
  void cleanup() { _env.reset(); }

  void pageAndGroupSheets_data() {
    QTest::addColumn<bool>("dark");
    QTest::addRow("light") << false;
    QTest::addRow("dark") << true;
  }
  void pageAndGroupSheets() {
    QFETCH(bool, dark);
    const QString theme = dark ? "dark" : "light";
    const QColor ground = dark ? Qt::black : Qt::white;
    (void)app::AppSettings::instance().setSelectedTheme(dark ? "Dark" : "Light");
    auto page = std::make_unique<app::MovexaAccountPage>();
    page->setPalette(looksPalette(dark));
    page->resize(1200, 900);
    page->show();
    QTRY_VERIFY(!page->isLoading() && page->groups().size() == 1);
    page->rebuildNow();
    QImage shot = accountLooksShot(page.get(), "account_page_" + theme);
    QVERIFY(inkShare(shot, QRect(200, 0, 800, 900), ground) > 0.03);

    auto* card = page->findChild<QWidget*>("group_card");
    QVERIFY(card);
    page->findChild<QScrollArea*>("account_scroll")->ensureWidgetVisible(card, 0, 200);
    shot = accountLooksShot(page.get(), "account_groups_" + theme);
    QVERIFY(accountLooksInk(shot, page.get(), card, ground) > 0.03);

    (void)page->_showGroupChatModal(page->groups().front());
    QTRY_VERIFY(topSheet<app::GroupChatSheet>("group_chat_sheet"));
    auto* chat = topSheet<app::GroupChatSheet>("group_chat_sheet");
    QTRY_VERIFY(!chat->isLoadingMessages());
    QTest::qWait(400);
    shot = accountLooksShot(page.get(), "group_chat_" + theme);
    QVERIFY(accountLooksInk(shot, page.get(), chat, ground) > 0.03);
    // The driver's own bubble is inverted: its middle carries the foreground colour.
    auto* mine = chat->findChild<QWidget*>("chat_bubble_mine");
    QVERIFY(mine && mine->isVisible());
    const QPoint inside = mine->mapTo(page.get(), QPoint(6, mine->height() / 2));
    QCOMPARE(qGray(shot.pixel(inside)), dark ? 255 : 0);
    accountLooksCloseAll();

    (void)page->_showGroupSettingsModal(page->groups().front());
    QTRY_VERIFY(topSheet<QWidget>("group_settings_sheet"));
    shot = accountLooksShot(page.get(), "group_settings_" + theme);
    QVERIFY(accountLooksInk(shot, page.get(), topSheet<QWidget>("group_settings_sheet"), ground) >
            0.03);
    accountLooksCloseAll();

    // Without a group: the empty panel, and the create and join sheets.
    _env->server.server().withState([](ds::DevState& state) { state.movexaGroups.clear(); });
    QVERIFY(waitForTask(page->_loadUserGroups()));
    page->rebuildNow();
    auto* none = page->findChild<QWidget*>("groups_none");
    QVERIFY(none);
    page->findChild<QScrollArea*>("account_scroll")->ensureWidgetVisible(none, 0, 200);
    shot = accountLooksShot(page.get(), "account_no_group_" + theme);
    QVERIFY(accountLooksInk(shot, page.get(), none, ground) > 0.02);

    (void)page->_showCreateGroupModal();
    QTRY_VERIFY(topSheet<app::CreateGroupSheet>("create_group_sheet"));
    QTRY_VERIFY(!topSheet<app::CreateGroupSheet>("create_group_sheet")->isGenerating());
    shot = accountLooksShot(page.get(), "create_group_" + theme);
    QVERIFY(accountLooksInk(shot, page.get(), topSheet<QWidget>("create_group_sheet"), ground) >
            0.03);
    accountLooksCloseAll();

    (void)page->_showJoinGroupModal();
    QTRY_VERIFY(topSheet<QWidget>("join_group_sheet"));
    shot = accountLooksShot(page.get(), "join_group_" + theme);
    QVERIFY(accountLooksInk(shot, page.get(), topSheet<QWidget>("join_group_sheet"), ground) >
            0.03);
    accountLooksCloseAll();
  }

  // The question before a payout method goes: Cancel shows a surface of its own on the sheet, and
  // the destructive Remove Payment Method beside it does not look like Cancel.
  void removePaymentQuestion_data() {
    QTest::addColumn<bool>("dark");
    QTest::addRow("light") << false;
    QTest::addRow("dark") << true;
  }
  void removePaymentQuestion() {
    QFETCH(bool, dark);
    (void)app::AppSettings::instance().setSelectedTheme(dark ? "Dark" : "Light");
    auto page = std::make_unique<app::MovexaAccountPage>();
    page->setPalette(looksPalette(dark));
    page->resize(1200, 900);
    page->show();
    QTRY_VERIFY(!page->isLoading());
    // The content first: the page stands for the window here, and a scroll area it adds after
    // the sheet opened would lie over the sheet.
    page->rebuildNow();
    // The sheet in place at once: its entrance fades what it holds.
    app::SideSheetRoute::setAnimationScaleForTesting(0);
    (void)page->_showDeletePaymentConfirmation(!dark);
    app::SideSheetRoute::setAnimationScaleForTesting(1);
    QTRY_VERIFY(topSheet<QWidget>("remove_payment_question"));
    auto* question = topSheet<QWidget>("remove_payment_question");
    auto* remove = question->findChild<app::QuillonButton*>("remove_payment_button");
    auto* cancel = question->findChild<app::QuillonButton*>("remove_payment_cancel");
    QVERIFY(remove && cancel);
    QCOMPARE(remove->options().label, QStringLiteral("Remove Payment Method"));
    QCOMPARE(cancel->options().label, QStringLiteral("Cancel"));
    QTest::qWait(300);
    const QImage shot =
        accountLooksShot(page.get(), QStringLiteral("remove_payment_") + (dark ? "dark" : "light"));
    // The sheet's own ground, as the side sheet paints it in each theme.
    const QColor ground = dark ? QColor(0x08, 0x08, 0x08) : QColor(Qt::white);
    const QPoint corner = question->mapTo(page.get(), QPoint(4, 4));
    QCOMPARE(shot.pixelColor(corner).rgb(), ground.rgb());
    const auto box = [&](QWidget* button) {
      return QRect(button->mapTo(page.get(), QPoint(0, 0)), button->size());
    };
    const QRect cancelBox = box(cancel);
    const QColor surface = shot.pixelColor(cancelBox.left() + 18, cancelBox.center().y());
    QStringList faults;
    // Beside the label, inside the rounded box: the surface, set off from the sheet at least as
    // clearly as the light theme's own.
    if (contrastRatio(surface, ground) < 1.1) faults << "Cancel has no surface: " + surface.name();
    if (inkShare(shot, cancelBox, surface) < 0.01) faults << "no label on Cancel";
    // Cancel writes in the foreground colour; the removal leans clearly to red.
    if (accountLooksRedLean(shot, cancelBox) >= 30) faults << "Cancel is red";
    if (accountLooksRedLean(shot, box(remove)) <= 90) faults << "the removal writes like Cancel";
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
    accountLooksCloseAll();
  }
};

TELLUMO_TEST_MAIN(TestMovexaAccountLooks)
#include "test_movexa_account_looks.moc"
