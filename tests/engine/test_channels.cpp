/*
 * Checks method calls between the app side and the native side, from the bytes of one message up
 * to whole round trips. The codec tests feed bytes straight to the decoder and need no messenger.
 * The channel tests create a Messenger, open channels of one name on it, and call from one side
 * while the other side has a handler or none. Answers normally arrive through the event loop, so a
 * test has to let it run before it looks at the result. Together they hold the channels to one
 * rule: a caller gets one answer even when the handler is absent, silent or answers twice, or when
 * the messenger is gone.
 */
#include "support/test_main.h"
#include <QSignalSpy>
#include <QTest>

#include "tellumo/engine/messenger.h"
#include "tellumo/engine/method_channel.h"
#include "tellumo/engine/method_codec.h"

using namespace tellumo;
using namespace tellumo::engine;

namespace {

// Sends one call and runs the event loop until its answer arrives.
std::optional<MethodResponse> call(MethodChannel& channel, const std::string& method,
                                   const Json& args = nullptr) {
  std::optional<MethodResponse> response;
  channel.invokeMethod(method, args, [&](const MethodResponse& r) { response = r; });
  (void)QTest::qWaitFor([&]() { return response.has_value(); }, 2000);
  // Still empty if no answer came within 2000 ms, so tests check the optional before they read it.
  return response;
}

}  // namespace

class TestChannels final : public QObject {
  Q_OBJECT

