// A record text of a million characters, served by the stand-in in a field of either side, reaches
// its screen cut to a bounded start: no label on any open window holds more than a page of text,
// a single line stays well under a screen's width of characters, the window keeps its size, and
// painting it all again is a matter of milliseconds, not the tens of seconds a label of the whole
// text took.
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include "support/test_main.h"

#include "config/api_config.h"
#include "modules/business/pages/main_navigation/main_navigation_page.h"
#include "modules/business/pages/messenger_page/chat_view_page.h"
#include "modules/business/pages/messenger_page/messenger_page.h"
#include "modules/business/pages/orders_page/orders_page.h"
#include "modules/movexa/pages/movexa_home_page/movexa_home_page.h"
#include "modules/movexa/pages/movexa_main_page/movexa_main_page.h"
#include "modules/movexa/pages/movexa_main_page/movexa_sidebar.h"
#include "modules/movexa/pages/movexa_messages_page/movexa_messages_page.h"
#include "shared/services/app_settings.h"
#include "shared/services/driver_location_service.h"
#include "shared/services/network_access.h"
#include "shared/services/preference_store.h"
#include "shared/utils/shown_text.h"
#include "shared/widgets/network_image_view.h"
#include "shared/widgets/pushed_page_route.h"
#include "shared/widgets/quillon_bottom_sheet_side.h"
#include "shared/widgets/quillon_swipe_action.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/top_notification.h"
#include "support/devserver_fixture.h"
#include "support/fake_plugin_host.h"
#include "support/task_wait.h"
#include "support/test_config.h"
#include "tellumo/devserver/dev_state.h"

using namespace tellumo;
using namespace tellumo::app;
namespace ds = tellumo::devserver;
namespace tt = tellumo::test;

namespace {

constexpr int kLongTextSize = 1'000'000;
// A full repaint of the window with every bounded text on it, under the sanitizer on a loaded
// machine; the whole texts took tens of seconds.
constexpr qint64 kLongTextRepaintMs = 3000;

// `marker` and then words up to a million characters, so that a wrapping label has lines to break.
QString longRecordText(const QString& marker) {
  // The marker comes first because the screens keep only the start of a text; further back it
  // would be cut off and the text could not be found.
  QString text = marker + QLatin1Char(' ');
  text.reserve(kLongTextSize);
  const QString words = QStringLiteral("lorem ipsum dolor sit amet ");
  while (text.size() < kLongTextSize) text += words;
  // The words are added 27 characters at a time and can run past the limit, so the end is trimmed
  // to the exact size.
  text.truncate(kLongTextSize);
  return text;
}

// What the stand-in holds and how the screen that shows it is reached.
struct LongTextShell;
// `driver` picks the account and the frame, `seed` puts the long text into the server's state
// before sign-in, and `open` leads the shown window to the screen in question. The cases are
// filled in by position, so the order of these fields matters.
struct LongTextCase {
  bool driver = false;
  std::function<void(ds::DevState&, const std::string&)> seed;
  std::function<void(LongTextShell&)> open;
};

// The seller's or the driver's frame in a window of the size the program opens with.
struct LongTextShell {
  // The frame is put into this window's layout and is destroyed with it, so the two pointers below
  // do not own. One of them is set for each case, and tab acts on that one.
  QWidget window;
  MainNavigationPage* seller = nullptr;
  MovexaMainPage* driver = nullptr;

  void tab(int index) {
    if (seller) seller->_onBottomNavTapped(index);
    if (driver) driver->_navigateToPage(index, false);
  }
  template <typename Page>
  Page* page() {
    // Waits for a page that the frame may build only later. On a timeout the test is marked as
    // failed and null comes back, which is why the openers check the result.
    Page* found = nullptr;
    // QTRY_VERIFY leaves the enclosing function with a plain return, which would not compile in
    // one that returns a pointer; the lambda takes that return.
    [&] { QTRY_VERIFY_WITH_TIMEOUT((found = window.findChild<Page*>()) != nullptr, 20000); }();
    return found;
  }
};

// Every text a label or a line of the open windows and side sheets holds.
QList<QPair<QWidget*, QString>> longTextsShown() {
  // Only the top-level window has to be visible. Labels on hidden tabs inside it are listed too,
  // so the length limits hold for them as well. The pointers are good only until the pages rebuild
  // their contents.
  QList<QPair<QWidget*, QString>> shown;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    for (QLabel* label : top->findChildren<QLabel*>()) shown.append({label, label->text()});
    for (QuillonTextLine* line : top->findChildren<QuillonTextLine*>()) {
      shown.append({line, line->text()});
    }
  }
  return shown;
}

