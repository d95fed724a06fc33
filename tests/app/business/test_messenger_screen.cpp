// The messenger as the program puts it on a real X server: the shell in a root view that holds the
// theme while its window keeps the platform's palette and font, read back from the server's
// framebuffer after the event loop turned. A dark chat view and assistant show their back
// buttons, fields and typed text; the header is drawn on the page's first build; and the page
// keeps its buttons and chevrons on its side of a split at the window's minimum width.
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include "support/test_main.h"

#include "business_test_support.h"
#include "modules/business/pages/main_navigation/desktop_page_area.h"
#include "modules/business/pages/main_navigation/desktop_tab_bar.h"
#include "modules/business/pages/main_navigation/main_navigation_page.h"
#include "modules/business/pages/main_navigation/sidebar_widgets.h"
#include "modules/business/pages/messenger_page/chat_view_page.h"
#include "modules/business/pages/messenger_page/messenger_page.h"
#include "modules/business/pages/messenger_page/messenger_widgets.h"
#include "modules/movexa/pages/movexa_messages_page/nubo_ai_chat_page.h"
#include "shared/services/app_localizations_scope.h"
#include "shared/widgets/pushed_page_route.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {

// What the X server shows of `window` once the queued paints are done.
QImage messengerScreen(QWidget* window) {
  QTest::qWait(50);
  QCoreApplication::processEvents();
  return window->screen()
      ->grabWindow(window->winId())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// Pixels of `widget`'s area that stand out from the ground: light ones on a dark ground, dark
// ones on a light ground.
int messengerInk(const QImage& screen, const QWidget* widget, bool dark) {
  const QRect area(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (!screen.rect().contains(x, y)) continue;
      const int lightness = QColor(screen.pixel(x, y)).lightness();
      if (dark ? lightness > 150 : lightness < 100) ++count;
    }
  }
  return count;
}

// Opens the chat view or the assistant over `page` and hands back its input field and back
// button, or nulls where the pushed page did not come.
std::pair<QuillonTextField*, QuillonButton*> messengerPushed(MessengerPage* page, bool assistant) {
  if (assistant) {
    (void)page->_openNuboAiChat();
  } else {
    (void)page->_openChatView(QStringLiteral("malmo.deli"), Json::array());
  }
  (void)QTest::qWaitFor([page] { return page->openRoute() != nullptr; }, 5000);
  if (!page->openRoute()) return {nullptr, nullptr};
  if (auto* chat = page->openRoute()->findChild<ChatViewPage*>()) {
    return {chat->inputField(), chat->backButton()};
  }
  if (auto* nubo = page->openRoute()->findChild<NuboAiChatPage*>()) {
    return {nubo->inputField(), nubo->backButton()};
  }
  return {nullptr, nullptr};
}

}  // namespace

class TestMessengerScreen final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void darkPushedPagesShowTheirControls_data();
  void darkPushedPagesShowTheirControls();
  void headerIsDrawnOnTheFirstBuild_data();
  void headerIsDrawnOnTheFirstBuild();
  void splitSideKeepsButtonsAndChevrons();
  void pushedPagesSpeakTheSellersLanguage_data();
  void pushedPagesSpeakTheSellersLanguage();

 private:
  MessengerPage* openMessenger(bool dark);

  std::unique_ptr<SellerEnvironment> _env;
  std::unique_ptr<BusinessWindow> _window;
  MainNavigationPage* _shell = nullptr;
};

void TestMessengerScreen::initTestCase() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    QSKIP("reads an X server's framebuffer");
  }
}

void TestMessengerScreen::init() {
  // A signed-in seller with the stand-in's conversations; pushed pages without their slide.
  _env = std::make_unique<SellerEnvironment>();
  PreferenceStore::instance().setString(QStringLiteral("username"), QStringLiteral("demo.seller"));
  PushedPageRoute::setAnimationScaleForTesting(0);
}

void TestMessengerScreen::cleanup() {
  _window.reset();
  _shell = nullptr;
  PushedPageRoute::setAnimationScaleForTesting(1);
  _env.reset();
}

MessengerPage* TestMessengerScreen::openMessenger(bool dark) {
  _window = std::make_unique<BusinessWindow>(dark, ThemeHolder::rootView);
  _shell = _window->host(new MainNavigationPage());
  QTest::mouseClick(_shell->sidebarView()->entryTaps()[3], Qt::LeftButton);
  MessengerPage* page = nullptr;
  [&] {
    QTRY_VERIFY(page = _shell->pageArea()->findChild<MessengerPage*>());
    QTRY_VERIFY(!page->isLoading());
    QTRY_COMPARE(page->contentAnimController()->state(), QAbstractAnimation::Stopped);
  }();
  return page;
}

void TestMessengerScreen::darkPushedPagesShowTheirControls_data() {
  QTest::addColumn<bool>("assistant");
  QTest::newRow("chat view") << false;
  QTest::newRow("assistant") << true;
}

