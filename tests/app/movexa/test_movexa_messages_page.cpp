// The driver's Messages tab over the stand-in: the list with its unread counts and blocked
// partners, partner lookups with their fall-backs and sharing, pins, hiding and Restore across a
// restart of the preference store, blocks and unblocks with their status rules, failed loads,
// and the settings sheet's counts.
#include <QImage>
#include <QLabel>
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_messages_page/messages_widgets.h"
#include "modules/movexa/pages/movexa_messages_page/movexa_messages_page.h"
#include "movexa_test_support.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_swipe_action.h"
#include "shared/widgets/quillon_text_line.h"

using namespace tellumo;
using namespace tellumo::test;
namespace ds = tellumo::devserver;
namespace dm = tellumo::app::driver_messages;

namespace {

QStringList itemIds(const app::MovexaMessagesPage& page) {
  QStringList ids;
  for (const dm::ListItem& item : page.items()) ids << item.id;
  return ids;
}

void press(QWidget* widget) {
  auto* button = qobject_cast<app::QuillonButton*>(widget);
  QVERIFY(button);
  QVERIFY(button->options().onPressed);
  button->options().onPressed();
}

}  // namespace

class TestMovexaMessagesPage final : public QObject {
  Q_OBJECT

  std::unique_ptr<DriverEnvironment> _env;

  ds::DevServer& server() { return _env->server.server(); }

