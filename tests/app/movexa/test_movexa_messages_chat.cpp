// A driver's order and direct conversations over the stand-in: the read mark on opening, the
// load with its fall-back, own and partner bubbles, sending into the right conversation only,
// a failed send keeping its text, and the "#" shared-order picker.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <QScrollBar>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_messages_page/attachment_views.h"
#include "modules/movexa/pages/movexa_messages_page/conversation_sheet.h"
#include "modules/movexa/pages/movexa_messages_page/group_chat_page.h"
#include "modules/movexa/pages/movexa_messages_page/messages_widgets.h"
#include "modules/movexa/pages/movexa_messages_page/movexa_messages_page.h"
#include "modules/movexa/pages/movexa_messages_page/nubo_ai_chat_page.h"
#include "movexa_test_support.h"
#include "shared/widgets/network_image_view.h"
#include "shared/widgets/pushed_page_route.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/window_buttons_corner.h"

using namespace tellumo;
using namespace tellumo::test;
namespace ds = tellumo::devserver;

namespace {

QByteArray pngBytes(QColor color) {
  QImage image(32, 24, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

}  // namespace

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

  // Opens the group chat as its row does and waits for its messages.
  app::GroupChatPage* openGroup(const Json& group, bool isLight = true) {
    QPointer<app::GroupChatPage> page;
    connect(
        _page.get(), &app::MovexaMessagesPage::groupChatOpened, this,
        [&page](QWidget* p) { page = qobject_cast<app::GroupChatPage*>(p); },
        Qt::SingleShotConnection);
    (void)_page->_showGroupChatBottomSheet(group, isLight);
    [&] { QTRY_VERIFY(page); }();
    [&] { QTRY_VERIFY_WITH_TIMEOUT(page && !page->isLoadingMessages(), 20000); }();
    return page;
  }

  // The group page's bubbles from the top down, as shown.
  QList<app::GroupMessageBubble*> groupBubbles(app::GroupChatPage* page) {
    QList<app::GroupMessageBubble*> shown;
    for (auto* b : page->findChildren<app::GroupMessageBubble*>()) {
      if (b->isVisibleTo(page)) shown << b;
    }
    std::sort(shown.begin(), shown.end(), [page](QWidget* a, QWidget* b) {
      return a->mapTo(page, QPoint()).y() < b->mapTo(page, QPoint()).y();
    });
    return shown;
  }

  // Adds a message of Hof Meyer to order 5203's chat.
  void addOrderMessage(Json fields) {
    server().withState([&fields](ds::DevState& s) {
      Json message{{"id", 900 + int(s.messengerMessages.size())},
                   {"sender", "hof.meyer"},
                   {"receiver", "demo.driver"},
                   {"sender_type", "business"},
                   {"receiver_type", "movexa"},
                   {"order_id", 5203},
                   {"isRead", true},
                   {"created_at", "2026-01-01T10:00:00Z"}};
      for (auto it = fields.begin(); it != fields.end(); ++it) message[it.key()] = it.value();
      s.messengerMessages.push_back(std::move(message));
    });
  }

  void storeFile(const std::string& path, const QByteArray& bytes, const std::string& type) {
    server().withState([&](ds::DevState& s) {
      s.accountUploads[path] = ds::DevState::AccountUpload{type, bytes.toStdString()};
    });
  }

  // Picks `row` ("photo", "document") in the attachment menu, and `source` in the image source
  // sheet when one is given.
  void pickAttachment(app::ConversationSheet* sheet, const QString& row,
                      const QString& source = {}) {
    QList<QPointer<QWidget>> shown;
    auto watch = connect(_page.get(), &app::MovexaMessagesPage::attachmentSheetShown, this,
                         [&shown](QWidget* s) { shown << s; });
    click(sheet->addButton());
    QTRY_COMPARE(shown.size(), 1);
    auto* entry = shown[0]->findChild<app::QuillonListTile*>("attachment_menu_" + row);
    QVERIFY(entry);
    QTRY_VERIFY(entry->isVisible());
    click(entry);
    if (!source.isEmpty()) {
      QTRY_COMPARE(shown.size(), 2);
      auto* choice = shown[1]->findChild<app::QuillonListTile*>("image_source_" + source);
      QVERIFY(choice);
      QTRY_VERIFY(choice->isVisible());
      click(choice);
    }
    disconnect(watch);
  }

  Json lastStoredMessage() {
    return server().withState([](ds::DevState& s) { return s.messengerMessages.back(); });
  }

  QList<app::ChatImageBubble*> images(QWidget* sheet) {
    QList<app::ChatImageBubble*> shown = sheet->findChildren<app::ChatImageBubble*>();
    std::sort(shown.begin(), shown.end(), [sheet](QWidget* a, QWidget* b) {
      return a->mapTo(sheet, QPoint()).y() < b->mapTo(sheet, QPoint()).y();
    });
    return shown;
  }

  QList<app::MessageBubble*> bubbles(app::ConversationSheet* sheet) {
    QList<app::MessageBubble*> shown;
    for (auto* b : sheet->findChildren<app::MessageBubble*>()) {
      // Rows of an earlier load are hidden until they are deleted.
      if (b->isVisibleTo(sheet)) shown << b;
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
    QTRY_VERIFY_WITH_TIMEOUT(!_page->isLoading() && _page->groupLoads() > 0, 20000);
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

  void groupChatShowsMembersAndSends() {
    const Json group = _page->groups().front();
    app::GroupChatPage* page = openGroup(group);
    QVERIFY(_page->isChatOpen());
    QCOMPARE(page->displayName(), QString("Night Riders"));
    QTRY_COMPARE(groupBubbles(page).size(), 3);
    QList<app::GroupMessageBubble*> shown = groupBubbles(page);
    // Oldest at the top, the driver's own in between.
    QVERIFY(!shown[0]->isMine());
    QVERIFY(shown[1]->isMine());
    QCOMPARE(shown[1]->nameText(), QString());
    // Members without a profile keep the name they gave; each is looked up once.
    QTRY_COMPARE(server().requestCount("/api/driver/user-data/2011"), 1);
    QCOMPARE(shown[0]->nameText(), QString("Sanne Visser"));
    QCOMPARE(shown[0]->kindText(), QString("B"));
    QCOMPARE(server().requestCount("/api/users/profile/2011"), 1);
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("grp_msg_1_3")));

    // Blanks send nothing and load nothing.
    page->input()->setText("   ");
    QVERIFY(waitForTask(page->send()));
    QCOMPARE(page->reloadCounter(), 0);
    QCOMPARE(server().requestCount("/api/groups/grp-night-riders/messages"), 1);

    page->input()->setText("  Dock is free  ");
    QVERIFY(waitForTask(page->send()));
    QCOMPARE(page->input()->text(), QString());
    QCOMPARE(page->reloadCounter(), 1);
    QTRY_COMPARE(groupBubbles(page).size(), 4);
    QVERIFY(groupBubbles(page).last()->isMine());
    const Json stored = server().withState([](ds::DevState& s) {
      for (const Json& g : s.movexaGroups) {
        if (g.value("groupId", "") == "grp-night-riders") return g["messages"].back();
      }
      return Json();
    });
    QCOMPARE(stored.value("message_text", ""), std::string("Dock is free"));
    QCOMPARE(stored.value("sender_id", ""), std::string("demo.driver"));
    QCOMPARE(stored.value("sender_name", ""), std::string("demo.driver"));

    // A refused send puts the text back, says so and still reloads.
    server().setFault("/api/groups/:group/messages", ds::Fault{.status = 500, .times = 1});
    page->input()->setText("Second try");
    const int loads = server().requestCount("/api/groups/:group/messages");
    QVERIFY(waitForTask(page->send()));
    QCOMPARE(page->input()->text(), QString("Second try"));
    QCOMPARE(bannerText(), QString("Failed to send message"));
    QCOMPARE(page->reloadCounter(), 2);
    QCOMPARE(server().requestCount("/api/groups/:group/messages"), loads + 2);

    // Closing reloads the conversations, not the groups.
    const int lists = server().requestCount("/api/messages/user/:user");
    const int groups = server().requestCount("/api/movexa-groups/user/:user");
    emit page->closeRequested();
    QTRY_VERIFY(server().requestCount("/api/messages/user/:user") > lists);
    QTRY_VERIFY(!_page->isChatOpen());
    QCOMPARE(server().requestCount("/api/movexa-groups/user/:user"), groups);

    // Opened again, the bubbles play their entrance again under new keys.
    app::GroupChatPage* again = openGroup(group);
    QTRY_VERIFY(again->findChild<QWidget*>(QStringLiteral("grp_msg_2_3")));
    QCOMPARE(_page->groupChatOpenCount(), 2);
  }

  void groupChatRecords() {
    // Profiles, order tags, and own messages in another letter case.
    server().withState([](ds::DevState& s) {
      s.movexaGroups.front()["messages"] =
          Json::array({Json{{"id", 7},
                            {"sender_id", "sanne.visser"},
                            {"sender_type", "movexa"},
                            {"message_text", "Tagged"},
                            {"order_id", 12}},
                       Json{{"sender_id", "2013"}, {"message_text", "No name"}, {"order_id", 0}},
                       Json{{"id", 9}, {"sender_id", "DEMO.DRIVER"}, {"message_text", "Mine"}}});
    });
    app::GroupChatPage* page = openGroup(_page->groups().front());
    QTRY_COMPARE(groupBubbles(page).size(), 3);
    const QList<app::GroupMessageBubble*> shown = groupBubbles(page);
    QCOMPARE(shown[0]->orderTag(), QString("Order #12"));
    QTRY_COMPARE(shown[0]->kindText(), QString("D"));
    QVERIFY(shown[0]->avatar()->showsPicture());
    QCOMPARE(shown[1]->orderTag(), QString());
    QTRY_COMPARE(server().requestCount("/api/driver/user-data/2013"), 1);
    QCOMPARE(shown[1]->nameText(), QString("Member"));
    QVERIFY(shown[2]->isMine());
    // Without an `id` the key takes the position from the bottom.
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("grp_msg_1_1")));
  }

  // The group page is painted as opaque, so what lies beneath it is not painted at each frame of
  // a scroll: it must cover every pixel of itself, in both themes, scrolled or not.
  void groupChatPageCoversAllOfItself() {
    for (const bool isLight : {true, false}) {
      app::GroupChatPage* page = openGroup(_page->groups().front(), isLight);
      page->resize(420, 640);
      QTRY_VERIFY(!groupBubbles(page).isEmpty());
      QVERIFY(page->testAttribute(Qt::WA_OpaquePaintEvent));
      QScrollBar* bar = page->scrollArea()->verticalScrollBar();
      for (const int value : {bar->maximum(), bar->minimum()}) {
        bar->setValue(value);
        QImage image(page->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        page->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int uncovered = 0;
        for (int y = 0; y < image.height(); ++y) {
          const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
          for (int x = 0; x < image.width(); ++x) uncovered += row[x] == qRgb(255, 0, 255);
        }
        QCOMPARE(uncovered, 0);
      }
    }
  }

  void groupChatLoadFailureShowsTheEmptyState() {
    server().setFault("/api/groups/:group/messages", ds::Fault{.status = 500});
    app::GroupChatPage* page = openGroup(Json{{"groupId", "grp-night-riders"}});
    QVERIFY(page->showsEmptyState());
    QCOMPARE(page->displayName(), QString("Unnamed Group"));
    // Without a group nothing is asked or posted.
    app::GroupChatPage* none = openGroup(Json::object());
    QVERIFY(none->showsEmptyState());
    none->input()->setText("Hello?");
    QVERIFY(waitForTask(none->send()));
    QCOMPARE(none->input()->text(), QString("Hello?"));
    QCOMPARE(server().requestCount("/api/groups/:group/messages"), 1);
  }

  void imageBubblesFallThroughAndFail() {
    app::NetworkImageView::clearCache();
    storeFile("chat-attachments/ok.png", pngBytes(Qt::red), "image/png");
    // The stores have lost the picture; the backend's second folder still has it.
    server().setFault("/object-store/*path", ds::Fault{.status = 404});
    server().setFault("/object-store-2/chat-attachments/:file", ds::Fault{.status = 404});
    const QString base = _env->server.baseUrl();
    addOrderMessage({{"message_type", "image"}, {"file_url", "/uploads/ok.png"}});
    addOrderMessage(
        {{"message_type", "image"}, {"file_url", "/uploads/chat-attachments/gone.png"}});
    // A host that refuses the connection (a status that came with a cut body still names it).
    addOrderMessage({{"message_type", "image"},
                     {"file_url", "http://127.0.0.2:1/backend/uploads/cut.png"}});
    addOrderMessage({{"message_type", "image"}, {"message_text", "no address here"}});
    app::ConversationSheet* sheet = open(5203);
    QTRY_COMPARE(images(sheet).size(), 4);
    const QList<app::ChatImageBubble*> shown = images(sheet);
    using State = app::ChatImageBubble::State;
    QTRY_VERIFY_WITH_TIMEOUT(shown[0]->state() == State::Loaded, 20000);
    QCOMPARE(shown[0]->source(), base + "/backend/uploads/chat-attachments/ok.png");
    // Both stores, then the stand-in's two upload folders: the base and the default backend are
    // the one stand-in here, so its addresses come once.
    QCOMPARE(shown[0]->candidates().size(), 4);
    QCOMPARE(shown[0]->candidates().filter(base + "/uploads/chat-attachments/ok.png").size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(shown[1]->state() == State::Failed, 20000);
    QCOMPARE(shown[1]->statusText(), QString("Image unavailable"));
    QCOMPARE(shown[1]->detailText(), QString("Image not found"));
    QTRY_VERIFY_WITH_TIMEOUT(shown[2]->state() == State::Failed, 20000);
    QCOMPARE(shown[2]->detailText(), QString("Network error"));
    QCOMPARE(shown[3]->state(), State::NoAddress);
    QCOMPARE(shown[3]->statusText(), QString("Image not available"));
    // Images are fetched without the session's token.
    int imageRequests = 0;
    for (const ds::RecordedRequest& r : server().recordedRequests()) {
      if (r.path != "/uploads/chat-attachments/gone.png") continue;
      ++imageRequests;
      QVERIFY(!r.authorization);
      QCOMPARE(r.userAgent, std::string("Mozilla/5.0"));
    }
    QCOMPARE(imageRequests, 1);

    // The viewer starts again at the first candidate and saves what the first answer gives.
    QPointer<app::ChatImageViewer> viewer;
    connect(_page.get(), &app::MovexaMessagesPage::imageViewerOpened, this,
            [&viewer](QWidget* v) { viewer = qobject_cast<app::ChatImageViewer*>(v); });
    shown[0]->open();
    QTRY_VERIFY(viewer);
    QCOMPARE(viewer->candidates(), shown[0]->candidates());
    QTRY_VERIFY_WITH_TIMEOUT(viewer->hasPicture(), 20000);
    // It fills the window, with its close and download buttons on top.
    QTRY_VERIFY(viewer && viewer->isVisible());
    QWidget* top = _page->window();
    QCOMPARE(QRect(viewer->mapTo(top, QPoint()), viewer->size()), top->rect());
    for (const char* name : {"viewer_close", "viewer_download"}) {
      auto* control = viewer->findChild<QWidget*>(QString::fromLatin1(name));
      QVERIFY2(control && control->isVisible(), name);
      QVERIFY(control->mapTo(top, QPoint()).y() < 80);
    }
    viewer->setScale(9);
    QCOMPARE(viewer->scale(), 4.0);
    viewer->setScale(0.1);
    QCOMPARE(viewer->scale(), 0.5);
    click(viewer->findChild<QWidget*>(QStringLiteral("viewer_close")));
    QTRY_VERIFY(!viewer || !viewer->isVisible());
  }

  // A list built again (after a send) at the sheet's width gives every text bubble the height
  // of all its lines, the oldest ones too.
  void textBubblesKeepTheirLinesAfterAReload() {
    const QString long_ = QStringLiteral(
        "The loading dock at the back is open until five; please ring twice at the grey gate "
        "and ask for the cold store, we will help you load the pallets.");
    addOrderMessage({{"message_text", long_.toStdString()}});
    _page->resize(520, 900);
    app::ConversationSheet* sheet = open(5203);
    type(sheet, "The pallets are ready at gate 3.");
    QVERIFY(waitForTask(sheet->send()));
    QTRY_VERIFY(!sheet->isLoadingMessages());
    QTest::qWait(100);
    const QList<app::MessageBubble*> shown = bubbles(sheet);
    QVERIFY(shown.size() >= 3);
    int checked = 0;
    for (app::MessageBubble* bubble : shown) {
      // The row the list gives the bubble: what lies outside it is cut off.
      QWidget* row = bubble->parentWidget();
      for (QLabel* label : bubble->findChildren<QLabel*>()) {
        if (!label->wordWrap() || label->text().isEmpty()) continue;
        const int needed = label->heightForWidth(label->width());
        const int bottom = label->mapTo(row, QPoint()).y() + needed;
        QVERIFY2(label->height() >= needed && bottom <= row->height(),
                 qPrintable(QStringLiteral("%1: %2 of %3, ends at %4 in %5")
                                .arg(label->text().left(30))
                                .arg(label->height())
                                .arg(needed)
                                .arg(bottom)
                                .arg(row->height())));
        ++checked;
      }
    }
    QVERIFY(checked >= 3);
    // A short text keeps to one line while the bubble has room for it.
    bool shortOne = false;
    for (app::MessageBubble* bubble : shown) {
      if (bubble->text() != QStringLiteral("The pallets are ready at gate 3.")) continue;
      QLabel* label = bubble->messageLabel();
      QVERIFY(label);
      QVERIFY2(label->height() < 2 * QFontMetrics(label->font()).lineSpacing(),
               qPrintable(QString::number(label->height())));
      shortOne = true;
    }
    QVERIFY(shortOne);
  }

  void downloadsSaveOrSayWhy() {
    QTemporaryDir folder;
    app::MovexaMessagesPage::setDownloadFolderForTesting(folder.path());
    const QByteArray png = pngBytes(Qt::blue);
    storeFile("chat-attachments/keep.png", png, "image/png");
    const QString base = _env->server.baseUrl();
    // The first candidate is missing; the second answers.
    QVERIFY(waitForTask(_page->_downloadImage({base + "/uploads/chat-attachments/none.png",
                                               base + "/uploads/chat-attachments/keep.png"})));
    QCOMPARE(bannerText(), QString("Image saved successfully"));
    const QStringList saved = QDir(folder.path()).entryList(QDir::Files);
    QCOMPARE(saved.size(), 1);
    // Named after what the bytes are: a PNG is no ".jpg".
    QVERIFY2(saved[0].startsWith("Tellumo_Image_") && saved[0].endsWith(".png"),
             qPrintable(saved[0]));
    QFile file(folder.filePath(saved[0]));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), png);
    QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());

    // Every answer a 404: the status; no answer at all: the list.
    QVERIFY(waitForTask(_page->_downloadImage({base + "/uploads/chat-attachments/none.png"})));
    QCOMPARE(bannerText(), QString("Download failed: Failed to download image: 404"));
    // A cut body still came with its status; only a refused connection is no answer.
    QVERIFY(waitForTask(_page->_downloadImage({"http://127.0.0.1:1/uploads/chat-attachments/x.png"})));
    QCOMPARE(bannerText(), QString("Download failed: Failed to download image from all URLs"));
    // No folder to write to, and no permission.
    app::MovexaMessagesPage::setDownloadFolderForTesting(folder.filePath("missing"));
    QVERIFY(waitForTask(_page->_downloadImage({base + "/uploads/chat-attachments/keep.png"})));
    QCOMPARE(bannerText(), QString("Download failed: Could not find suitable storage location"));
    _env->plugins.setPermissionStatus("storage", "denied");
    QVERIFY(waitForTask(_page->_downloadImage({base + "/uploads/chat-attachments/keep.png"})));
    QCOMPARE(bannerText(), QString("Storage permission is required to download images"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 1);
    // A "picture" whose bytes are a script is not saved under a picture's name.
    _env->plugins.setPermissionStatus("storage", "granted");
    app::MovexaMessagesPage::setDownloadFolderForTesting(folder.path());
    storeFile("chat-attachments/run.jpg", "#!/bin/sh\necho owned\n", "image/jpeg");
    QVERIFY(waitForTask(_page->_downloadImage({base + "/uploads/chat-attachments/run.jpg"})));
    QCOMPARE(bannerText(), QString("Download failed: The file is not a picture"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 1);
    app::MovexaMessagesPage::setDownloadFolderForTesting(std::nullopt);
  }

  void pdfRowsOpenOnlyWebAddresses() {
    addOrderMessage({{"message_type", "pdf"},
                     {"file_url", "/uploads/chat-attachments/note.pdf"},
                     {"file_name", "Note.pdf"}});
    addOrderMessage({{"message_type", "pdf"}, {"message_text", "lost"}});
    app::ConversationSheet* sheet = open(5203);
    QList<app::ChatPdfRow*> rows = sheet->findChildren<app::ChatPdfRow*>();
    QCOMPARE(rows.size(), 2);
    std::sort(rows.begin(), rows.end(), [sheet](QWidget* a, QWidget* b) {
      return a->mapTo(sheet, QPoint()).y() < b->mapTo(sheet, QPoint()).y();
    });
    QCOMPARE(rows[0]->fileName(), QString("Note.pdf"));
    QCOMPARE(rows[1]->fileName(), QString("Document.pdf"));
    QVERIFY(!rows[1]->url());
    rows[1]->open();
    rows[0]->open();
    const QString expected = _env->server.baseUrl() + "/uploads/chat-attachments/note.pdf";
    QTRY_COMPARE(_env->plugins.launchedUrls(), QStringList{expected});
    // A launcher that refuses: the banner.
    _env->plugins.setLaunchRefused(true);
    QVERIFY(waitForTask(_page->_openPDF(expected)));
    QCOMPARE(bannerText(), QString("Failed to open PDF"));
    QVERIFY(waitForTask(_page->_openPDF("file:///etc/passwd")));
    QCOMPARE(_env->plugins.launchedUrls().size(), 1);
  }

  void photoUploadThenText() {
    QTemporaryDir folder;
    const QString photo = folder.filePath("Crate.PNG");
    {
      QFile file(photo);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(pngBytes(Qt::green));
    }
    app::ConversationSheet* sheet = open(5203);
    _env->plugins.queueOpenFile(photo);
    pickAttachment(sheet, "photo", "gallery");
    QTRY_VERIFY(!sheet->pendingText().isEmpty());
    QCOMPARE(_page->_selectedFileType, QString("image"));

    // A refused upload keeps attachment and text, and sends no text.
    server().setFault("/api/messages/orders/:id/upload", ds::Fault{.status = 500, .times = 1});
    sheet->input()->setText("Crate is ready");
    QVERIFY(waitForTask(sheet->send()));
    QCOMPARE(bannerText(), QString("Failed to send message"));
    QVERIFY(_page->_selectedFile);
    QCOMPARE(sheet->input()->text(), QString("Crate is ready"));
    QCOMPARE(server().requestCount("/api/messages/orders/5203/messages"), 0);

    QVERIFY(waitForTask(sheet->send()));
    QCOMPARE(server().requestCount("/api/messages/orders/:id/upload"), 2);
    QVERIFY(!_page->_selectedFile);
    QCOMPARE(sheet->pendingText(), QString());
    QCOMPARE(sheet->input()->text(), QString());
    const Json text = lastStoredMessage();
    QCOMPARE(text.value("message_text", ""), std::string("Crate is ready"));
    const Json image = server().withState(
        [](ds::DevState& s) { return s.messengerMessages[s.messengerMessages.size() - 2]; });
    QCOMPARE(image.value("message_type", ""), std::string("image"));
    QCOMPARE(image.value("receiver", ""), std::string("hof.meyer"));
    QCOMPARE(image.value("order_id", Json()), Json(5203));
    // The picker handed over a scaled copy in the picture's own format; its name goes in lower
    // case.
    QCOMPARE(image.value("file_mimetype", ""), std::string("image/png"));
    QCOMPARE(image.value("file_name", ""), std::string("crate.png"));
    const std::string name = image.value("file_name", "");
    QCOMPARE(QString::fromStdString(name), QString::fromStdString(name).toLower());
    // The reloaded chat shows the upload as a picture.
    QTRY_VERIFY(!images(sheet).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(images(sheet).last()->state() == app::ChatImageBubble::State::Loaded,
                             20000);
  }

  void selectorChecks() {
    QTemporaryDir folder;
    app::ConversationSheet* sheet = open(0, "sanne.visser");
    // No camera on this platform: the banner with its reason; nothing pending.
    pickAttachment(sheet, "photo", "camera");
    QTRY_COMPARE(bannerText(),
                 QString("Failed to select image: The camera is not available on this platform"));
    QVERIFY(!_page->_selectedFile);

    const auto makeFile = [&folder](const QString& name, qint64 size) {
      QFile file(folder.filePath(name));
      if (!file.open(QIODevice::WriteOnly)) return QString();
      file.write("%PDF-1.4\n");
      file.resize(size);
      return file.fileName();
    };
    _env->plugins.queueOpenFile(makeFile("big.pdf", 10485761));
    pickAttachment(sheet, "document");
    QTRY_COMPARE(bannerText(), QString("PDF too large. Maximum size is 10MB."));
    _env->plugins.queueOpenFile(makeFile("notes.txt", 100));
    pickAttachment(sheet, "document");
    QTRY_COMPARE(bannerText(), QString("Invalid file format. Only PDF files are allowed."));
    QVERIFY(!_page->_selectedFile);
    const QString exact = makeFile("Manifest.PDF", 10485760);
    _env->plugins.queueOpenFile(exact);
    pickAttachment(sheet, "document");
    QTRY_COMPARE(sheet->pendingText(), QString("Manifest.PDF"));
    // A cancelled second choice keeps the first.
    _env->plugins.queueOpenFile(std::nullopt);
    pickAttachment(sheet, "document");
    QTest::qWait(200);
    QCOMPARE(_page->_selectedFile, std::optional<QString>(exact));

    // The direct chat's upload goes to order 0 with the partner, the name in lower case.
    QVERIFY(waitForTask(sheet->send()));
    QCOMPARE(server().requestCount("/api/messages/orders/0/upload"), 1);
    const Json pdf = lastStoredMessage();
    QCOMPARE(pdf.value("receiver", ""), std::string("sanne.visser"));
    QCOMPARE(pdf.value("file_name", ""), std::string("manifest.pdf"));
    QCOMPARE(pdf.value("file_mimetype", ""), std::string("application/pdf"));
    QCOMPARE(pdf.value("order_id", Json(1)), Json());
  }

  void uploadWithoutAPartnerSendsNothing() {
    QTemporaryDir folder;
    const QString path = folder.filePath("a.pdf");
    {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("%PDF-1.4\n");
    }
    const auto result = waitForTask(_page->_uploadFileToServer(path, 0, "pdf", "ghost"));
    QVERIFY(result);
    QVERIFY(!result->ok);
    QCOMPARE(server().requestCount("/api/messages/orders/:id/upload"), 0);
  }

  void optionsInsideAChat() {
    app::ConversationSheet* sheet = open(0, "anna.koster");
    // The bubbles enter under keys of this opening, the newest quickest.
    auto* newest = sheet->findChild<app::AnimatedChatCard*>("order_msg_1_103");
    QVERIFY(newest);
    QCOMPARE(newest->durationMs(), 300);
    QList<QPointer<QWidget>> sheets;
    connect(_page.get(), &app::MovexaMessagesPage::optionsSheetShown, this,
            [&sheets](QWidget* s) { sheets << s; });
    click(sheet->findChild<QWidget*>("conversation_options_button"));
    QTRY_COMPARE(sheets.size(), 1);
    auto* block = sheets[0]->findChild<app::QuillonListTile*>("chat_options_block");
    QTRY_VERIFY(block && block->isVisible());
    click(block);
    QTRY_VERIFY(_page->blockedUsers().contains("anna.koster"));
    QCOMPARE(server().requestCount("/api/blocked-users/block"), 1);
    // Delete from inside asks nothing and closes the chat.
    click(sheet->findChild<QWidget*>("conversation_options_button"));
    QTRY_COMPARE(sheets.size(), 2);
    auto* remove = sheets[1]->findChild<app::QuillonListTile*>("chat_options_delete");
    QTRY_VERIFY(remove && remove->isVisible());
    const int generation = _page->listGeneration();
    click(remove);
    QTRY_VERIFY(_page->deletedChats().contains("direct_anna.koster"));
    QTRY_VERIFY(!_page->isChatOpen());
    // The list reloaded on closing leaves the hidden chat out.
    QTRY_VERIFY_WITH_TIMEOUT(_page->listGeneration() > generation, 20000);
    QVERIFY(!_page->summaryFor(0, "anna.koster"));

    // A group's delete asks first, then hides the group and closes its page.
    app::GroupChatPage* group = openGroup(_page->groups().front());
    QPointer<app::GroupChatPage> guard(group);
    click(group->findChild<QWidget*>("group_options_button"));
    QTRY_COMPARE(sheets.size(), 3);
    auto* groupDelete = sheets[2]->findChild<app::QuillonListTile*>("group_options_delete");
    QTRY_VERIFY(groupDelete && groupDelete->isVisible());
    click(groupDelete);
    QTRY_VERIFY(topSheet(QStringLiteral("delete_confirm")));
    QVERIFY(!_page->deletedChats().contains("grp-night-riders"));
    click(topSheet(QStringLiteral("delete_confirm")));
    QTRY_VERIFY(_page->deletedChats().contains("grp-night-riders"));
    QVERIFY(_page->groups().empty());
    QTRY_VERIFY(!_page->isChatOpen());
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
    // The row looks like something to press: a card with the tag, and the hand cursor.
    QTRY_VERIFY(row->isVisible());
    QCOMPARE(row->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(row->findChild<app::QuillonCard*>());
    click(row);
    QTRY_VERIFY(!sheet->pickerShown());
    QCOMPARE(sheet->input()->text(), QString("Load "));
    QCOMPARE(sheet->orderReference(), std::optional<qint64>(5203));
    QVERIFY(!sheet->pickerShown());
    QVERIFY(sheet->findChild<QWidget*>("order_reference_chip")->isVisibleTo(sheet));
    sheet->clearReference();
    QVERIFY(!sheet->orderReference());
  }

  // The assistant's clear confirmation in a phone-wide window: its question wraps inside the
  // sheet and is shown whole.
  void clearSheetWrapsItsQuestion() {
    _page->resize(360, 780);
    (void)_page->_openNuboAiChat(true);
    QTRY_VERIFY(!app::PushedPageRoute::openRoutes().isEmpty());
    auto* assistant =
        qobject_cast<app::NuboAiChatPage*>(app::PushedPageRoute::openRoutes().last()->page());
    QVERIFY(assistant);
    (void)assistant->_confirmClearNuboMessages();
    QWidget* sheet = nullptr;
    QTRY_VERIFY((sheet = _page->window()->findChild<QWidget*>("nubo_clear_sheet")) &&
                sheet->isVisible());
    QTest::qWait(400);
    QLabel* question = nullptr;
    for (QLabel* label : sheet->findChildren<QLabel*>()) {
      if (label->wordWrap()) question = label;
    }
    QVERIFY(question);
    const QRect inSheet(question->mapTo(sheet, QPoint(0, 0)), question->size());
    QVERIFY2(inSheet.right() < sheet->width(),
             qPrintable(QStringLiteral("%1 of %2").arg(inSheet.right()).arg(sheet->width())));
    const QRect inWindow(question->mapTo(_page->window(), QPoint(0, 0)), question->size());
    QVERIFY2(
        inWindow.right() < _page->window()->width(),
        qPrintable(QStringLiteral("%1 of %2").arg(inWindow.right()).arg(_page->window()->width())));
    QVERIFY2(question->height() >= question->heightForWidth(question->width()),
             qPrintable(QStringLiteral("%1 < %2")
                            .arg(question->height())
                            .arg(question->heightForWidth(question->width()))));
    QVERIFY(question->height() >= 2 * question->fontMetrics().lineSpacing());
  }

  void headersKeepClearOfTheWindowButtons_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("control");
    QTest::newRow("order chat") << "conversation"
                                << "conversation_options_button";
    QTest::newRow("group chat") << "group"
                                << "group_options_button";
    QTest::newRow("new chat") << "new chat"
                              << "new_chat_chip";
    QTest::newRow("assistant") << "assistant"
                               << "nubo_clear";
  }

  // The chats cover the whole window, whose top right corner holds the window's own buttons: the
  // control at the right of each header sits left of them, not under them.
  void headersKeepClearOfTheWindowButtons() {
    QFETCH(QString, screen);
    QFETCH(QString, control);
    _page->resize(1400, 900);
    QWidget* shown = nullptr;
    if (screen == "conversation") {
      shown = open(5203);
    } else if (screen == "group") {
      shown = openGroup(_page->groups().front());
    } else if (screen == "new chat") {
      QPointer<QWidget> chat;
      connect(
          _page.get(), &app::MovexaMessagesPage::newChatOpened, this,
          [&chat](QWidget* p) { chat = p; }, Qt::SingleShotConnection);
      (void)_page->_startNewChat("anna.koster", "@anna.koster", "customer", true);
      QTRY_VERIFY(chat);
      shown = chat;
    } else {
      (void)_page->_openNuboAiChat(true);
      QTRY_VERIFY(!app::PushedPageRoute::openRoutes().isEmpty());
      auto* assistant =
          qobject_cast<app::NuboAiChatPage*>(app::PushedPageRoute::openRoutes().last()->page());
      QVERIFY(assistant);
      // The bin shows once there is a conversation to clear.
      QSignalSpy answered(assistant, &app::NuboAiChatPage::answered);
      assistant->inputField()->setText("Where is my next pickup?");
      (void)assistant->_sendMessage();
      QVERIFY(answered.wait(10000));
      shown = assistant;
    }
    auto* right = shown->findChild<QWidget*>(control);
    QVERIFY(right);
    QTRY_VERIFY(right->isVisible());
    const QRect buttons = app::WindowButtonsCorner::rectIn(_page.get());
    const auto placed = [&] {
      return QRect(right->mapTo(_page.get(), QPoint(0, 0)), right->size());
    };
    QTRY_VERIFY2(placed().right() < buttons.left() - app::WindowButtonsCorner::kGap,
                 qPrintable(QStringLiteral("%1 ends at %2").arg(control).arg(placed().right())));
    // Still in the header's row, at the page's top.
    QVERIFY(placed().top() < buttons.bottom() + 40);
  }
};

TELLUMO_TEST_MAIN(TestMovexaMessagesChat)
#include "test_movexa_messages_chat.moc"
