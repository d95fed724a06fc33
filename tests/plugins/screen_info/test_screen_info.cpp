/*
 * Drives the screen-info plug-in from the application's side and checks the displays, the cursor
 * point and the decoding of display records. init() builds an engine, registers the plug-in and
 * hands the engine's messenger to PlatformChannels; the ScreenInfo and ChannelClient objects made
 * on the spot in the tests reach the plug-in through that shared messenger. waitForTask() turns an
 * asynchronous call into an optional, which the tests check before they look inside. The record
 * tests skip the channel and feed JSON straight to displayFromJson().
 */
#include "support/test_main.h"
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <memory>

#include "screen_info/screen_info_plugin.h"
#include "shared/platform/channel_client.h"
#include "shared/platform/screen_info_client.h"
#include "support/task_wait.h"
#include "tellumo/engine/engine.h"
#include "tellumo/plugins/channel_names.h"

using tellumo::Json;
using tellumo::app::ChannelClient;
using tellumo::app::DisplayInfo;
using tellumo::app::MethodResponse;
using tellumo::app::PlatformChannels;
using tellumo::app::ScreenInfo;
using tellumo::engine::Engine;

namespace {


}  // namespace

// Qt Test calls init() and cleanup() around each test function and each of its data rows, so no
// engine is carried over from one row to the next.
class TestScreenInfo final : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void listsEveryDisplayInLogicalPixels();
  void primaryDisplayIsTheFirst();
  void cursorPointFollowsThePointer_data();
  void cursorPointFollowsThePointer();
  void refusesMalformedRecords_data();
  void refusesMalformedRecords();
  void unknownMethodIsNotImplemented();

 private:
  std::unique_ptr<Engine> _engine;
};

void TestScreenInfo::init() {
  // A fresh engine with the plug-in registered; the app side talks to it.
  _engine = Engine::createWithoutApplication();
  tellumo::plugins::ScreenInfoPluginRegisterWithRegistrar(
      _engine->GetRegistrarForPlugin(tellumo::plugins::kScreenInfoPlugin));
  PlatformChannels::setMessenger(_engine->messenger());
}

void TestScreenInfo::cleanup() {
  // No channel of one test answers in the next.
  PlatformChannels::setMessenger(nullptr);
  // The messenger came from this engine, so the engine goes only after PlatformChannels has let go
  // of it.
  _engine.reset();
}

void TestScreenInfo::listsEveryDisplayInLogicalPixels() {
  const auto displays = tellumo::test::waitForTask(ScreenInfo().getAllDisplays());
  QVERIFY(displays);
  // A mismatch leaves the function here, so the indexes 0 and 1 below are reached only with two
  // entries.
  QCOMPARE(displays->size(), size_t(2));
  const DisplayInfo& main = (*displays)[0];
  QCOMPARE(main.id, QStringLiteral("Main"));
  QCOMPARE(main.name, QStringLiteral("Main"));
  QCOMPARE(main.size, QSizeF(1920, 1080));
  QCOMPARE(main.visiblePosition, QPointF(0, 0));
  QCOMPARE(main.visibleSize, QSizeF(1920, 1080));
  QCOMPARE(main.scaleFactor, 1.0);
  // 2560 x 1600 device pixels at twice the density.
  const DisplayInfo& sharp = (*displays)[1];
  QCOMPARE(sharp.id, QStringLiteral("Sharp"));
  QCOMPARE(sharp.size, QSizeF(1280, 800));
  // The second screen begins where the 1920 wide first one ends; its own factor of 2 does not
  // halve that offset.
  QCOMPARE(sharp.visiblePosition, QPointF(1920, 0));
  QCOMPARE(sharp.visibleSize, QSizeF(1280, 800));
  QCOMPARE(sharp.scaleFactor, 2.0);
}