// The shown widget whose text carries `marker`, once it is on the screen.
QWidget* longTextCarrier(const QString& marker) {
  // Here the widget itself must be visible too. The marker is searched for anywhere in the text,
  // since a screen may put something in front of it.
  for (const auto& [widget, text] : longTextsShown()) {
    if (widget->isVisible() && text.contains(marker)) return widget;
  }
  return nullptr;
}

Json& longTextFixtureList(ds::DevState& state, const char* file, const char* list) {
  // Gives a reference into the server's state, so an assignment changes what is served. The file
  // must be among the fixtures, as the result of find is used unchecked.
  return (*state.fixtures.find(file))[list];
}

// The first record of `records` whose `key` is `value`.
Json& longTextRecord(std::vector<Json>& records, const char* key, const Json& value) {
  for (Json& record : records) {
    if (record.value(key, Json()) == value) return record;
  }
  // With no match the caller gets an empty object that belongs to no record. It is emptied on each
  // such call, so a value written earlier does not stay. What is written here is not served, and
  // the case then fails while waiting for its marker.
  static Json none;
  none = Json::object();
  return none;
}

void longTextOpenSellerChat(LongTextShell& shell) {
  shell.tab(3);
  auto* page = shell.page<MessengerPage>();
  QVERIFY(page);
  // Looks the row up anew on each call, because the list can be rebuilt while replies come in and
  // an older pointer would then be stale.
  const auto partnerRow = [page]() -> QuillonSwipeAction* {
    for (auto* row : page->listBox()->findChildren<QuillonSwipeAction*>("conversation_row")) {
      auto* name = row->findChild<QLabel*>("conversation_name");
      if (row->isVisible() && name && name->text() == QLatin1String("greenmarket.lund")) {
        return row;
      }
    }
    return nullptr;
  };
  QTRY_VERIFY_WITH_TIMEOUT(partnerRow() != nullptr, 60000);
  QuillonSwipeAction* row = partnerRow();
  QTest::mouseClick(row->tap(), Qt::LeftButton, {}, row->tap()->rect().center());
  // The route may be there before its chat page, so both are awaited.
  QTRY_VERIFY_WITH_TIMEOUT(page->openRoute() && page->openRoute()->findChild<ChatViewPage*>(),
                           20000);
}

void longTextOpenSellerOrder(LongTextShell& shell) {
  shell.tab(2);
  auto* page = shell.page<OrdersPage>();
  QVERIFY(page);
  // The list can be empty before the first load, and openOrder needs an entry at 0. Any order will
  // do, because the seed writes its text into all orders of this seller.
  QTRY_VERIFY_WITH_TIMEOUT(page->loadsFinished() >= 1 && !page->orders().empty(), 60000);
  page->openOrder(0);
}

void longTextOpenDriverConversation(LongTextShell& shell) {
  shell.tab(3);
  auto* page = shell.page<MovexaMessagesPage>();
  QVERIFY(page);
  // The order number and the partner given below must be those that longTextDriverMessage writes,
  // or the sheet would show another conversation.
  QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 60000);
  (void)page->_showLiquidGlassBottomSheet(5203, true, QStringLiteral("hof.meyer"));
}

void longTextOpenDriverGroup(LongTextShell& shell) {
  shell.tab(3);
  auto* page = shell.page<MovexaMessagesPage>();
  QVERIFY(page);
  // The list must have an entry before front() is called on it.
  QTRY_VERIFY_WITH_TIMEOUT(!page->groups().empty(), 60000);
  (void)page->_showGroupChatBottomSheet(page->groups().front(), true);
}

std::function<void(LongTextShell&)> longTextTab(int index) {
  // For texts that can be seen on the tab itself, with nothing more to open. The index is copied,
  // since the function is called long after this one has returned.
  return [index](LongTextShell& shell) { shell.tab(index); };
}

// A message of `sender` to `receiver`, newest of the chat.
Json longTextMessage(const std::string& text, const char* sender, const char* receiver) {
  const std::string now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
  // Text and time are each stored under two names, so code that reads either name finds them. The
  // fixed id is enough, because a case adds one message to a new server.
  return Json{{"id", 990001},    {"sender", sender},     {"receiver", receiver},
              {"message", text}, {"message_text", text}, {"message_type", "text"},
              {"isRead", false}, {"sentAt", now},        {"created_at", now}};
}

