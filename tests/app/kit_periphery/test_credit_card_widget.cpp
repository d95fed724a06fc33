/*
 * Checks the saved card and bank account visuals through the text items they report, not by
 * comparing pictures. Static helpers for labels, expiry and icons are tested with tables; whole
 * widgets are given a size first and then asked for textItems(), whose rectangles depend on that
 * size. Two lookup helpers find an item by its text or a value by the label before it. The last
 * case alone shows a window, to compare the shadow and body in both themes.
 */
#include "support/test_main.h"
#include <QTest>

#include "../kit/kit_test_support.h"
#include "shared/widgets/credit_card_widget.h"

using namespace tellumo::app;

namespace {

// The text of the first item in `role`, or of the item right after the label `label`.
QString valueUnder(const QList<CardTextItem>& items, const QString& label) {
  // Relies on a value being listed directly after its label. Stopping one short of the end keeps
  // items[i + 1] in range, so an empty list, or a label that comes last, falls through to the
  // marker below.
  for (qsizetype i = 0; i + 1 < items.size(); ++i) {
    if (items[i].role == "label" && items[i].text == label) return items[i + 1].text;
  }
  // A visible marker instead of an empty string, so cases can tell a missing label from a label
  // with an empty value.
  return QStringLiteral("<absent>");
}

// Returns a pointer into the caller's list, valid while that list lives unchanged, or null when no
// text matches exactly.
const CardTextItem* itemWith(const QList<CardTextItem>& items, const QString& text) {
  for (const CardTextItem& item : items) {
    if (item.text == text) return &item;
  }
  return nullptr;
}

}  // namespace

// The saved card and bank account visuals: labels, expiry, masking, placement and shadow.
class TestCreditCardWidget : public QObject {
  Q_OBJECT

 private slots:
  void brandLabels_data();
  void brandLabels();
  void expiry_data();
  void expiry();
  void amexDefaultWithoutHolder();
  void holderAndEmptyDigits();
  void bankAccountKinds_data();
  void bankAccountKinds();
  void sepaWithoutBicOrHolder();
  void onlyTheShadowFollowsTheTheme();
};

void TestCreditCardWidget::brandLabels_data() {
  QTest::addColumn<QString>("brand");
  QTest::addColumn<QString>("label");
  QTest::newRow("visa") << "visa"
                        << "VISA";
  QTest::newRow("mastercard any case") << "MasterCard"
                                       << "MASTERCARD";
  QTest::newRow("amex") << "amex"
                        << "AMEX";
  QTest::newRow("american_express") << "american_express"
                                    << "AMEX";
  QTest::newRow("discover") << "discover"
                            << "DISCOVER";
  QTest::newRow("unionpay") << "unionpay"
                            << "UNIONPAY";
  QTest::newRow("jcb") << "jcb"
                       << "JCB";
  QTest::newRow("diners_club") << "diners_club"
                               << "DINERS";
  QTest::newRow("diners") << "diners"
                          << "DINERS";
  // A brand without a label of its own is upper-cased as it stands, underscore included.
  QTest::newRow("other brand upper-cased") << "cartes_bancaires"
                                           << "CARTES_BANCAIRES";
  // With no brand at all the card still carries a generic word in place of a blank.
  QTest::newRow("empty") << ""
                         << "CARD";
}

void TestCreditCardWidget::brandLabels() {
  QFETCH(QString, brand);
  QFETCH(QString, label);
  QCOMPARE(CreditCardWidget::brandLabel(brand), label);
}

void TestCreditCardWidget::expiry_data() {
  QTest::addColumn<QString>("month");
  QTest::addColumn<QString>("year");
  QTest::addColumn<QString>("shown");
  QTest::newRow("short month and year") << "3"
                                        << "27"
                                        << "03/27";
  QTest::newRow("four-digit year") << "12"
                                   << "2030"
                                   << "12/30";
  QTest::newRow("one-digit year") << "10"
                                  << "7"
                                  << "10/07";
  // The year keeps its last two digits, so 123 becomes 23, just as 2030 becomes 30; shorter values
  // are padded with zeros on the left, so 7 becomes 07.
  QTest::newRow("three-digit year") << "1"
                                    << "123"
                                    << "01/23";
  // Empty input is padded like short input, which gives 00/00 and not an empty text.
  QTest::newRow("empty") << ""
                         << ""
                         << "00/00";
}

