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
    // Values that are no secret: the sign-in lines keep what they are for.
    QTest::newRow("status code") << "📥 Status code: 200" << "📥 Status code: 200";
    QTest::newRow("status code, other spelling") << "HTTP code=503" << "HTTP code=503";
    QTest::newRow("error code") << "Error code: E_TIMEOUT" << "Error code: E_TIMEOUT";
    QTest::newRow("country code") << R"(Country code: "DE")" << R"(Country code: "DE")";
    QTest::newRow("flag true") << "🔑 Has 2FA Code: true" << "🔑 Has 2FA Code: true";
    QTest::newRow("flags in json") << R"({"code":false,"token":null})"
                                   << R"({"code":false,"token":null})";
    // Secrets behind a label of their own stay masked.
    QTest::newRow("two-factor code in prose") << "2FA Code: 13572468" << "2FA Code: ***";
    QTest::newRow("verification code") << "Verification code = 99881234"
                                       << "Verification code = ***";
    QTest::newRow("code in json") << R"({"twoFACode":"13572468","userId":7})"
                                  << R"({"twoFACode":***,"userId":7})";
    QTest::newRow("account number") << R"({"account_number":"000123456789","accountNumber":"9"})"
                                    << R"({"account_number":***,"accountNumber":***})";
    QTest::newRow("password change body")
        << R"({"userId":"1001","currentPassword":"Old#2025","newPassword":"New#2026"})"
        << R"({"userId":"1001","currentPassword":***,"newPassword":***})";
    QTest::newRow("two-factor profile body") << R"({"has_2fa_enabled":1,"twofa":"24681357"})"
                                             << R"({"has_2fa_enabled":1,"twofa":***})";
    QTest::newRow("two-factor code setting") << "twoFactorCode: 24681357"
                                             << "twoFactorCode: ***";
    QTest::newRow("password next to a flag") << "remember: true password=hunter2"
                                             << "remember: true password=***";
  }
  void masksSecrets() {
    QFETCH(QString, line);
    QFETCH(QString, masked);
    QCOMPARE(maskSecrets(line), masked);
  }
};

TELLUMO_TEST_GUILESS_MAIN(TestConsoleLog)
#include "test_console_log.moc"
