// How the messenger looks in both themes: the conversation list, an order chat with its picture
// and document, and the assistant after one answer, while a question is out, and in the
// driver's look. The PNGs are kept in the build folder for a person to look at; the checks make
// sure each part is drawn.
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>
#include "support/test_main.h"

#include "business_test_support.h"
#include "modules/business/pages/messenger_page/chat_view_page.h"
#include "modules/business/pages/messenger_page/messenger_page.h"
#include "modules/movexa/pages/movexa_messages_page/nubo_ai_chat_page.h"
#include "modules/movexa/pages/movexa_messages_page/nubo_ai_controls.h"
#include "modules/movexa/pages/movexa_messages_page/nubo_ai_send_button.h"
#include "shared/widgets/network_image_view.h"
#include "shared/widgets/pushed_page_route.h"
#include "shared/widgets/quillon_text_field.h"
#include "support/image_checks.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {

QString messengerShotPath(const QString& name) {
  const QString dir = qEnvironmentVariable("TELLUMO_BUILD_DIR", QDir::tempPath()) +
                      QStringLiteral("/screenshots/messenger");
  QDir().mkpath(dir);
  return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

}  // namespace

class TestMessengerLooks final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void screens_data();
  void screens();
};

void TestMessengerLooks::initTestCase() {
  // The assistant's logos from the bundle the build lays beside the module.
  setNuboAssetsDirectoryForTesting(qEnvironmentVariable("TELLUMO_BUILD_DIR") +
                                   QStringLiteral("/data/assets"));
  PushedPageRoute::setAnimationScaleForTesting(0);
}

void TestMessengerLooks::cleanupTestCase() { setNuboAssetsDirectoryForTesting({}); }

void TestMessengerLooks::screens_data() {
  QTest::addColumn<QString>("screen");
  QTest::addColumn<bool>("dark");
  for (const char* screen : {"list", "list_entrance", "order_chat", "assistant",
                             "assistant_sending", "assistant_driver"}) {
    QTest::newRow(qPrintable(QStringLiteral("%1 light").arg(screen))) << screen << false;
    QTest::newRow(qPrintable(QStringLiteral("%1 dark").arg(screen))) << screen << true;
  }
}

void TestMessengerLooks::screens() {
  QFETCH(QString, screen);
  QFETCH(bool, dark);
  SellerEnvironment env;
  PreferenceStore::instance().setString(QStringLiteral("username"), QStringLiteral("demo.seller"));
  auto window = std::make_unique<BusinessWindow>(dark);
  window->resize(1200, 820);
  auto* page = new MessengerPage();
  QSignalSpy loaded(page, &MessengerPage::messagesLoaded);
  window->host(page);
  // The load may end while the window is being exposed.
  QVERIFY(!loaded.isEmpty() || loaded.wait(10000));
  QWidget* shown = page;
  if (screen == QLatin1String("list")) {
    QTRY_VERIFY_WITH_TIMEOUT(page->userProfiles().size() >= 4, 10000);
    QTest::qWait(900);
  } else if (screen == QLatin1String("list_entrance")) {
    // Part way through the entrance: the block rising, the cards dropping in one after another.
    QTRY_VERIFY_WITH_TIMEOUT(page->userProfiles().size() >= 4, 10000);
    QVariantAnimation* entrance = page->contentAnimController();
    QTRY_VERIFY(entrance->state() != QAbstractAnimation::Stopped || entrance->currentTime() > 0);
    entrance->pause();
    entrance->setCurrentTime(320);
    QTest::qWait(100);
  } else if (screen == QLatin1String("order_chat")) {
    Json messages;
    for (const Json& c : page->conversations()) {
      if (c.value("id", "") == "order_4471_demo.driver") messages = c["messages"];
    }
    (void)page->_openChatView("demo.driver", messages);
    auto* view = page->openRoute()->findChild<ChatViewPage*>();
    QVERIFY(view);
    QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading(), 10000);
    auto* image = view->findChild<NetworkImageView*>(QStringLiteral("chat_image"));
    QVERIFY(image);
    QTRY_COMPARE_WITH_TIMEOUT(image->state(), NetworkImageView::State::Loaded, 10000);
    QVERIFY(view->findChild<QWidget*>(QStringLiteral("chat_pdf_card")));
    view->inputField()->setText("See you at the loading dock");
    shown = view;
    QTest::qWait(400);
  } else if (screen == QLatin1String("assistant_sending")) {
    // The question is out: the ring has taken the arrow's place and the button has shrunk.
    env.server.server().setFault("/api/movexa/nubo-ai/chat", {.delayMs = 1500});
    auto* assistant = new NuboAiChatPage(nubo::Mode::business, !dark);
    QPointer<PushedPageRoute> route = PushedPageRoute::push(assistant, page);
    assistant->inputField()->setText("Which products sold best this week?");
    (void)assistant->_sendMessage();
    QTRY_COMPARE(assistant->sendButton()->switchValue(), 1.0);
    QTRY_VERIFY(std::abs(assistant->sendButton()->buttonScale() - 0.96) < 1e-9);
    QTest::qWait(450);
    shown = assistant;
  } else {
    const bool driver = screen == QLatin1String("assistant_driver");
    auto* assistant = new NuboAiChatPage(driver ? nubo::Mode::driver : nubo::Mode::business, !dark);
    QPointer<PushedPageRoute> route = PushedPageRoute::push(assistant, page);
    QSignalSpy answered(assistant, &NuboAiChatPage::answered);
    assistant->inputField()->setText("Which products sold best this week?");
    (void)assistant->_sendMessage();
    QVERIFY(answered.wait(5000));
    if (auto* reveal = assistant->revealingText()) reveal->showAll();
    shown = assistant;
    QTest::qWait(500);
    // On a loaded machine the driver page may still be fading in after that.
    if (QVariantAnimation* entrance = assistant->pageEntranceController()) {
      QTRY_VERIFY_WITH_TIMEOUT(entrance->state() != QAbstractAnimation::Running, 20000);
    }
  }
  const QImage shot = window->grab().toImage();
  QVERIFY(shot.save(
      messengerShotPath(screen + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")))));
  const QColor ground = dark ? QColor(Qt::black) : QColor(Qt::white);
  const double ink = inkShare(shot, QRect(QPoint(0, 0), shot.size()), ground);
  // A question out and a list still fading in show less.
  const bool faint =
      screen == QLatin1String("assistant_sending") || screen == QLatin1String("list_entrance");
  QVERIFY2(ink > (faint ? 0.01 : 0.02), qPrintable(QString::number(ink)));
  QCOMPARE(shot.pixelColor(shown->mapTo(window.get(), QPoint(2, shown->height() - 2))), ground);
  for (PushedPageRoute* route : PushedPageRoute::openRoutes()) delete route;
}

TELLUMO_TEST_MAIN(TestMessengerLooks)
#include "test_messenger_looks.moc"
