#include "support/test_main.h"
#include <QTest>

#include "shared/services/console_log.h"

using tellumo::app::maskSecrets;

class TestConsoleLog final : public QObject {
  Q_OBJECT

 private slots:
  void masksSecrets_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("masked");
    QTest::newRow("bearer header") << "Authorization: Bearer eyJhbGciOi.abc-def_1"
                                   << "Authorization: Bearer ***";
    QTest::newRow("bearer lower case") << "bearer abc123" << "bearer ***";
    QTest::newRow("json token") << R"({"success":true,"token":"abc.def"})"
                                << R"({"success":true,"token":***})";
    QTest::newRow("json password spaced") << R"({"password" : "hunter2", "user":"x"})"
                                          << R"({"password" : ***, "user":"x"})";
    QTest::newRow("query code") << "GET /cb?code=4/0Ab12&state=xyz" << "GET /cb?code=***&state=xyz";
    QTest::newRow("two factor code") << "two_factor_code=123456" << "two_factor_code=***";
    QTest::newRow("card number") << R"({"card_number":"4242424242424242","cvc":"123"})"
                                 << R"({"card_number":***,"cvc":***})";
    QTest::newRow("refresh token") << "refresh_token: r-1" << "refresh_token: ***";
    QTest::newRow("harmless line") << "📡 Response from http://127.0.0.1:3006: 200"
                                   << "📡 Response from http://127.0.0.1:3006: 200";
    QTest::newRow("word inside another") << "postcode=12345 barcode: 7"
                                         << "postcode=12345 barcode: 7";
    QTest::newRow("tokens as prose") << "no tokens here" << "no tokens here";
  }
  void masksSecrets() {
    QFETCH(QString, line);
    QFETCH(QString, masked);
    QCOMPARE(maskSecrets(line), masked);
  }
};

TELLUMO_TEST_GUILESS_MAIN(TestConsoleLog)
#include "test_console_log.moc"