void TestScreenInfo::primaryDisplayIsTheFirst() {
  const auto primary = tellumo::test::waitForTask(ScreenInfo().getPrimaryDisplay());
  QVERIFY(primary && *primary);
  QCOMPARE((*primary)->id, QStringLiteral("Main"));
  QCOMPARE((*primary)->size, QSizeF(1920, 1080));

  // The reply is the channel's own format, reals where the application reads lengths.
  const auto raw =
      tellumo::test::waitForTask(ChannelClient(tellumo::plugins::kScreenInfoChannel).invoke("getPrimaryDisplay"));
  QVERIFY(raw && raw->ok());
  // Comparing the dumped text pins the key order as well as the number type: an integer would
  // print as 1920, not 1920.0.
  QCOMPARE(raw->result.dump(),
           std::string(R"({"id":"Main","name":"Main","size":{"width":1920.0,"height":1080.0},)"
                       R"("visiblePosition":{"dx":0.0,"dy":0.0},)"
                       R"("visibleSize":{"width":1920.0,"height":1080.0},"scaleFactor":1.0})"));
}

void TestScreenInfo::cursorPointFollowsThePointer_data() {
  QTest::addColumn<QPoint>("point");
  QTest::newRow("main display") << QPoint(700, 300);
  // The second display covers x from 1920 up to 1920 + 1280 = 3200, so 2100 lies 180 logical
  // pixels inside it.
  QTest::newRow("second display") << QPoint(2100, 450);
}

void TestScreenInfo::cursorPointFollowsThePointer() {
  QFETCH(QPoint, point);
  QCursor::setPos(point);
  const auto cursor = tellumo::test::waitForTask(ScreenInfo().getCursorScreenPoint());
  QVERIFY(cursor && *cursor);
  QCOMPARE(**cursor, QPointF(point));
}

void TestScreenInfo::refusesMalformedRecords_data() {
  QTest::addColumn<QString>("record");
  QTest::addColumn<bool>("accepted");
  const QString whole = R"({"id":"A","name":"A","size":{"width":10,"height":20},)"
                        R"("visiblePosition":{"dx":0,"dy":5},)"
                        R"("visibleSize":{"width":10,"height":15},"scaleFactor":1.5})";
  QTest::newRow("complete") << whole << true;
  // replace() changes a string in place, so each broken row edits its own copy and leaves the
  // complete record intact.
  QTest::newRow("no id") << QString(whole).replace(R"("id":"A",)", "") << false;
  // The height of 20 makes this match the size object alone; visibleSize has 15 there.
  QTest::newRow("size as text") << QString(whole).replace(R"({"width":10,"height":20})",
                                                          R"("10x20")")
                                << false;
  QTest::newRow("offset half missing") << QString(whole).replace(R"("dx":0,)", "") << false;
  QTest::newRow("scale as text") << QString(whole).replace("1.5", R"("1.5")") << false;
  QTest::newRow("not an object") << "[1,2,3]" << false;
}

void TestScreenInfo::refusesMalformedRecords() {
  QFETCH(QString, record);
  QFETCH(bool, accepted);
  const Json json = Json::parse(record.toStdString(), nullptr, false);
  // Each row has to be valid JSON, so that a refusal comes from displayFromJson() and not from the
  // parser.
  QVERIFY(!json.is_discarded());
  const auto display = ScreenInfo::displayFromJson(json);
  QCOMPARE(display.has_value(), accepted);
  if (accepted) {
    QCOMPARE(display->visiblePosition, QPointF(0, 5));
    QCOMPARE(display->visibleSize, QSizeF(10, 15));
    QCOMPARE(display->scaleFactor, 1.5);
  }
}

void TestScreenInfo::unknownMethodIsNotImplemented() {
  const auto response =
      tellumo::test::waitForTask(ChannelClient(tellumo::plugins::kScreenInfoChannel).invoke("getDisplayNearest"));
  QVERIFY(response);
  // An unknown name still gets an answer, and its kind differs from that of a failed call.
  QCOMPARE(response->kind, MethodResponse::Kind::NotImplemented);
}

TELLUMO_TEST_MAIN(TestScreenInfo)
#include "test_screen_info.moc"
