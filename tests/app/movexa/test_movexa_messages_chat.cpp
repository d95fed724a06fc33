// A driver's order and direct conversations over the stand-in: the read mark on opening, the
// load with its fall-back, own and partner bubbles, sending into the right conversation only,
// a failed send keeping its text, and the "#" shared-order picker.
#include <QLineEdit>
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_messages_page/conversation_sheet.h"
#include "modules/movexa/pages/movexa_messages_page/movexa_messages_page.h"
#include "movexa_test_support.h"
#include "shared/widgets/pushed_page_route.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"

using namespace tellumo;
using namespace tellumo::test;
namespace ds = tellumo::devserver;

class TestMovexaMessagesChat final : public QObject {
  Q_OBJECT

  std::unique_ptr<DriverEnvironment> _env;
  std::unique_ptr<app::MovexaMessagesPage> _page;
  QPointer<app::ConversationSheet> _sheet;

  ds::DevServer& server() { return _env->server.server(); }

  // Opens the conversation as its card does and waits for its messages.
  app::ConversationSheet* open(qint64 orderId, const QString& partner = {}) {
    _sheet = nullptr;
    connect(
        _page.get(), &app::MovexaMessagesPage::conversationOpened, this,
        [this](QWidget* sheet) { _sheet = qobject_cast<app::ConversationSheet*>(sheet); },
        Qt::SingleShotConnection);
    (void)_page->_showLiquidGlassBottomSheet(orderId, true, partner);
    [&] { QTRY_VERIFY(_sheet); }();
    [&] { QTRY_VERIFY_WITH_TIMEOUT(_sheet && !_sheet->isLoadingMessages(), 20000); }();
    return _sheet;
  }

  QList<app::MessageBubble*> bubbles(app::ConversationSheet* sheet) {
    QList<app::MessageBubble*> shown;
    for (auto* b : sheet->findChildren<app::MessageBubble*>()) {
      if (!b->isHidden()) shown << b;
    }
    return shown;
  }

  void type(app::ConversationSheet* sheet, const QString& text) {
    QLineEdit* line = sheet->input()->lineEdit();
    QVERIFY(line);
    line->setFocus();
    QTest::keyClicks(line, text);
  }

 private slots:
  void init() {
    // A fresh stand-in and preferences, the demo driver signed in, the tab loaded.
    _env = std::make_unique<DriverEnvironment>();
    _env->signIn();
    app::MovexaMessagesPage::setAnimationScaleForTesting(0);
    app::MovexaMessagesPage::setSendPauseForTesting(0);
    app::PushedPageRoute::setAnimationScaleForTesting(0);
    _page = std::make_unique<app::MovexaMessagesPage>();
    _page->resize(900, 900);
    _page->show();
    QTRY_VERIFY_WITH_TIMEOUT(!_page->isLoading(), 20000);
  }
  void cleanup() {
    _page.reset();
    _env.reset();
    app::MovexaMessagesPage::setAnimationScaleForTesting(1);
    app::MovexaMessagesPage::setSendPauseForTesting(500);
    app::PushedPageRoute::setAnimationScaleForTesting(1);
  }

  void orderChatReadMarkLoadAndSend() {
    app::ConversationSheet* sheet = open(5203);
    // Marked read at once and on the server.
    QCOMPARE(_page->summaryFor(5203, {})->value("message_count", Json()), Json(0));
    QTRY_COMPARE(server().requestCount("/api/messages/orders/5203/mark-read"), 1);
    QCOMPARE(sheet->subtitleText(), QString("Order #5203"));
    QCOMPARE(sheet->badgeText(), QString("Seller"));
    QTRY_COMPARE(sheet->titleText(), QString("Hof Meyer"));
    QCOMPARE(sheet->chatId(), QString("order_5203"));
    QCOMPARE(bubbles(sheet).size(), 2);
    QVERIFY(!bubbles(sheet).first()->isMine());
    QCOMPARE(bubbles(sheet).first()->orderTag(), QString("#5203"));

    type(sheet, "On my way");
    QVERIFY(waitForTask(sheet->send()));
    QCOMPARE(sheet->input()->text(), QString());
    QCOMPARE(sheet->refreshCounter(), 1);
    QCOMPARE(bubbles(sheet).size(), 3);
    QVERIFY(bubbles(sheet).last()->isMine());
    QCOMPARE(bubbles(sheet).last()->text(), QString("On my way"));
    // The post went to this order and its partner.
    QCOMPARE(server().requestCount("/api/messages/orders/5203/messages"), 1);
    const Json last =
        server().withState([](ds::DevState& s) { return s.messengerMessages.back(); });
    QCOMPARE(last.value("receiver", ""), std::string("hof.meyer"));
    QCOMPARE(last.value("order_id", Json()), Json(5203));

    // Closing reloads the list.
    const int loads = server().requestCount("/api/messages/user/:user");
    emit sheet->closeRequested();
    QTRY_VERIFY(server().requestCount("/api/messages/user/:user") > loads);
    QTRY_VERIFY(!_page->isChatOpen());
  }