using LongTextSeed = std::function<void(ds::DevState&, const std::string&)>;

// The message of a seller's customer, or of the seller to the driver on order 5203.
void longTextSellerMessage(ds::DevState& s, const std::string& text) {
  // The sender is the name longTextOpenSellerChat looks for in the list, and the receiver is the
  // login that signIn uses for a seller.
  Json message = longTextMessage(text, "greenmarket.lund", "demo.seller");
  message["sender_type"] = "customer";
  message["receiver_type"] = "business";
  s.messengerMessages.push_back(std::move(message));
}
void longTextDriverMessage(ds::DevState& s, const std::string& text) {
  // Sender and order number match the conversation that longTextOpenDriverConversation opens.
  Json message = longTextMessage(text, "hof.meyer", "demo.driver");
  message["sender_type"] = "business";
  message["receiver_type"] = "movexa";
  message["order_id"] = 5203;
  s.messengerMessages.push_back(std::move(message));
}

// Sets `field` of every order of the seller, as a list of such orders brings it.
LongTextSeed longTextSellerOrders(std::function<Json&(Json&)> field) {
  // `field` returns a reference to the place in the order that takes the text, so one loop serves
  // both the name and the address. It is copied into the seed, which outlives this call. Only
  // orders of seller 1001, the id signIn stores, are changed.
  return [field](ds::DevState& s, const std::string& text) {
    for (Json& order : s.businessOrders) {
      if (order.value("seller_id", Json()) == Json(1001)) field(order) = text;
    }
  };
}

// Built once, on first use. The data function lists the names and the test finds its case again by
// name, so names must be unique: a second case with the same name would replace the first.
const std::map<QString, LongTextCase>& longTextCases() {
  static const std::map<QString, LongTextCase> cases = [] {
    std::map<QString, LongTextCase> c;
    const auto seller = [&c](const QString& name, LongTextSeed seed,
                             std::function<void(LongTextShell&)> open) {
      c[QStringLiteral("seller ") + name] = {false, std::move(seed), std::move(open)};
    };
    const auto driver = [&c](const QString& name, LongTextSeed seed,
                             std::function<void(LongTextShell&)> open) {
      c[QStringLiteral("driver ") + name] = {true, std::move(seed), std::move(open)};
    };
    seller("messages: a partner's last message in the list", longTextSellerMessage, longTextTab(3));
    seller("chat: a partner's message", longTextSellerMessage, longTextOpenSellerChat);
    seller(
        "home: a top product's title",
        [](ds::DevState& s, const std::string& text) {
          longTextFixtureList(s, "business_dashboard.json", "products")[0]["title"] = text;
        },
        longTextTab(0));
    seller(
        "products: a product's title",
        [](ds::DevState& s, const std::string& text) {
          longTextRecord(s.businessProducts, "seller_id", 1001)["variants"][0]["title"] = text;
        },
        longTextTab(1));
    seller("orders: a customer's name",
           longTextSellerOrders([](Json& order) -> Json& { return order["username"]; }),
           longTextTab(2));
    seller("order details: the delivery address", longTextSellerOrders([](Json& order) -> Json& {
             Json& address = order["address"];
             // An address that is not an object, such as a plain string or null, is replaced
             // first, so that the key below can be set.
             if (!address.is_object()) address = Json::object();
             return address["address"];
           }),
           longTextOpenSellerOrder);
    for (const char* field : {"businessName", "businessDescription", "businessAddress"}) {
      seller(
          QStringLiteral("account: ") + QLatin1String(field),
          [field](ds::DevState& s, const std::string& text) {
            // `field` is captured by value, since the loop variable is gone when the seed runs; it
            // points to a string literal, which lasts.
            s.accountProfiles[1001][field] = text;
          },
          longTextTab(4));
    }
    driver(
        "orders: a seller's business name",
        [](ds::DevState& s, const std::string& text) {
          longTextRecord(s.movexaBoardOrders, "driver_id", 2001)["business_name"] = text;
        },
        longTextTab(2));
    driver(
        "orders: a delivery address",
        [](ds::DevState& s, const std::string& text) {
          // The address is stored as JSON text inside a string, not as an object, so the long text
          // has to come through that inner JSON before it is shown.
          longTextRecord(s.movexaBoardOrders, "driver_id", 2001)["deliveryAddress"] =
              Json{{"address", text}, {"city", "Amsterdam"}}.dump();
        },
        longTextTab(2));
    driver("messages: a seller's message", longTextDriverMessage, longTextOpenDriverConversation);
    driver(
        "group chat: a member's message",
        [](ds::DevState& s, const std::string& text) {
          // The sender's id differs from that of the signed-in driver, so this counts as another
          // member's message.
          s.movexaGroups[0]["messages"].push_back(Json{{"id", 99},
                                                       {"sender_id", "2011"},
                                                       {"sender_name", "Sanne Visser"},
                                                       {"created_at", "2030-01-01T10:00:00Z"},
                                                       {"message_text", text}});
        },
        longTextOpenDriverGroup);
    driver(
        "account: the driver's first name",
        [](ds::DevState& s, const std::string& text) {
          longTextRecord(s.movexaDrivers, "user_id", 2001)["profile"]["first_name"] = text;
        },
        longTextTab(4));
    return c;
  }();
  return cases;
}

}  // namespace