void TestCreditCardWidget::expiry() {
  QFETCH(QString, month);
  QFETCH(QString, year);
  QFETCH(QString, shown);
  QCOMPARE(CreditCardWidget::expiryText(month, year), shown);
}

void TestCreditCardWidget::amexDefaultWithoutHolder() {
  CreditCardWidget card({.brand = "american_express",
                         .lastFour = "0005",
                         .expiryMonth = "12",
                         .expiryYear = "2030",
                         .isDefault = true});
  // The height is derived from the width, so the placement checks below rest on a card of 340 x
  // 214.
  card.resize(340, card.heightForWidth(340));
  QCOMPARE(card.height(), 214);  // 340 / 1.586
  const QList<CardTextItem> items = card.textItems();
  QCOMPARE(valueUnder(items, "EXPIRES"), QStringLiteral("12/30"));
  // Without a holder name the CARDHOLDER label is left out too, not just its value.
  QCOMPARE(valueUnder(items, "CARDHOLDER"), QStringLiteral("<absent>"));

  const CardTextItem* brand = itemWith(items, "AMEX");
  const CardTextItem* badge = itemWith(items, "DEFAULT");
  const CardTextItem* expires = itemWith(items, "EXPIRES");
  const CardTextItem* digits = itemWith(items, "0005");
  // Has to come before the rectangles are read, since itemWith returns null for a missing text.
  QVERIFY(brand && badge && expires && digits);
  // AMEX at the bottom right, DEFAULT at the top right, the expiry at the bottom left.
  QCOMPARE(brand->rect.right(), 340 - 22.0);
  // The content ends 22 px from the right edge and 20 px from the bottom, so the brand's corner
  // lies at (318, 194).
  QCOMPARE(brand->rect.bottom(), 214 - 20.0);
  QVERIFY(badge->rect.top() < 40 && badge->rect.right() > 300);
  QCOMPARE(expires->rect.left(), 22.0);
  QVERIFY(digits->rect.bottom() < expires->rect.top());
  // Only the last four digits are ever written; the rest are dots.
  QVERIFY(CreditCardWidget::maskedNumber("0005").endsWith("0005"));
  // The digits 0005 hold three zeros in a row, so a run of four could come only from other digits
  // being written out.
  for (const QString& text : card.texts()) QVERIFY(!text.contains("0000"));
}

void TestCreditCardWidget::holderAndEmptyDigits() {
  CreditCardWidget card({.brand = "visa",
                         .lastFour = "",
                         .expiryMonth = "3",
                         .expiryYear = "27",
                         .holderName = "Lena Vogt"});
  card.resize(340, 214);
  const QList<CardTextItem> items = card.textItems();
  // The name is given in mixed case and shown in capitals.
  QCOMPARE(valueUnder(items, "CARDHOLDER"), QStringLiteral("LENA VOGT"));
  QCOMPARE(valueUnder(items, "EXPIRES"), QStringLiteral("03/27"));
  // With no last four digits, an item of exactly four dots must be there.
  QVERIFY(itemWith(items, "\u2022\u2022\u2022\u2022"));
  QVERIFY(!itemWith(items, "DEFAULT"));
  // The holder takes the free width, the expiry follows 16 after it.
  QVERIFY(itemWith(items, "EXPIRES")->rect.left() > itemWith(items, "CARDHOLDER")->rect.left());
}

