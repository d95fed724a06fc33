// The driver's Messages tab over the stand-in: the list with its unread counts and blocked
// partners, partner lookups with their fall-backs and sharing, pins, hiding and Restore across a
// restart of the preference store, blocks and unblocks with their status rules, failed loads,
// and the settings sheet's counts.
#include <QImage>
#include <QLabel>
#include <QtTest>
#include "support/test_main.h"

#include <QLineEdit>

#include "modules/movexa/pages/movexa_messages_page/group_chat_page.h"
#include "modules/movexa/pages/movexa_messages_page/messages_widgets.h"
#include "modules/movexa/pages/movexa_messages_page/movexa_messages_page.h"
#include "modules/movexa/pages/movexa_messages_page/new_chat.h"
#include "movexa_test_support.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/pushed_page_route.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_swipe_action.h"
#include "shared/widgets/quillon_text_field.h"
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
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading() && page->groupLoads() > 0, 20000); }();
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

  app::GroupChatCard* groupCardOf(app::MovexaMessagesPage& page, const QString& groupId) {
    for (auto* row :
         page.findChildren<app::QuillonSwipeAction*>(QStringLiteral("group_") + groupId)) {
      if (row->isVisibleTo(&page)) return row->findChild<app::GroupChatCard*>();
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

  // Rows of a list enter together: one built part-way through its list's entrance joins it
  // there, one built after its own entrance would have ended is at rest, without a fading picture.
  void entranceJoinsTheList_data() {
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<bool>("animates");
    QTest::newRow("with the list") << 0 << true;
    QTest::newRow("part-way") << 300 << true;
    QTest::newRow("after it ended") << 600 << false;
    QTest::newRow("long after") << 60000 << false;
  }
  void entranceJoinsTheList() {
    QFETCH(int, elapsedMs);
    QFETCH(bool, animates);
    app::MovexaMessagesPage::setAnimationScaleForTesting(1);
    auto* child = new QWidget;
    app::AnimatedChatCard card(child, 500, nullptr, QPoint(0, 30), elapsedMs);
    card.resize(200, 60);
    QCOMPARE(child->graphicsEffect() != nullptr, animates);
    if (!animates) {
      QCOMPARE(card.progress(), 1.0);
      QCOMPARE(child->pos(), QPoint(0, 0));
      return;
    }
    // Part-way in, the row is already partly in place; at the start, not yet.
    if (elapsedMs > 0) {
      QVERIFY(card.progress() > 0.5 && card.progress() < 1);
    } else {
      QCOMPARE(card.progress(), 0.0);
    }
    QTRY_COMPARE(card.progress(), 1.0);
    QVERIFY(!child->graphicsEffect());
    QCOMPARE(child->pos(), QPoint(0, 0));
  }

  void listLeavesOutBlockedPartners() {
    auto page = openPage();
    // The stand-in's blocked caller wrote last, but is neither listed nor counted.
    QTRY_VERIFY(page->blockedUsers().contains("spam.caller"));
    // Groups come first.
    QCOMPARE(itemIds(*page), (QStringList{"grp-night-riders", "direct_anna.koster", "order_5203",
                                          "order_5120", "order_4471", "direct_sanne.visser"}));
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
    // The pin sits on the avatar: 18 by 18 over its top-right corner, 2 outside it.
    {
      app::OrderChatCard* card = cardOf(*page, "direct_sanne.visser");
      app::AvatarBadge* badge = card->avatarBadge();
      QVERIFY(badge && badge->isVisibleTo(card));
      QCOMPARE(badge->glyph(), app::QuillonGlyph::Pin);
      QCOMPARE(badge->size(), QSize(18, 18));
      const QRect avatar(card->avatar()->mapTo(card, QPoint()), card->avatar()->size());
      const QRect at(badge->mapTo(card, QPoint()), badge->size());
      QCOMPARE(at.right(), avatar.right() + 2);
      QCOMPARE(at.top(), avatar.top() - 2);
    }
    QCOMPARE(app::PreferenceStore::instance().getStringList("movexa_pinned_chats"),
             std::optional<QStringList>(QStringList{"direct_sanne.visser"}));
    page->_togglePinChat("direct_sanne.visser");
    QCOMPARE(bannerText(), QString("Chat unpinned"));
    QCOMPARE(itemIds(*page).last(), QString("direct_sanne.visser"));
    // Unpinned cards carry the partner's type on the avatar's bottom-right corner instead.
    const std::map<std::string, app::QuillonGlyph> glyphs = {
        {"business", app::QuillonGlyph::Buildings}, {"movexa", app::QuillonGlyph::CubeBox}};
    int typed = 0;
    for (const QString& id : itemIds(*page)) {
      if (!id.startsWith(u"order_") && !id.startsWith(u"direct_")) continue;
      // The list is built again after the unpin.
      QTRY_VERIFY(cardOf(*page, id) && !cardOf(*page, id)->pinShown());
      app::OrderChatCard* card = cardOf(*page, id);
      app::AvatarBadge* badge = card->avatarBadge();
      QVERIFY(badge);
      const std::string type = card->summary().value("other_user_type", std::string());
      const auto glyph = glyphs.find(type);
      QCOMPARE(badge->glyph(), glyph == glyphs.end() ? app::QuillonGlyph::Person : glyph->second);
      QCOMPARE(badge->size(), QSize(16, 16));
      const QRect avatar(card->avatar()->mapTo(card, QPoint()), card->avatar()->size());
      QCOMPARE(QRect(badge->mapTo(card, QPoint()), badge->size()).bottomRight(),
               avatar.bottomRight());
      ++typed;
    }
    QVERIFY2(typed >= 4, qPrintable(itemIds(*page).join(u',')));
  }

  // The header's second button is the "…" of the settings sheet: three dots side by side, not
  // a gear (a ring has ink above and below its middle too).
  void settingsButtonShowsThreeDots() {
    auto page = openPage();
    QWidget* button = page->header()->settingsButton();
    QTRY_VERIFY(button->isVisible());
    const QImage shot = button->grab().toImage();
    const QColor ground = shot.pixelColor(shot.width() / 2, 2);
    const auto inked = [&](int x, int y) {
      return std::abs(shot.pixelColor(x, y).lightness() - ground.lightness()) > 90;
    };
    const auto runs = [&](bool across) {
      int count = 0;
      bool in = false;
      const int n = across ? shot.width() : shot.height();
      for (int i = 0; i < n; ++i) {
        const bool ink = across ? inked(i, shot.height() / 2) : inked(shot.width() / 2, i);
        if (ink && !in) ++count;
        in = ink;
      }
      return count;
    };
    QCOMPARE(runs(true), 3);
    QCOMPARE(runs(false), 1);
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

  void groupRowsAndHiddenGroups() {
    {
      auto page = openPage();
      QTRY_VERIFY(groupCardOf(*page, "grp-night-riders"));
      app::GroupChatCard* card = groupCardOf(*page, "grp-night-riders");
      QCOMPARE(card->titleText(), QString("Night Riders"));
      QCOMPARE(card->summaryText(),
               QString("4 members • Thanks! Mind the loading dock at the back."));
      QVERIFY(card->hostShown());
      QVERIFY(!card->pinShown());
      QCOMPARE(card->timeText(), QString("1.3"));
      page->_togglePinChat("grp-night-riders");
      QTRY_VERIFY(groupCardOf(*page, "grp-night-riders") &&
                  groupCardOf(*page, "grp-night-riders")->pinShown());
      // Hidden at once, and never listed again though the server still returns it.
      QVERIFY(waitForTask(page->_deleteChat("grp-night-riders")));
      QVERIFY(page->groups().empty());
      QVERIFY(waitForTask(page->_loadUserGroups()));
      QVERIFY(page->groups().empty());
      QVERIFY(!itemIds(*page).contains("grp-night-riders"));
    }
    app::PreferenceStore::instance().reload();
    auto page = openPage();
    QVERIFY(page->groups().empty());
    QCOMPARE(server().requestCount("/api/movexa-groups/user/demo.driver"), 3);

    // A record without its optional keys.
    app::GroupChatCard bare(Json{{"groupId", "g"}}, false, true, QString());
    QCOMPARE(bare.titleText(), QString("Group Chat"));
    QCOMPARE(bare.summaryText(), QString("0 members • Tap to open chat"));
    QVERIFY(!bare.hostShown());
    QCOMPARE(bare.timeText(), QString());
  }

  void failedGroupLoads_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<QString>("body");  // replaces the reply when set
    QTest::addColumn<bool>("kept");
    QTest::addRow("refused: kept") << 500 << false << "" << true;
    QTest::addRow("not found: kept") << 404 << false << "" << true;
    QTest::addRow("error page: emptied") << 0 << false << "<html>down</html>" << false;
    QTest::addRow("cut off: emptied") << 0 << true << "" << false;
  }
  void failedGroupLoads() {
    QFETCH(int, status);
    QFETCH(bool, drop);
    QFETCH(QString, body);
    QFETCH(bool, kept);
    auto page = openPage();
    QCOMPARE(page->groups().size(), std::size_t(1));
    ds::Fault fault;
    fault.status = status;
    fault.dropConnection = drop;
    if (!body.isEmpty()) fault.replaceBody = body.toStdString();
    server().setFault("/api/movexa-groups/user/:user", fault);
    QVERIFY(waitForTask(page->_refreshData()));
    QCOMPARE(page->groups().size(), std::size_t(kept ? 1 : 0));
    // The tab stays usable: the conversations came as ever.
    QCOMPARE(page->conversations().size(), std::size_t(6));
  }

  void newGroupOpensOnce() {
    app::MovexaMessagesPage::setNewGroupWaitForTesting(300);
    app::PreferenceStore::instance().setString("new_group_to_open", "grp-night-riders");
    auto page = std::make_unique<app::MovexaMessagesPage>();
    QPointer<app::GroupChatPage> opened;
    connect(page.get(), &app::MovexaMessagesPage::groupChatOpened, this,
            [&opened](QWidget* p) { opened = qobject_cast<app::GroupChatPage*>(p); });
    page->resize(900, 1000);
    page->show();
    // Removed before the wait.
    QVERIFY(!app::PreferenceStore::instance().containsKey("new_group_to_open"));
    QTRY_VERIFY_WITH_TIMEOUT(opened, 20000);
    QCOMPARE(opened->groupId(), QString("grp-night-riders"));
    QCOMPARE(page->groupChatOpenCount(), 1);
    QVERIFY(page->isChatOpen());
    page.reset();

    // The next start opens nothing; nor does a key naming a group that is not listed.
    auto again = openPage();
    app::PreferenceStore::instance().setString("new_group_to_open", "grp-gone");
    auto third = openPage();
    QTest::qWait(500);
    QCOMPARE(again->groupChatOpenCount(), 0);
    QCOMPARE(third->groupChatOpenCount(), 0);
    QVERIFY(!app::PreferenceStore::instance().containsKey("new_group_to_open"));
    app::MovexaMessagesPage::setNewGroupWaitForTesting(app::MovexaMessagesPage::kNewGroupWaitMs);
  }

  void darkSettingsButtonShowsItsCircle() {
    QVERIFY(app::AppSettings::instance().setSelectedTheme("Dark"));
    auto page = openPage();
    QWidget* button = page->header()->settingsButton();
    QTRY_VERIFY(button->isVisible());
    // The header fades in on start; the circle is judged once it is fully drawn.
    QTRY_COMPARE_WITH_TIMEOUT(page->header()->opacity(), 1.0, 20000);
    const QImage shot = page->grab().toImage();
    const QPoint origin = button->mapTo(page.get(), QPoint());
    // Inside the circle but off the glyph, and beside the button.
    const QColor inside = shot.pixelColor(origin + QPoint(5, button->height() / 2));
    const QColor outside = shot.pixelColor(origin + QPoint(-4, button->height() / 2));
    QVERIFY2(inside.lightness() > outside.lightness() + 15,
             qPrintable(inside.name() + " " + outside.name()));
    QVERIFY(app::AppSettings::instance().setSelectedTheme("Light"));
  }

  void newChatSearchAndPage() {
    app::PushedPageRoute::setAnimationScaleForTesting(0);
    auto page = openPage();
    QPointer<app::NewChatSheet> sheet;
    connect(page.get(), &app::MovexaMessagesPage::newChatSheetShown, this,
            [&sheet](QWidget* s) { sheet = qobject_cast<app::NewChatSheet*>(s); });
    press(page->header()->newChatButton());
    QTRY_VERIFY(sheet);
    QCOMPARE(sheet->bodyState(), QString("start"));
    // The sheet stands at 82 % of the window, its field takes the keys at once, and the field's
    // outline runs around the whole search bar: magnifier and clear button lie inside it.
    QTRY_VERIFY(sheet->isVisible());
    QVERIFY2(sheet->height() >= int(page->window()->height() * 0.82) - 1,
             qPrintable(QStringLiteral("%1 of %2").arg(sheet->height()).arg(page->window()->height())));
    QTRY_VERIFY(sheet->field()->lineEdit()->hasFocus());
    QLineEdit* line = sheet->field()->lineEdit();
    line->setFocus();
    // The answer to "s" comes last and is dropped: the field says "anna" by then.
    server().setFault("/api/search/all-users", ds::Fault{.delayMs = 1500, .times = 1});
    QTest::keyClicks(line, "s");
    QCOMPARE(sheet->bodyState(), QString("searching"));
    line->backspace();
    QCOMPARE(sheet->bodyState(), QString("start"));
    QTest::keyClicks(line, "anna");
    QTRY_COMPARE_WITH_TIMEOUT(sheet->bodyState(), QString("hits"), 20000);
    {
      // Magnifier, text and clear button share the field's one outline.
      auto* clearButton = sheet->findChild<QWidget*>(QStringLiteral("new_chat_clear"));
      QTRY_VERIFY(clearButton && clearButton->isVisible());
      const QRect field(QPoint(), sheet->field()->size());
      QVERIFY(field.contains(QRect(clearButton->mapTo(sheet->field(), QPoint()), clearButton->size())));
      const int textLeft = line->mapTo(sheet->field(), QPoint()).x();
      QVERIFY(clearButton->mapTo(sheet->field(), QPoint()).x() > textLeft);
      QVERIFY(textLeft >= 30);
    }
    QTRY_COMPARE_WITH_TIMEOUT(server().requestCount("/api/search/all-users"), 5, 20000);
    QTest::qWait(1800);
    QCOMPARE(sheet->hits().size(), std::size_t(1));
    QCOMPARE(sheet->hits()[0].value("username", ""), std::string("anna.koster"));
    QTest::keyClicks(line, "zz");
    QTRY_COMPARE_WITH_TIMEOUT(sheet->bodyState(), QString("none"), 20000);
    sheet->clear();
    QCOMPARE(sheet->bodyState(), QString("start"));
    QTest::keyClicks(line, "anna");
    QTRY_COMPARE_WITH_TIMEOUT(sheet->bodyState(), QString("hits"), 20000);

    // A hit opens the direct chat with that user.
    QPointer<app::NewChatPage> chat;
    connect(page.get(), &app::MovexaMessagesPage::newChatOpened, this,
            [&chat](QWidget* p) { chat = qobject_cast<app::NewChatPage*>(p); });
    auto* hit = sheet->findChild<app::QuillonListTile*>("hit_anna.koster");
    QVERIFY(hit);
    QTRY_VERIFY(hit->isVisible());
    click(hit);
    QTRY_VERIFY(chat);
    QVERIFY(page->isChatOpen());
    QCOMPARE(chat->partner(), QString("anna.koster"));
    QCOMPARE(chat->chipText(), QString("Buyer"));
    QTRY_VERIFY_WITH_TIMEOUT(!chat->isLoadingMessages(), 20000);
    QCOMPARE(chat->messages().size(), std::size_t(1));

    server().setFault("/api/messages/direct", ds::Fault{.status = 500, .times = 1});
    chat->input()->setText("Before noon, yes");
    QVERIFY(waitForTask(chat->send()));
    QCOMPARE(bannerText(), QString("Failed to send message"));
    QCOMPARE(chat->input()->text(), QString("Before noon, yes"));
    QVERIFY(waitForTask(chat->send()));
    QCOMPARE(bannerText(), QString("Message sent"));
    QCOMPARE(chat->input()->text(), QString());
    QCOMPARE(chat->messages().size(), std::size_t(2));
    QCOMPARE(chat->reloadCounter(), 2);

    const int loads = server().requestCount("/api/messages/user/:user");
    emit chat->closeRequested();
    QTRY_VERIFY(!page->isChatOpen());
    QTRY_VERIFY(server().requestCount("/api/messages/user/:user") > loads);
    QVERIFY(!page->isHeaderHidden());
    app::PushedPageRoute::setAnimationScaleForTesting(1);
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
    QCOMPARE(itemIds(*page), QStringList{"grp-night-riders"});
    QVERIFY(page->findChild<app::NuboEntryCard*>());
    QVERIFY(!page->header()->pillShown());
    // Pulling again after the fault is gone fills the list.
    server().clearFaults();
    QVERIFY(waitForTask(page->_refreshData()));
    QCOMPARE(page->items().size(), std::size_t(6));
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