void TestMessengerScreen::darkPushedPagesShowTheirControls() {
  QFETCH(bool, assistant);
  MessengerPage* page = openMessenger(true);
  QVERIFY(page);
  const auto [input, back] = messengerPushed(page, assistant);
  QVERIFY(input && back);
  input->setText(QStringLiteral("WWWWWWWW"));
  QCOMPARE(input->text(), QStringLiteral("WWWWWWWW"));
  const QImage screen = messengerScreen(_window.get());
  // White on the black page: the chevron of the back button and the typed letters.
  QVERIFY2(messengerInk(screen, back, true) > 10,
           qPrintable(QString::number(messengerInk(screen, back, true))));
  QVERIFY2(messengerInk(screen, input, true) > 150,
           qPrintable(QString::number(messengerInk(screen, input, true))));
}

void TestMessengerScreen::headerIsDrawnOnTheFirstBuild_data() {
  QTest::addColumn<bool>("dark");
  QTest::newRow("light") << false;
  QTest::newRow("dark") << true;
}

void TestMessengerScreen::headerIsDrawnOnTheFirstBuild() {
  QFETCH(bool, dark);
  MessengerPage* page = openMessenger(dark);
  QVERIFY(page);
  auto* title = page->header()->findChild<QLabel*>(QStringLiteral("messenger_title"));
  QVERIFY(title);
  QCOMPARE(title->text(), QStringLiteral("Messages"));
  QCOMPARE(page->header()->countText(), QStringLiteral("4 Conversations"));
  const QImage screen = messengerScreen(_window.get());
  // The 28-point title: a few hundred pixels of ink.
  QVERIFY2(messengerInk(screen, title, dark) > 200,
           qPrintable(QString::number(messengerInk(screen, title, dark))));
}

void TestMessengerScreen::pushedPagesSpeakTheSellersLanguage_data() {
  QTest::addColumn<bool>("assistant");
  QTest::addColumn<QString>("hint");
  QTest::newRow("chat view") << false << QStringLiteral("Nachricht eingeben...");
  QTest::newRow("assistant") << true << QString::fromUtf8("Nachricht an NuboAI…");
}

void TestMessengerScreen::pushedPagesSpeakTheSellersLanguage() {
  QFETCH(bool, assistant);
  QFETCH(QString, hint);
  MessengerPage* page = openMessenger(false);
  QVERIFY(page);
  // As in the program, the window itself holds the language, so a pushed page above the
  // shell finds it too.
  const AppLocalizations german(Locale("de", "DE"));
  _window->scope->setLocalizations(german);
  new LocalizationScope(_window.get(), german);
  QuillonTextField* input = messengerPushed(page, assistant).first;
  QVERIFY(input);
  QCOMPARE(input->options().hint, hint);
}

void TestMessengerScreen::splitSideKeepsButtonsAndChevrons() {
  MessengerPage* single = openMessenger(false);
  QVERIFY(single);
  // [Messages, Orders], split with Messages on the left.
  QTest::mouseClick(_shell->tabBar()->addButton(), Qt::LeftButton);
  QTest::mouseClick(_shell->sidebarView()->entryTaps()[2], Qt::LeftButton);
  _shell->_startDesktopSplit(1, 0);
  DesktopPageArea* area = _shell->pageArea();
  QVERIFY(area->isSplit());
  const auto leftMessenger = [area]() -> MessengerPage* {
    QWidget* left = area->leftPage();
    auto* page = qobject_cast<MessengerPage*>(left);
    return page || !left ? page : left->findChild<MessengerPage*>();
  };
  MessengerPage* page = nullptr;
  QTRY_VERIFY(page = leftMessenger());
  QTRY_VERIFY(!page->isLoading());
  QTRY_COMPARE(page->contentAnimController()->state(), QAbstractAnimation::Stopped);
  // The side is what the window gives at its minimum width, not more.
  QCOMPARE(_window->width(), 1400);
  QVERIFY(area->leftPage()->width() < 320);
  const QRect side(area->leftPage()->mapTo(_window.get(), QPoint(0, 0)),
                   page->scrollArea()->viewport()->size());
  const auto inSide = [&](const QWidget* w) {
    return side.contains(QRect(w->mapTo(_window.get(), QPoint(0, 0)), w->size()));
  };
  auto* settings = page->header()->findChild<QuillonButton*>("messenger_settings_button");
  QVERIFY(settings && settings->isVisible());
  QVERIFY(inSide(settings));
  // The cards of the last build (those of an earlier one wait hidden for their deletion).
  QList<QWidget*> cards;
  for (QWidget* card : page->listBox()->findChildren<QWidget*>()) {
    const bool isCard =
        qobject_cast<ConversationCard*>(card) || qobject_cast<NuboAiEntryCard*>(card);
    if (isCard && card->isVisibleTo(_window.get())) cards << card;
  }
  QCOMPARE(cards.size(), 5);
  for (const QWidget* card : cards) QVERIFY(inSide(card));
  // Under load the server may show the button a few frames late: read it again until it does.
  QTRY_VERIFY_WITH_TIMEOUT(messengerInk(messengerScreen(_window.get()), settings, false) > 20,
                           5000);
}

TELLUMO_TEST_MAIN(TestMessengerScreen)
#include "test_messenger_screen.moc"