  void orderChatFallsBackToTheOrderMessages() {
    server().setFault("/api/messages/user/:me/:partner", ds::Fault{.status = 500});
    app::ConversationSheet* sheet = open(5203);
    QCOMPARE(server().requestCount("/api/messages/orders/5203/messages"), 1);
    QCOMPARE(sheet->messages().size(), std::size_t(2));
  }

  void directChatOwnBubblesAndFailedSend() {
    app::ConversationSheet* sheet = open(0, "sanne.visser");
    QTRY_COMPARE(server().requestCount("/api/messages/direct/demo.driver/sanne.visser/mark-read"),
                 1);
    QCOMPARE(sheet->subtitleText(), QString("Direct Message"));
    QCOMPARE(sheet->badgeText(), QString("Driver"));
    QCOMPARE(sheet->partnerType(), QString("driver"));
    QCOMPARE(bubbles(sheet).size(), 2);
    QVERIFY(bubbles(sheet)[0]->isMine());
    QVERIFY(!bubbles(sheet)[1]->isMine());

    // A refused send keeps the text, says so and still reloads.
    server().setFault("/api/messages/direct", ds::Fault{.status = 500, .times = 1});
    type(sheet, "Address follows");
    QVERIFY(waitForTask(sheet->send()));
    QCOMPARE(sheet->input()->text(), QString("Address follows"));
    QCOMPARE(bannerText(), QString("Failed to send message"));
    QCOMPARE(sheet->refreshCounter(), 1);
    QCOMPARE(bubbles(sheet).size(), 2);
    // Sent again it goes, with the partner's kind.
    QVERIFY(waitForTask(sheet->send()));
    QCOMPARE(sheet->input()->text(), QString());
    QCOMPARE(bubbles(sheet).size(), 3);
    const Json last =
        server().withState([](ds::DevState& s) { return s.messengerMessages.back(); });
    QCOMPARE(last.value("receiver_type", ""), std::string("driver"));
  }

  void noTargetSendsNothing() {
    // A direct chat without a summary: no partner, no order, nothing to post to.
    auto* sheet = new app::ConversationSheet(_page.get(), 0, "ghost", true);
    std::unique_ptr<app::ConversationSheet> owned(sheet);
    QTRY_VERIFY(!sheet->isLoadingMessages());
    QVERIFY(sheet->messages().empty());
    sheet->input()->setText("Hello?");
    QVERIFY(waitForTask(sheet->send()));
    QCOMPARE(bannerText(), QString("Failed to send message"));
    QCOMPARE(sheet->input()->text(), QString("Hello?"));
    QCOMPARE(server().requestCount("/api/messages/direct"), 0);
    QCOMPARE(server().requestCount("/api/messages/orders/:id/messages"), 0);
  }

  void sharedOrderPicker() {
    app::ConversationSheet* sheet = open(5203);
    type(sheet, "Load #");
    QTRY_VERIFY(sheet->pickerBox()->isVisibleTo(sheet));
    QCOMPARE(server().requestCount("/api/messages/shared-orders/demo.driver/hof.meyer"), 1);
    type(sheet, "1");
    QTest::qWait(100);
    QVERIFY(sheet->pickerShown());
    QCOMPARE(server().requestCount("/api/messages/shared-orders/demo.driver/hof.meyer"), 1);
    // Every "#" gone hides it.
    sheet->input()->lineEdit()->backspace();
    sheet->input()->lineEdit()->backspace();
    QTRY_VERIFY(!sheet->pickerShown());
    type(sheet, "#");
    QTRY_VERIFY(sheet->pickerBox()->isVisibleTo(sheet));
    auto* row = sheet->findChild<app::QuillonTap*>("shared_order_5203");
    QVERIFY(row);
    sheet->pickOrder(Json{{"order_id", 5203}});
    QCOMPARE(sheet->input()->text(), QString("Load "));
    QCOMPARE(sheet->orderReference(), std::optional<qint64>(5203));
    QVERIFY(!sheet->pickerShown());
    QVERIFY(sheet->findChild<QWidget*>("order_reference_chip")->isVisibleTo(sheet));
    sheet->clearReference();
    QVERIFY(!sheet->orderReference());
  }
};

TELLUMO_TEST_MAIN(TestMovexaMessagesChat)
#include "test_movexa_messages_chat.moc"