  std::unique_ptr<app::MovexaMessagesPage> openPage() {
    auto page = std::make_unique<app::MovexaMessagesPage>();
    page->resize(900, 1000);
    page->show();
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 20000); }();
    return page;
  }

  app::OrderChatCard* cardOf(app::MovexaMessagesPage& page, const QString& chatId) {
    // Rows of an earlier build are hidden until they are deleted.
    for (auto* row :
         page.findChildren<app::QuillonSwipeAction*>(QStringLiteral("conv_") + chatId)) {
      if (row->isVisibleTo(&page)) return row->findChild<app::OrderChatCard*>();
    }
    return nullptr;
  }

 private slots:
  void init() {
    // A fresh stand-in and preference folder, the demo driver signed in, no entrances.
    _env = std::make_unique<DriverEnvironment>();
    _env->signIn();
    app::MovexaMessagesPage::setAnimationScaleForTesting(0);
  }
  void cleanup() {
    _env.reset();
    app::MovexaMessagesPage::setAnimationScaleForTesting(1);
  }

  void listLeavesOutBlockedPartners() {
    auto page = openPage();
    // The stand-in's blocked caller wrote last, but is neither listed nor counted.
    QTRY_VERIFY(page->blockedUsers().contains("spam.caller"));
    QCOMPARE(itemIds(*page), (QStringList{"direct_anna.koster", "order_5203", "order_5120",
                                          "order_4471", "direct_sanne.visser"}));
    QCOMPARE(page->header()->pillText(), QString("4"));
    // Every call carried the token: the summaries are refused without one.
    QCOMPARE(page->conversations().size(), std::size_t(6));

    QTRY_VERIFY(cardOf(*page, "order_5203"));
    app::OrderChatCard* order = cardOf(*page, "order_5203");
    QCOMPARE(order->badgeText(), QString("2"));
    // The small badge is a rounded pill: its corner shows the card, its side its own colour.
    auto* badge = order->findChild<QLabel*>(QStringLiteral("unread_badge"));
    QVERIFY(badge);
    const QImage pill = badge->grab().toImage();
    const QColor side = pill.pixelColor(2, pill.height() / 2);
    QVERIFY2(pill.pixelColor(0, 0) != side, qPrintable(side.name()));
    QCOMPARE(order->chipText(), QString("Seller"));
    QCOMPARE(order->timeText(), QString("20m"));
    QTRY_COMPARE(order->nameText(), QString("Hof Meyer"));
    app::OrderChatCard* sanne = cardOf(*page, "direct_sanne.visser");
    QVERIFY(sanne);
    QCOMPARE(sanne->badgeText(), QString());
    QCOMPARE(sanne->chipText(), QString("Driver"));
    // The driver table's data URI shows as the picture; a buyer's as well.
    QTRY_VERIFY(sanne->avatar()->showsPicture());
    QTRY_COMPARE(sanne->nameText(), QString("@sanne.visser"));
    QTRY_VERIFY(cardOf(*page, "direct_anna.koster")->avatar()->showsPicture());
    QCOMPARE(cardOf(*page, "direct_anna.koster")->chipText(), QString("Buyer"));
  }

  void oneLookupPerKeyWithFallbacks() {
    auto page = openPage();
    // The blocked list loads beside the chats; a build before it came may have looked up the
    // blocked caller as well, but each shown partner is looked up once.
    QTRY_VERIFY(page->blockedUsers().contains("spam.caller"));
    const auto shownLookups = [&page] {
      int n = 0;
      for (auto it = page->profileCache().cbegin(); it != page->profileCache().cend(); ++it)
        n += it.key().endsWith(QLatin1String("_spam.caller")) ? 0 : 1;
      return n;
    };
    QTRY_COMPARE(shownLookups(), 5);
    // A card's two lookups share one request.
    QCOMPARE(server().requestCount("/api/users/profile/hof.meyer"), 1);
    QCOMPARE(server().requestCount("/api/driver/user-data/hof.meyer"), 0);

    // Found nowhere: users table, then driver table, then nothing; a second ask shares it.
    auto nobody = page->_getProfileFuture("nobody.here", "customer");
    auto again = page->_getProfileFuture("nobody.here", "customer");
    QCOMPARE(nobody.get(), again.get());
    QTRY_VERIFY(nobody->isDone());
    QVERIFY(!nobody->profile());
    QCOMPARE(server().requestCount("/api/users/profile/nobody.here"), 1);
    QCOMPARE(server().requestCount("/api/driver/user-data/nobody.here"), 1);
    (void)page->_getProfileFuture("nobody.here", "customer");
    QTest::qWait(100);
    QCOMPARE(server().requestCount("/api/users/profile/nobody.here"), 1);

    // A driver type found only in the users table is a business profile.
    auto anna = page->_getProfileFuture("anna.koster", "movexa");
    QTRY_VERIFY(anna->isDone());
    QVERIFY(anna->profile());
    QCOMPARE(anna->profile()->value("userType", ""), std::string("Business"));
    QCOMPARE(server().requestCount("/api/driver/user-data/anna.koster"), 1);

    // An address: the users table's e-mail lookup, then the driver table's.
    auto mail = page->_getProfileFuture("sanne@drivers.example", "business");
    QTRY_VERIFY(mail->isDone());
    QVERIFY(mail->profile());
    QCOMPARE(mail->profile()->value("userType", ""), std::string("Driver"));
    QCOMPARE(server().requestCount("/api/users/profile-by-email/sanne@drivers.example"), 1);
    QCOMPARE(server().requestCount("/api/users/profile/sanne@drivers.example"), 0);

    // The next list load asks afresh.
    QVERIFY(waitForTask(page->_fetchOrders()));
    QTRY_COMPARE(server().requestCount("/api/users/profile/hof.meyer"), 2);
  }

  void pinsComeFirstAndAreStored() {
    auto page = openPage();
    page->_togglePinChat("direct_sanne.visser");
    QCOMPARE(bannerText(), QString("Chat pinned"));
    QCOMPARE(itemIds(*page).first(), QString("direct_sanne.visser"));
    QTRY_VERIFY(cardOf(*page, "direct_sanne.visser"));
    QVERIFY(cardOf(*page, "direct_sanne.visser")->pinShown());
    QCOMPARE(app::PreferenceStore::instance().getStringList("movexa_pinned_chats"),
             std::optional<QStringList>(QStringList{"direct_sanne.visser"}));
    page->_togglePinChat("direct_sanne.visser");
    QCOMPARE(bannerText(), QString("Chat unpinned"));
    QCOMPARE(itemIds(*page).last(), QString("direct_sanne.visser"));
  }

  void hidingAndRestoreSurviveARestart() {
    {
      auto page = openPage();
      page->_togglePinChat("order_5203");
      // The row's delete asks first; cancelling hides nothing.
      (void)page->_confirmAndDelete("order_5203");
      QTRY_VERIFY(topSheet(QStringLiteral("delete_cancel")));
      press(topSheet(QStringLiteral("delete_cancel")));
      QTest::qWait(100);
      QVERIFY(itemIds(*page).contains("order_5203"));
      (void)page->_confirmAndDelete("order_5203");
      QTRY_VERIFY(topSheet(QStringLiteral("delete_confirm")));
      press(topSheet(QStringLiteral("delete_confirm")));
      QTRY_VERIFY(!itemIds(*page).contains("order_5203"));
      QCOMPARE(bannerText(), QString("Chat deleted"));
      QVERIFY(!page->pinnedChats().contains("order_5203"));
    }
    app::PreferenceStore::instance().reload();
    QCOMPARE(app::PreferenceStore::instance().getStringList("movexa_deleted_chats"),
             std::optional<QStringList>(QStringList{"order_5203"}));
    QCOMPARE(app::PreferenceStore::instance().getStringList("movexa_pinned_chats"),
             std::optional<QStringList>(QStringList{}));
    {
      // Hidden from the first list on, whatever arrives in that order.
      auto page = openPage();
      QVERIFY(!itemIds(*page).contains("order_5203"));
      (void)page->_showDeletedChatsModal(true);
      QTRY_VERIFY(topSheet(QStringLiteral("restore_order_5203")));
      auto* sheet = topSheet(QStringLiteral("deleted_chats_sheet"));
      QVERIFY(sheet);
      QCOMPARE(sheet->findChild<QLabel*>("sheet_subtitle")->text(), QString("1 Deleted"));
      press(topSheet(QStringLiteral("restore_order_5203")));
      QCOMPARE(sheet->findChild<QLabel*>("sheet_subtitle")->text(), QString("0 Deleted"));
      QTRY_VERIFY(sheet->findChild<QWidget*>("empty_state"));
      QCOMPARE(bannerText(), QString("Chat restored"));
      QTRY_VERIFY(itemIds(*page).contains("order_5203"));
    }
    app::PreferenceStore::instance().reload();
    auto page = openPage();
    QVERIFY(itemIds(*page).contains("order_5203"));
  }

  void blockAndUnblockStatuses() {
    auto page = openPage();
    QTRY_VERIFY(page->blockedUsers().contains("spam.caller"));
    QVERIFY(waitForTask(page->_blockUser("anna.koster", "Anna Koster")));
    QCOMPARE(bannerText(), QString("Anna Koster has been blocked"));
    QVERIFY(!itemIds(*page).contains("direct_anna.koster"));
    QCOMPARE(page->header()->pillText(), QString("3"));

    // An unblock answered with 201 is a failure; the block stays.
    server().setFault("/api/blocked-users/unblock", ds::Fault{.status = 201, .times = 1});
    QVERIFY(waitForTask(page->_unblockUser("anna.koster", "Anna Koster")));
    QCOMPARE(bannerText(), QString("Failed to unblock user"));
    QVERIFY(page->blockedUsers().contains("anna.koster"));

    // The blocked-users sheet's Unblock brings the conversation back.
    (void)page->_showBlockedUsersModal(true);
    QTRY_VERIFY(topSheet(QStringLiteral("unblock_anna.koster")));
    press(topSheet(QStringLiteral("unblock_anna.koster")));
    QTRY_COMPARE(bannerText(), QString("anna.koster has been unblocked"));
    QVERIFY(itemIds(*page).contains("direct_anna.koster"));
    QTRY_VERIFY(!topSheet(QStringLiteral("unblock_anna.koster")));
    QVERIFY(topSheet(QStringLiteral("unblock_spam.caller")));

    // A refused block changes nothing.
    server().setFault("/api/blocked-users/block", ds::Fault{.status = 500, .times = 1});
    QVERIFY(waitForTask(page->_blockUser("sanne.visser", "Sanne")));
    QCOMPARE(bannerText(), QString("Failed to block user"));
    QVERIFY(!page->blockedUsers().contains("sanne.visser"));
  }

  void failedLoadsLeaveTheAssistant_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");  // replaces the reply when set
    QTest::addRow("server error") << 500 << "";
    QTest::addRow("refused") << 403 << "";
    QTest::addRow("error page") << 0 << "<html>down</html>";
  }
  void failedLoadsLeaveTheAssistant() {
    QFETCH(int, status);
    QFETCH(QString, body);
    ds::Fault fault;
    fault.status = status;
    if (!body.isEmpty()) fault.replaceBody = body.toStdString();
    server().setFault("/api/messages/user/:user", fault);
    auto page = openPage();
    QVERIFY(page->conversations().empty());
    QVERIFY(page->items().empty());
    QVERIFY(page->findChild<app::NuboEntryCard*>());
    QVERIFY(!page->header()->pillShown());
    // Pulling again after the fault is gone fills the list.
    server().clearFaults();
    QVERIFY(waitForTask(page->_refreshData()));
    QCOMPARE(page->items().size(), std::size_t(5));
  }

  void noUserNameNoRequest() {
    app::PreferenceStore::instance().remove("username");
    auto page = openPage();
    QVERIFY(page->conversations().empty());
    QTest::qWait(100);
    QCOMPARE(server().requestCount("/api/messages/user/:user"), 0);
  }

  void settingsSheetCounts() {
    app::PreferenceStore::instance().setStringList("movexa_pinned_chats",
                                                   {"order_58", "order_58", "g1"});
    auto page = openPage();
    QTRY_VERIFY(page->blockedUsers().size() == 1);
    QCOMPARE(page->pinnedChats().entries(), (QStringList{"order_58", "g1"}));
    (void)page->_showSettingsBottomSheet(true);
    QTRY_VERIFY(topSheet(QStringLiteral("messages_settings_sheet")));
    const auto subtitle = [](const char* name) {
      auto* row = topSheet<app::QuillonListTile>(QStringLiteral("settings_") + name);
      return row && row->subtitleLine() ? row->subtitleLine()->text() : QString();
    };
    QCOMPARE(subtitle("pinned"), QString("2 pinned"));
    QCOMPARE(subtitle("blocked"), QString("1 blocked"));
    QCOMPARE(subtitle("deleted"), QString("0 Deleted"));
    // A pinned chat that is not loaded is listed by its id.
    click(topSheet<app::QuillonListTile>(QStringLiteral("settings_pinned")));
    QTRY_VERIFY(topSheet(QStringLiteral("pinned_chats_sheet")));
    QStringList titles;
    for (auto* row : topSheet(QStringLiteral("pinned_chats_sheet"))
                         ->findChildren<app::QuillonListTile*>(QStringLiteral("entry_row"))) {
      titles << row->titleLine()->text();
    }
    QCOMPARE(titles, (QStringList{"order_58", "g1"}));
  }
};

TELLUMO_TEST_MAIN(TestMovexaMessagesPage)
#include "test_movexa_messages_page.moc"
