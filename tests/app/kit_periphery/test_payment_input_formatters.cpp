/*
 * Checks the edit hooks for payment fields: how they filter, group and cut what is typed, where
 * the caret goes and when their callbacks fire. Most tests call a hook directly with an old and a
 * new field value, feeding each result into the next call; the last one types into a real text
 * field. The bank name lookup is tested on its own and through the IBAN hook, which reports names
 * while the user types. Routing numbers are reported through the event loop, so that test has to
 * process events before it looks at the result.
 */
#include "support/test_main.h"
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <functional>

#include "shared/widgets/iban_bank_tables.h"
#include "shared/widgets/payment_input_formatters.h"
#include "shared/widgets/quillon_text_field.h"

using namespace tellumo::app;

namespace {

using Hook = std::function<QuillonEditValue(const QuillonEditValue&, const QuillonEditValue&)>;

// Without callbacks the hooks only reformat text, which is all the sequence rows need. A name not
// listed, a misspelt one included, ends up with the routing hook.
Hook hookNamed(const QString& name) {
  if (name == "iban") return IbanInputFormatter(nullptr);
  if (name == "bic") return BicInputFormatter();
  if (name == "card") return CardNumberInputFormatter();
  if (name == "expiry") return CardExpiryInputFormatter();
  if (name == "cvc") return CardCvcInputFormatter();
  return RoutingNumberInputFormatter();
}

// Plays `steps` as successive field texts (each the previous shown text with one edit) and
// collects what the field shows after each.
QStringList play(const Hook& hook, const QStringList& steps) {
  QStringList shown;
  QuillonEditValue current;
  for (const QString& step : steps) {
    // The step is the whole new field text with the caret behind it, so the steps in a row have to
    // be written with the separators the field showed before.
    const QuillonEditValue next = hook(current, {step, static_cast<int>(step.size())});
    // The caret always ends up behind the last character.
    if (next.cursor != next.text.size()) return {QStringLiteral("caret not at end: ") + next.text};
    shown << next.text;
    current = next;
  }
  return shown;
}

}  // namespace

// The six payment formatters as a field sees them, and the local bank tables.
class TestPaymentInputFormatters : public QObject {
  Q_OBJECT

 private slots:
  void editSequences_data();
  void editSequences();
  void caretGoesToEndAfterMiddleEdit();
  void localBankDetection_data();
  void localBankDetection();
  void ibanReportsBankOnlyWithCallback();
  void ibanReportsLocalBankFromEighthOnward();
  void routingCompletionIsQueuedPerEdit();
  void formattersInRealField();
};

// A hook drops the characters it does not accept, cuts the rest to its maximum length and puts the
// separators in anew. "DE89 37040" becomes DE8937040 and then "DE89 3704 0".
void TestPaymentInputFormatters::editSequences_data() {
  QTest::addColumn<QString>("formatter");
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<QStringList>("shown");

  QTest::newRow("iban typed, groups of four")
      << "iban" << QStringList{"d", "DE8", "DE89 3", "DE89 37040"}
      << QStringList{"D", "DE8", "DE89 3", "DE89 3704 0"};
  QTest::newRow("iban pasted with marks and lower case")
      << "iban" << QStringList{"de89-3704 0044.0532 0130 00"}
      << QStringList{"DE89 3704 0044 0532 0130 00"};
  // Removing the last digit of "DE89 3704 0" leaves a space at the end, which is dropped too. The
  // next deletion therefore hits a digit and not a separator.
  QTest::newRow("iban deletion regroups")
      << "iban" << QStringList{"DE89 3704 0", "DE89 3704 ", "DE89 370"}
      << QStringList{"DE89 3704 0", "DE89 3704", "DE89 370"};
  // 34 characters are kept, which makes eight groups of four and one of two.
  QTest::newRow("iban 35th character dropped")
      << "iban" << QStringList{QString(35, u'1')}
      << QStringList{"1111 1111 1111 1111 1111 1111 1111 1111 11"};
  // Letters outside ASCII are removed and not turned into a similar letter, so "ÄT61 ß1904" keeps
  // only T611904.
  QTest::newRow("iban keeps only ascii letters and digits")
      << "iban" << QStringList{"ÄT61 ß1904"} << QStringList{"T611 904"};
  QTest::newRow("bic upper-cased, no separators")
      << "bic" << QStringList{"cob", "coba de ff"} << QStringList{"COB", "COBADEFF"};
  QTest::newRow("bic 12th character dropped")
      << "bic" << QStringList{"COBADEFFXXXY"} << QStringList{"COBADEFFXXX"};
  QTest::newRow("card grouping, never a trailing space")
      << "card" << QStringList{"4242", "42424", "4242 4242 4242 4242"}
      << QStringList{"4242", "4242 4", "4242 4242 4242 4242"};
  QTest::newRow("card 17th digit dropped")
      << "card" << QStringList{"4242 4242 4242 42429"} << QStringList{"4242 4242 4242 4242"};
  QTest::newRow("card letters removed") << "card" << QStringList{"42a4-2"} << QStringList{"4242"};
  // The slash appears with the third digit and not after the second, so "12" stays without one. A
  // fifth digit is dropped.
  QTest::newRow("expiry typed") << "expiry" << QStringList{"1", "12", "123", "12/35", "12/356"}
                                << QStringList{"1", "12", "12/3", "12/35", "12/35"};
  QTest::newRow("expiry never checks the month")
      << "expiry" << QStringList{"9999"} << QStringList{"99/99"};
  // Backspace on "12/3" leaves "12/". If the slash were kept or put back here, the user could not
  // delete past it.
  QTest::newRow("expiry deleting the digit after the slash")
      << "expiry" << QStringList{"12/3", "12/"} << QStringList{"12/3", "12"};
  QTest::newRow("cvc 5th digit dropped")
      << "cvc" << QStringList{"12", "12345"} << QStringList{"12", "1234"};
  // Only digits count towards the nine: "02600959 39" holds ten of them and loses the last.
  QTest::newRow("routing 10th digit dropped")
      << "routing" << QStringList{"0260-0959 3", "02600959 39"}
      << QStringList{"026009593", "026009593"};
}