void TestCreditCardWidget::bankAccountKinds_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("type");
  QTest::addColumn<QString>("routingLabel");
  // The icon enum travels as int, a type that QTest can store in a column and print on failure.
  QTest::addColumn<int>("icon");
  // Upper case here and lower case in sepaWithoutBicOrHolder: the kind is matched without regard
  // to case.
  QTest::newRow("sepa") << "SEPA"
                        << "SEPA"
                        << "SWIFT / BIC" << int(BankAccountWidget::KindIcon::Bank);
  QTest::newRow("ach") << "ach"
                       << "ACH"
                       << "ROUTING" << int(BankAccountWidget::KindIcon::Card);
  QTest::newRow("wire") << "wire"
                        << "WIRE TRANSFER"
                        << "SWIFT / BIC" << int(BankAccountWidget::KindIcon::Transfer);
  // An unknown kind is upper-cased for its label and otherwise treated like ach, with the ROUTING
  // label and the card icon.
  QTest::newRow("other") << "bacs"
                         << "BACS"
                         << "ROUTING" << int(BankAccountWidget::KindIcon::Card);
}

void TestCreditCardWidget::bankAccountKinds() {
  QFETCH(QString, kind);
  QFETCH(QString, type);
  QFETCH(QString, routingLabel);
  QFETCH(int, icon);
  QCOMPARE(BankAccountWidget::typeLabel(kind), type);
  QCOMPARE(BankAccountWidget::routingLabel(kind), routingLabel);
  QCOMPARE(int(BankAccountWidget::kindIcon(kind)), icon);

  BankAccountWidget account(
      {.kind = kind, .lastFour = "3000", .holderName = "Hof Brandt", .routingOrBic = "110000000"});
  // The right-aligned routing value is placed from the widget's width, so the size must be set
  // before textItems() is read.
  account.resize(340, 214);
  const QList<CardTextItem> items = account.textItems();
  QCOMPARE(valueUnder(items, routingLabel), QStringLiteral("110000000"));
  QCOMPARE(valueUnder(items, "ACCOUNT HOLDER"), QStringLiteral("HOF BRANDT"));
  // The routing value is right-aligned against the content edge.
  QCOMPARE(itemWith(items, "110000000")->rect.right(), 340 - 22.0);
}

void TestCreditCardWidget::sepaWithoutBicOrHolder() {
  BankAccountWidget account({.kind = "sepa", .lastFour = "1234"});
  account.resize(340, 214);
  const QList<CardTextItem> items = account.textItems();
  // Unlike the card, the bank account keeps its holder label when the name is missing and shows an
  // en dash under it.
  QCOMPARE(valueUnder(items, "ACCOUNT HOLDER"), QStringLiteral("\u2013"));
  // A missing BIC is handled the other way: the label goes as well, so the lookup finds nothing.
  QCOMPARE(valueUnder(items, "SWIFT / BIC"), QStringLiteral("<absent>"));
  QVERIFY(itemWith(items, "SEPA"));
  QVERIFY(itemWith(items, "1234"));
}

void TestCreditCardWidget::onlyTheShadowFollowsTheTheme() {
  for (const bool dark : {false, true}) {
    auto root = tellumo::app::test::themedRoot(dark, {400, 300});
    // Owned by the root, which deletes it at the end of each round; the next theme starts with a
    // fresh card.
    auto* card = new CreditCardWidget({.brand = "visa", .lastFour = "4242"}, root.get());
    // Leaves at least 20 px free on each side within the 400 x 300 root.
    card->setGeometry(20, 20, 340, 214);
    root->show();
    QVERIFY(QTest::qWaitForWindowExposed(root.get()));
    // The tolerance absorbs the rounding of a stored alpha: in 8 bits, 0.35 becomes 89/255, about
    // 0.349.
    QVERIFY(qAbs(card->shadowColor().alphaF() - (dark ? 0.7 : 0.35)) < 0.01);
    // The body is the same near-black in both themes.
    const QImage shot = card->grab().toImage();
    // The point lies near the middle of the card. value() is the brightest of the three channels,
    // so a result below 40 means that red, green and blue are all dark.
    QCOMPARE(QColor(shot.pixel(170, 100)).value() < 40, true);
  }
}

TELLUMO_TEST_MAIN(TestCreditCardWidget)
#include "test_credit_card_widget.moc"