class TestLongRecordTexts final : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> _prefs;
  std::unique_ptr<tt::FakePluginHost> _plugins;
  std::unique_ptr<tt::DevServerFixture> _server;
  std::unique_ptr<tt::TestConfig> _config;
  std::unique_ptr<LongTextShell> _shell;

  // Puts a finished login in place without the login screen: a token from the running server, then
  // the stored account values. It needs the server and plugin host from init and must run before
  // the frame is built. The ids 1001 and 2001 are the ones the seeds write to.
  void signIn(bool driver) {
    const std::string login = driver ? "demo.driver" : "demo.seller";
    _plugins->secureStorage()[QStringLiteral("auth_token")] =
        QString::fromStdString(_server->issueToken(login));
    PreferenceStore& p = PreferenceStore::instance();
    p.setString("user_id", driver ? "2001" : "1001");
    p.setString("user_name", QString::fromStdString(login));
    p.setString("username", QString::fromStdString(login));
    p.setString("user_type", driver ? "Driver" : "Business");
    p.setBool("is_logged_in", true);
    if (driver) {
      p.setString("user_email", "driver@tellumo.example");
      p.setString("driver_location_base_url", _server->baseUrl());
      p.setString("movexa_currency", "Dollar");
      p.setString("movexa_distance_unit", "Kilometers");
      p.setString("movexa_number_format", "1,234.56");
    }
    (void)tt::waitForTask(AppSettings::instance().loadUserData());
  }

 private slots:
  // These settings are static and hold for all cases. Animations are set to zero so that sheets
  // and pages stand in their final place at once, and the locale is fixed so that it does not
  // depend on the machine.
  void initTestCase() {
    SideSheetRoute::setAnimationScaleForTesting(0);
    MovexaHomePage::setEntranceDurationForTesting(0);
    MovexaMainPage::setAiTimingForTesting(3600000, 3600000);
    SidebarLogo::setAssetsDirectoryForTesting(qEnvironmentVariable("TELLUMO_BUILD_DIR") +
                                              "/data/assets");
    AppSettings::setPlatformLocaleForTesting(Locale(QStringLiteral("en"), QStringLiteral("US")));
  }
  void cleanupTestCase() {
    MovexaMainPage::setAiTimingForTesting(0, 0);
    AppSettings::setPlatformLocaleForTesting(std::nullopt);
  }
  void init() {
    _prefs = std::make_unique<QTemporaryDir>();
    PreferenceStore::setDirectoryForTesting(_prefs->path());
    _plugins = std::make_unique<tt::FakePluginHost>();
    // A new server for each case, so a long text seeded for one screen cannot turn up in the next.
    // The lines below need its address, so it has to be started before them.
    _server = std::make_unique<tt::DevServerFixture>();
    _config = std::make_unique<tt::TestConfig>(_server->baseUrl());
    ApiConfig::setBaseUrlForTesting(_server->baseUrl());
    TopNotification::resetForTesting();
    NetworkImageView::clearCache();
    setDriverLocationTimingForTesting(100, 300, 2000);
  }
  void cleanup() {
    // Open routes and sheets go before the shell, and the shell before the server, so that no page
    // is left asking a server that is gone.
    for (PushedPageRoute* route : PushedPageRoute::openRoutes()) delete route;
    for (SideSheetRoute* sheet : SideSheetRoute::openSheets()) delete sheet;
    _shell.reset();
    TopNotification::resetForTesting();
    (void)tt::waitForTask(stopDriverLocationService());
    setDriverLocationTimingForTesting(0, 0, 0);
    // Connections kept open to this server are dropped before it stops; the next case starts
    // another.
    backendNetwork().clearConnectionCache();
    publicNetwork().clearConnectionCache();
    ApiConfig::resetForTesting();
    _config.reset();
    _server.reset();
    _plugins.reset();
    PreferenceStore::setDirectoryForTesting(QString());
    // QTemporaryDir deletes its folder when destroyed, so it goes last, after the things that may
    // still use it.
    _prefs.reset();
  }

  void longTextsReachTheScreenBounded_data() {
    QTest::addColumn<QString>("name");
    for (const auto& [name, unused] : longTextCases()) {
      QTest::newRow(name.toUtf8().constData()) << name;
    }
  }
  void longTextsReachTheScreenBounded() {
    QFETCH(QString, name);
    const LongTextCase& row = longTextCases().at(name);
    // Each case gets its own marker, made from its name: a hash of 1234567 gives 34567 and so
    // "Qz34567Long". The text found on the screen is then known to be the seeded one.
    const QString marker = QStringLiteral("Qz%1Long").arg(qHash(name) % 100000);
    const QString text = longRecordText(marker);
    // Seeds before signing in and before a window exists, so the first load already brings the
    // long text.
    _server->server().withState([&](ds::DevState& s) { row.seed(s, text.toStdString()); });
    signIn(row.driver);

    _shell = std::make_unique<LongTextShell>();
    auto* layout = new QVBoxLayout(&_shell->window);
    layout->setContentsMargins(0, 0, 0, 0);
    if (row.driver) {
      _shell->driver = new MovexaMainPage();
      layout->addWidget(_shell->driver);
    } else {
      _shell->seller = new MainNavigationPage();
      layout->addWidget(_shell->seller);
    }
    const QSize size(1400, 900);
    _shell->window.resize(size);
    _shell->window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&_shell->window));
    row.open(*_shell);
    // A failed check inside an opener returns only from the opener, so the test has to stop itself
    // here.
    if (QTest::currentTestFailed()) return;

    QWidget* carrier = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(longTextCarrier(marker) != nullptr, 60000);
    // Settled: what the first reply built may be built again.
    QTest::qWait(200);
    // Searches again after the pause, because the widget found first may have been replaced and
    // deleted in the meantime.
    QTRY_VERIFY((carrier = longTextCarrier(marker)) != nullptr);

    // The record's text came, cut to its start, and no text on the screen is longer than a page.
    const QString shown = qobject_cast<QLabel*>(carrier)
                              ? qobject_cast<QLabel*>(carrier)->text()
                              : qobject_cast<QuillonTextLine*>(carrier)->text();
    // The character is the ellipsis that marks a cut text. On failure only the last 40 characters
    // are printed, not a possible million.
    QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown.right(40)));
    // Drops what the screen put before the marker and the ellipsis at the end; the rest must be
    // the unchanged start of the record. "Qz7Long lorem ip…" is compared as "Qz7Long lorem ip".
    QVERIFY(text.startsWith(shown.mid(shown.indexOf(marker)).chopped(1)));
    for (const auto& [widget, each] : longTextsShown()) {
      // The extra one leaves room for the ellipsis after a text cut at the limit.
      QVERIFY2(each.size() <= shown_text::kPage + 1, widget->metaObject()->className());
      // A text line, or a label that does not wrap, has one row only and gets the smaller limit on
      // top of the page limit.
      if (qobject_cast<QuillonTextLine*>(widget) ||
          (qobject_cast<QLabel*>(widget) && !qobject_cast<QLabel*>(widget)->wordWrap())) {
        QVERIFY2(each.size() <= shown_text::kLine + 1, qPrintable(widget->objectName()));
      }
    }
    // Laid out, it leaves the window its size.
    QCOMPARE(_shell->window.size(), size);
    // The text may be in a sheet with a window of its own, which the comparison above does not
    // cover.
    QVERIFY(carrier->window()->width() <= size.width());

    // The screen answers: all of it is painted again without a wait.
    QElapsedTimer timer;
    // grab renders the window and its children into a pixmap before it returns, so the timer
    // covers the whole painting.
    timer.start();
    (void)carrier->window()->grab();
    QVERIFY2(timer.elapsed() < kLongTextRepaintMs, qPrintable(QString::number(timer.elapsed())));
  }
};

TELLUMO_TEST_MAIN(TestLongRecordTexts)
#include "test_long_record_texts.moc"