void TestPaymentInputFormatters::editSequences() {
  QFETCH(QString, formatter);
  QFETCH(QStringList, steps);
  QFETCH(QStringList, shown);
  QCOMPARE(play(hookNamed(formatter), steps), shown);
}

void TestPaymentInputFormatters::caretGoesToEndAfterMiddleEdit() {
  // A digit typed in the middle of a card number: the caret was at 3, it goes to the end.
  const QuillonEditValue out = CardNumberInputFormatter()({"4242 4242", 9}, {"4249242 4242", 3});
  QCOMPARE(out.text, QStringLiteral("4249 2424 242"));
  QCOMPARE(out.cursor, 13);
}

// The bank code starts behind the country letters and the two check digits: eight characters for
// DE, five for AT and CH. A name therefore needs at least 12 or 9 characters. Check digits are not
// verified, as the rows with "00" show, and an empty name means that no bank was found.
void TestPaymentInputFormatters::localBankDetection_data() {
  QTest::addColumn<QString>("iban");
  QTest::addColumn<QString>("bank");

  QTest::newRow("de exact code") << "DE89370400440532013000"
                                 << "Commerzbank";
  // The code 70070010 has a row of its own and also starts with the prefix 700700. The different
  // name proves that the full code is looked up first; 70070024 in the next row falls back to the
  // prefix.
  QTest::newRow("de exact row wins over prefix") << "DE00700700100000000000"
                                                 << "German Bank";
  QTest::newRow("de prefix 700700") << "DE00700700240000000000"
                                    << "Deutsche Bank";
  QTest::newRow("de prefix 760200") << "DE00760200990000000000"
                                    << "HypoVereinsbank";
  QTest::newRow("de prefix 430609") << "DE00430609670000"
                                    << "GLS Bank";
  QTest::newRow("de exactly 12 characters") << "DE0037040044"
                                            << "Commerzbank";
  QTest::newRow("de 11 characters is too short") << "DE003704004"
                                                 << "";
  QTest::newRow("de unknown code") << "DE02100100100006820101"
                                   << "";
  QTest::newRow("at code") << "AT611200000000000000"
                           << "Bank Austria";
  QTest::newRow("at exactly 9") << "AT6120111"
                                << "Erste Bank";
  QTest::newRow("at 8 is too short") << "AT612011"
                                     << "";
  QTest::newRow("at unknown") << "AT611904300234573201"
                              << "";
  QTest::newRow("ch code") << "CH5600700110000000000"
                           << "PostFinance";
  // The code is 00235 here. It has to be compared as text, since as a number it would lose its
  // zeros.
  QTest::newRow("ch leading zero kept") << "CH0000235"
                                        << "Credit Suisse";
  QTest::newRow("fr has no table") << "FR1420041010050500013M02606"
                                   << "";
  QTest::newRow("nl has no table") << "NL91ABNA0417164300"
                                   << "";
  QTest::newRow("country letters must lead") << "XDE89370400440532"
                                             << "";
}