 private slots:
  void decodeResponse_data() {
    QTest::addColumn<QByteArray>("reply");
    // Tells an empty reply from no reply at all: when false, the decoder is given nullopt and the
    // bytes of the row are not used.
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");

    using K = MethodResponse::Kind;
    // A list of one member is a success holding that member, and a list of three members that
    // starts with a text code is an error.
    QTest::newRow("success") << QByteArray(R"([{"a":1}])") << true << int(K::Success) << "";
    QTest::newRow("success null") << QByteArray("[null]") << true << int(K::Success) << "";
    QTest::newRow("error") << QByteArray(R"(["denied","no",null])") << true << int(K::Error)
                           << "denied";
    // The same empty bytes as in the "no handler" row, but here a reply did arrive, which means
    // the method is not implemented.
    QTest::newRow("empty is not implemented") << QByteArray() << true << int(K::NotImplemented)
                                              << "not-implemented";
    QTest::newRow("no handler") << QByteArray() << false << int(K::NoHandler) << "no-handler";
    QTest::newRow("not json") << QByteArray("[1,") << true << int(K::Error) << "malformed-reply";
    QTest::newRow("object, not envelope") << QByteArray(R"({"a":1})") << true << int(K::Error)
                                          << "malformed-reply";
    // Two members fit neither the success form nor the error form.
    QTest::newRow("two members") << QByteArray("[1,2]") << true << int(K::Error)
                                 << "malformed-reply";
    QTest::newRow("error code not text") << QByteArray("[1,\"m\",null]") << true << int(K::Error)
                                         << "malformed-reply";
  }
  void decodeResponse() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, present);
    QFETCH(int, kind);
    QFETCH(QString, code);
    const auto response =
        codec::decodeResponse(present ? std::optional<QByteArray>(reply) : std::nullopt, "c");
    QCOMPARE(int(response.kind), kind);
    QCOMPARE(QString::fromStdString(response.code), code);
  }

  void callRoundTripKeepsNumbersAndOrder() {
    const MethodCall in{"m", Json::parse(R"({"z":25.0,"a":12,"t":"ü"})")};
    const auto out = codec::decodeCall(codec::encodeCall(in));
    QVERIFY(out);
    QCOMPARE(out->method, std::string("m"));
    // Comparing text shows that 25.0 did not become 25 and that "z" still comes before "a".
    // Comparing Json values would miss the first.
    QCOMPARE(out->arguments.dump(), std::string(R"({"z":25.0,"a":12,"t":"ü"})"));
  }

  void decodeCall_rejectsMalformed_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("garbage") << QByteArray("{{");
    QTest::newRow("array") << QByteArray("[]");
    QTest::newRow("no method") << QByteArray(R"({"args":1})");
    QTest::newRow("method not text") << QByteArray(R"({"method":3})");
  }
  void decodeCall_rejectsMalformed() {
    QFETCH(QByteArray, bytes);
    // The rows fail at different stages: text that is not JSON, JSON that is not an object, an
    // object without a method, and a method that is not text.
    QVERIFY(!codec::decodeCall(bytes));
  }

  void appCallsNativeAndBack() {
    Messenger messenger;
    MethodChannel native(&messenger, Side::Native, "demo");
    MethodChannel app(&messenger, Side::App, "demo");
    native.setMethodCallHandler([](const MethodCall& c, std::unique_ptr<MethodResult> r) {
      // Each branch returns after answering, so notImplemented() is reached only for the other
      // method names.
      if (c.method == "echo") return r->success(c.arguments);
      if (c.method == "fail") return r->error("bad", "went wrong", Json{{"why", 1}});
      r->notImplemented();
    });
    auto echo = call(app, "echo", Json{{"x", 1}});
    QVERIFY(echo && echo->ok());
    QCOMPARE(echo->result["x"].get<int>(), 1);
    auto fail = call(app, "fail");
    QVERIFY(fail);
    QCOMPARE(int(fail->kind), int(MethodResponse::Kind::Error));
    QCOMPARE(fail->message, std::string("went wrong"));
    QCOMPARE(fail->details["why"].get<int>(), 1);
    auto other = call(app, "other");
    QVERIFY(other);
    QCOMPARE(int(other->kind), int(MethodResponse::Kind::NotImplemented));

    // Native to app on the same channel name reaches the app's own handler.
    app.setMethodCallHandler([](const MethodCall& c, std::unique_ptr<MethodResult> r) {
      // The added "!" shows which handler answered, since the native one would have reported
      // "tick" as not implemented.
      r->success(Json(c.method + "!"));
    });
    auto event = call(native, "tick");
    QVERIFY(event && event->ok());
    QCOMPARE(event->result.get<std::string>(), std::string("tick!"));
  }

  void unhandledChannelAnswersNoHandler() {
    Messenger messenger;
    MethodChannel app(&messenger, Side::App, "nobody");
    auto response = call(app, "x");
    QVERIFY(response);
    // NoHandler means nobody listens on the channel, unlike NotImplemented, where a handler ran
    // and declined the method.
    QCOMPARE(int(response->kind), int(MethodResponse::Kind::NoHandler));
  }

  void droppedResultAnswersUnanswered() {
    Messenger messenger;
    MethodChannel native(&messenger, Side::Native, "lazy");
    // The handler owns the result object and lets it go without answering, and the caller must
    // still hear back.
    native.setMethodCallHandler([](const MethodCall&, std::unique_ptr<MethodResult>) {});
    MethodChannel app(&messenger, Side::App, "lazy");
    auto response = call(app, "x");
    QVERIFY(response);
    QCOMPARE(response->code, std::string("unanswered"));
  }

  void answersAreNeverSynchronous() {
    Messenger messenger;
    MethodChannel native(&messenger, Side::Native, "quick");
    native.setMethodCallHandler(
        [](const MethodCall&, std::unique_ptr<MethodResult> r) { r->success(1); });
    MethodChannel app(&messenger, Side::App, "quick");
    bool answered = false;
    app.invokeMethod("x", nullptr, [&](const MethodResponse&) { answered = true; });
    // The handler answers at once, but the event loop has not run since the call, so the callback
    // must not have fired yet.
    QVERIFY(!answered);
    QTRY_VERIFY(answered);
  }

  void secondAnswerIsIgnored() {
    Messenger messenger;
    MethodChannel native(&messenger, Side::Native, "twice");
    native.setMethodCallHandler([](const MethodCall&, std::unique_ptr<MethodResult> r) {
      r->success(1);
      r->error("late", "ignored");
    });
    MethodChannel app(&messenger, Side::App, "twice");
    int answers = 0;
    app.invokeMethod("x", nullptr, [&](const MethodResponse& resp) {
      ++answers;
      QVERIFY(resp.ok());
    });
    // Runs the event loop a fixed time instead of stopping at the first answer, so that a second
    // one would be counted.
    QTest::qWait(50);
    QCOMPARE(answers, 1);
  }

  void messengerGoneStillAnswersEveryCaller() {
    // Held by a raw pointer because the test deletes it halfway, while both channels live on.
    auto* messenger = new Messenger;
    MethodChannel native(messenger, Side::Native, "gone");
    bool handled = false;
    std::unique_ptr<MethodResult> kept;
    native.setMethodCallHandler([&](const MethodCall& c, std::unique_ptr<MethodResult> r) {
      handled = true;
      // Moving the result out leaves the "keep" call open after the handler returns.
      if (c.method == "keep") kept = std::move(r);
    });
    MethodChannel app(messenger, Side::App, "gone");
    std::optional<MethodResponse> kept_answer;
    app.invokeMethod("keep", nullptr, [&](const MethodResponse& r) { kept_answer = r; });
    // The handler must have run before the messenger is deleted, or there would be no stored
    // result to answer with later.
    QTRY_VERIFY(handled);
    // Sent, not yet delivered, when the messenger goes.
    std::optional<MethodResponse> pending;
    app.invokeMethod("x", nullptr, [&](const MethodResponse& r) { pending = r; });
    delete messenger;
    QTRY_VERIFY(pending.has_value());
    QCOMPARE(int(pending->kind), int(MethodResponse::Kind::NoHandler));
    // A handler that answers after the messenger is gone still reaches its caller.
    kept->success(5);
    QTRY_VERIFY(kept_answer.has_value());
    QCOMPARE(kept_answer->result.get<int>(), 5);
    // A channel whose messenger is gone answers at once instead of hanging.
    bool answered = false;
    app.invokeMethod("y", nullptr, [&](const MethodResponse& r) {
      answered = r.kind == MethodResponse::Kind::NoHandler;
    });
    // No event loop runs between the call and this check, so here the answer has to come from
    // inside invokeMethod.
    QVERIFY(answered);
  }

  void malformedCallBytesAnswerError() {
    Messenger messenger;
    MethodChannel native(&messenger, Side::Native, "raw");
    native.setMethodCallHandler(
        [](const MethodCall&, std::unique_ptr<MethodResult> r) { r->success(); });
    std::optional<QByteArray> reply;
    bool done = false;
    // Sending raw bytes goes around the app channel's encoder, so broken bytes reach the native
    // channel. Its handler would report success, so the error code shows that the call was refused
    // before that.
    messenger.send(Side::App, "raw", QByteArray("not json"), [&](std::optional<QByteArray> b) {
      reply = b;
      done = true;
    });
    QTRY_VERIFY(done);
    const auto response = codec::decodeResponse(reply, "raw");
    QCOMPARE(response.code, std::string("malformed-call"));
  }
};

TELLUMO_TEST_MAIN(TestChannels)
#include "test_channels.moc"