void TestPaymentInputFormatters::localBankDetection() {
  QFETCH(QString, iban);
  QFETCH(QString, bank);
  QCOMPARE(localBankName(iban), bank);
}

void TestPaymentInputFormatters::ibanReportsBankOnlyWithCallback() {
  QStringList bics;
  // The bank callback is left empty. The hook must get through a complete IBAN without calling it,
  // as calling an empty std::function throws, and the name must not be sent to the BIC callback
  // instead.
  const IbanInputFormatter onlyBic(nullptr, {}, [&](const QString& b) { bics << b; });
  (void)onlyBic({}, {"DE89 3704 0044 0532 0130 00", 27});
  QVERIFY(bics.isEmpty());
}

void TestPaymentInputFormatters::ibanReportsLocalBankFromEighthOnward() {
  QStringList banks;
  QStringList bics;
  const IbanInputFormatter hook(
      nullptr, [&](const QString& b) { banks << b; }, [&](const QString& b) { bics << b; });
  const QString iban = QStringLiteral("DE89370400440532013000");
  QuillonEditValue value;
  for (int n = 1; n <= iban.size(); ++n) {
    value = hook(value, {iban.left(n), n});
    // Nothing before the 12th character, then the name on every edit.
    QCOMPARE(banks.size(), std::max(0, n - 11));
  }
  QCOMPARE(banks.first(), QStringLiteral("Commerzbank"));
  QVERIFY(bics.isEmpty());
}

void TestPaymentInputFormatters::routingCompletionIsQueuedPerEdit() {
  QStringList completed;
  QObject context;
  // The second argument is the object the queued call is tied to: the call runs from the event
  // loop, and only if that object still exists.
  const RoutingNumberInputFormatter hook([&](const QString& r) { completed << r; }, &context);
  QuillonEditValue v = hook({}, {"02600959", 8});
  v = hook(v, {"026009593", 9});
  // Not from inside the edit hook: the field shows the ninth digit first.
  QVERIFY(completed.isEmpty());
  QCoreApplication::processEvents();
  // Exactly one entry also shows that the eight-digit value sent before did not count as complete.
  QCOMPARE(completed, QStringList{"026009593"});

  // Going back to eight digits and completing the same number again reports it a second time, so a
  // listener has to cope with repeats.
  v = hook(v, {"02600959", 8});
  v = hook(v, {"026009593", 9});
  QCoreApplication::processEvents();
  QCOMPARE(completed, (QStringList{"026009593", "026009593"}));

  // A form that went away in between hears nothing.
  auto* gone = new QObject;
  const RoutingNumberInputFormatter late([&](const QString& r) { completed << r; }, gone);
  (void)late({}, {"111000025", 9});
  // Deleting the context object also removes the calls queued for it, so the count stays at the
  // two from before.
  delete gone;
  QCoreApplication::processEvents();
  QCOMPARE(completed.size(), 2);
}

void TestPaymentInputFormatters::formattersInRealField() {
  QuillonTextFieldOptions options;
  options.inputFormatters = {CardExpiryInputFormatter()};
  QuillonTextField field(options);
  field.show();
  // Each key press runs the hook once. The letters are removed as they come, so "1a2b3" leaves the
  // digits 123, shown as "12/3".
  QTest::keyClicks(field.lineEdit(), "1a2b3");
  QCOMPARE(field.text(), QStringLiteral("12/3"));
  QCOMPARE(field.lineEdit()->cursorPosition(), 4);
  // Typed at the start, the digit shifts the others and the caret still goes to the end.
  field.lineEdit()->setCursorPosition(0);
  // The field text becomes "012/3" for a moment. Its digits 0123 are grouped anew as "01/23", five
  // characters long.
  QTest::keyClicks(field.lineEdit(), "0");
  QCOMPARE(field.text(), QStringLiteral("01/23"));
  QCOMPARE(field.lineEdit()->cursorPosition(), 5);
}

TELLUMO_TEST_MAIN(TestPaymentInputFormatters)
#include "test_payment_input_formatters.moc"
