/*
 * Types, clicks and tabs through text fields and checks the resulting text, callbacks, colours,
 * height and keyboard focus. A field wraps either a single-line or a multi-line editor, and input
 * goes straight to that inner editor. Typed text passes through the formatters before the change
 * callback sees it, while text set from code does not reach that callback. Tests that depend on
 * real focus first wait until the window is active. Fades are polled with a timeout.
 */
#include "support/test_main.h"
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

#include "kit_test_support.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_text_field.h"
#include "support/image_checks.h"

using namespace tellumo::app;

using test::a;

class TestQuillonTextField : public QObject {
  Q_OBJECT

 private slots:
  void codeFieldTakesOnlyEightDigits();
  void passwordToggleShowsAndHides();
  void currencyAndLabelledPresets();
  void inputAction_data();
  void inputAction();
  void focusOutlineFadesInAndOut();
  void surfaceFill_data();
  void surfaceFill();
  void formValidationShowsErrorsAndClearsThem();
  void formattersRunInOrderAndOnChangedSeesResult();
  void multiLineGrowsToMaxLines();
  void disabledFieldRefusesInput();
  void tabOrderFollowsFields();
  void enterWithNextActionMovesOn_data();
  void enterWithNextActionMovesOn();
};

void TestQuillonTextField::codeFieldTakesOnlyEightDigits() {
  auto root = test::themedRoot(false);
  QuillonTextField* field = QuillonTextField::code(root.get());
  root->show();
  // Focus is only granted inside an active window, so the autofocus check would be unreliable
  // without this wait.
  QVERIFY(QTest::qWaitForWindowActive(root.get()));
  // Autofocus happens right after the first show.
  QTRY_VERIFY(field->lineEdit()->hasFocus());
  // The letter, the dash and the space are dropped, which leaves 1234567890. The limit of eight
  // then refuses the 9 and the 0.
  QTest::keyClicks(field->lineEdit(), "12a3-45 67890");
  QCOMPARE(field->text(), QString("12345678"));
  // The mask strips the vertical flags, which alignment() returns along with the horizontal ones.
  QCOMPARE(field->lineEdit()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  QCOMPARE(field->counterShown(), QString());
  QCOMPARE(field->lineEdit()->placeholderText(), QString("12345678"));
  const QFont f = field->lineEdit()->font();
  QCOMPARE(f.pixelSize(), 24);
  QCOMPARE(f.weight(), QFont::Bold);
  QCOMPARE(f.letterSpacing(), 8.0);
  // Black at 30 %, raised as far as it takes to read on the field's surface (4.5:1).
  const QColor hint = field->resolvedHintStyle().color;
  QCOMPARE(hint.rgb(), QColor(Qt::black).rgb());
  QVERIFY(hint.alphaF() >= 0.3);
  // Contrast is defined for opaque colours. The fill is therefore laid over white first, and the
  // hint over that result, before the two are compared.
  const QColor surface = tellumo::test::shownOn(field->surfaceFillColor(), Qt::white);
  QVERIFY(tellumo::test::contrastRatio(tellumo::test::shownOn(hint, surface), surface) >= 4.5);
}

void TestQuillonTextField::passwordToggleShowsAndHides() {
  auto root = test::themedRoot(false);
  QStringList changes;
  QuillonTextField* field = QuillonTextField::password(
      "Password", {QuillonGlyph::Lock}, false, [&changes](const QString& t) { changes << t; },
      root.get());
  root->show();
  QTest::keyClicks(field->lineEdit(), "s3cret");
  QVERIFY(field->isObscured());
  QCOMPARE(field->lineEdit()->echoMode(), QLineEdit::Password);
  // displayText() is what the user sees: one bullet per character, six for this password. text()
  // would return the real content in either state.
  QCOMPARE(field->lineEdit()->displayText(), QString(6, QChar(0x2022)));
  QVERIFY(!field->isMultiLine());
  QVERIFY(field->obscureToggle());
  QCOMPARE(field->obscureToggle()->size(), QSize(36, 36));
  QTest::mouseClick(field->obscureToggle(), Qt::LeftButton);
  QVERIFY(!field->isObscured());
  QCOMPARE(field->lineEdit()->displayText(), QString("s3cret"));
  QTest::mouseClick(field->obscureToggle(), Qt::LeftButton);
  QVERIFY(field->isObscured());
  QCOMPARE(changes.last(), QString("s3cret"));
  // Six keystrokes make six changes. Two clicks on the toggle add none, because showing or hiding
  // the password is not an edit.
  QCOMPARE(changes.size(), 6);
}

void TestQuillonTextField::currencyAndLabelledPresets() {
  auto root = test::themedRoot(false);
  QuillonTextField* money = QuillonTextField::currency({}, root.get());
  // The currency preset draws no surface behind the number, which shows as a fill with alpha 0.
  QCOMPARE(money->surfaceFillColor().alpha(), 0);
  QCOMPARE(money->lineEdit()->font().pixelSize(), 32);
  QCOMPARE(money->lineEdit()->placeholderText(), QString("0.00"));
  QCOMPARE(money->resolvedKeyboardType(), QuillonKeyboardType::SignedDecimal);
  QuillonTextField* labelled = QuillonTextField::withLabel("0", "Amount", root.get());
  QCOMPARE(labelled->resolvedKeyboardType(), QuillonKeyboardType::Decimal);
  QCOMPARE(labelled->surfaceFillColor().rgba(), a(Qt::black, 0.05).rgba());
  // Unlike the code field, this preset does not take the focus when it is shown.
  QVERIFY(!labelled->options().autofocus);
  // The caption sits above the surface.
  root->show();
  // A loose bound: it asks for clear space above the surface without tying the test to the height
  // of the caption's font.
  QVERIFY(labelled->surface()->y() > 8);
}

// Covers what Enter does when no action is given. One line resolves to Done and several lines to
// Newline, but Number and Phone keyboards stay at Done even with three lines. Email shows that not
// every special keyboard has this effect.
void TestQuillonTextField::inputAction_data() {
  QTest::addColumn<int>("maxLines");
  QTest::addColumn<int>("keyboard");  // -1: none given
  QTest::addColumn<int>("expected");
  QTest::newRow("one line: done") << 1 << -1 << int(QuillonInputAction::Done);
  QTest::newRow("three lines text: new line") << 3 << -1 << int(QuillonInputAction::Newline);
  QTest::newRow("three lines number: done")
      << 3 << int(QuillonKeyboardType::Number) << int(QuillonInputAction::Done);
  QTest::newRow("three lines phone: done")
      << 3 << int(QuillonKeyboardType::Phone) << int(QuillonInputAction::Done);
  QTest::newRow("three lines email: new line")
      << 3 << int(QuillonKeyboardType::Email) << int(QuillonInputAction::Newline);
}

void TestQuillonTextField::inputAction() {
  QFETCH(int, maxLines);
  QFETCH(int, keyboard);
  QFETCH(int, expected);
  auto root = test::themedRoot(false);
  QStringList submitted;
  QuillonTextFieldOptions o{.maxLines = maxLines};
  // With -1 the keyboard type stays unset, so the row tests the field's own default.
  if (keyboard >= 0) o.keyboardType = QuillonKeyboardType(keyboard);
  o.onSubmitted = [&submitted](const QString& t) { submitted << t; };
  QuillonTextField field(o, root.get());
  root->show();
  QCOMPARE(int(field.resolvedInputAction()), expected);
  // Enter either submits or breaks the line, never both.
  QTest::keyClicks(field.editor(), "ab");
  QTest::keyClick(field.editor(), Qt::Key_Return);
  if (expected == int(QuillonInputAction::Done)) {
    QCOMPARE(submitted, QStringList{"ab"});
    // For the numeric rows with three lines this also shows that Enter leaves no line break behind
    // in an editor that could hold one.
    QCOMPARE(field.text(), QString("ab"));
  } else {
    QVERIFY(submitted.isEmpty());
    QCOMPARE(field.text(), QString("ab\n"));
  }
}

void TestQuillonTextField::focusOutlineFadesInAndOut() {
  auto root = test::themedRoot(false);
  QuillonTextField field({.hint = "Name"}, root.get());
  QuillonTextField other({.hint = "Other"}, root.get());
  // There is no layout, so the second field is moved clear of the first.
  other.move(0, 80);
  root->show();
  QVERIFY(QTest::qWaitForWindowActive(root.get()));
  // At rest a filled field keeps a one-pixel edge that tells it from the white ground (3:1).
  const QColor rest = field.outlineColor();
  QCOMPARE(field.outlineWidth(), 1.0);
  QVERIFY2(tellumo::test::contrastRatio(tellumo::test::shownOn(rest, Qt::white), Qt::white) >= 3.0,
           qPrintable(QString::number(rest.alphaF())));
  // An upper limit keeps the resting edge clearly weaker than the focus outline, which has an
  // alpha of 0.87.
  QVERIFY(rest.alphaF() < 0.6);
  QTest::mouseClick(field.lineEdit(), Qt::LeftButton);
  QVERIFY(field.isFocused());
  // Fading, not jumping, to the stronger and wider focus outline.
  QVERIFY(field.outlineColor().alpha() < 200);
  QTRY_COMPARE_WITH_TIMEOUT(field.outlineColor().rgba(), a(Qt::black, 0.87).rgba(), 1000);
  // The colour rounds to its end a frame before the width does.
  QTRY_COMPARE_WITH_TIMEOUT(field.outlineWidth(), 1.5, 1000);
  other.lineEdit()->setFocus(Qt::TabFocusReason);
  // The focus flag drops at once; only the outline takes time to fade back.
  QVERIFY(!field.isFocused());
  QTRY_COMPARE_WITH_TIMEOUT(field.outlineColor().rgba(), rest.rgba(), 1000);
  // Without a surface there is no edge to show.
  QuillonTextField bare({.filled = false}, root.get());
  QCOMPARE(bare.outlineColor().alpha(), 0);
}

void TestQuillonTextField::surfaceFill_data() {
  QTest::addColumn<bool>("dark");
  QTest::addColumn<QColor>("expected");
  QTest::newRow("light") << false << a(Qt::black, 0.05);
  QTest::newRow("dark is transparent") << true << QColor(Qt::transparent);
}

void TestQuillonTextField::surfaceFill() {
  QFETCH(bool, dark);
  QFETCH(QColor, expected);
  auto root = test::themedRoot(dark);
  QuillonTextField field({}, root.get());
  QCOMPARE(field.surfaceFillColor().rgba(), expected.rgba());
  // A given fill colour wins over the theme's, and because this runs for both rows it also holds
  // on the dark theme, where the default is transparent.
  QuillonTextField custom({.fillColor = QColor(Qt::yellow)}, root.get());
  QCOMPARE(custom.surfaceFillColor(), QColor(Qt::yellow));
}

void TestQuillonTextField::formValidationShowsErrorsAndClearsThem() {
  auto root = test::themedRoot(false);
  // The return type is spelled out because the two branches return different types, QString and
  // nullopt, which a lambda cannot deduce by itself.
  auto required = [](const QString& t) -> std::optional<QString> {
    if (t.isEmpty()) return QString("Required");
    return std::nullopt;
  };
  auto* name = new QuillonTextField({.validator = required, .asFormField = true}, root.get());
  auto* city = new QuillonTextField(
      {.validator = required, .asFormField = true, .initialValue = QString("Ulm")}, root.get());
  // A plain input has no part in the form.
  auto* plain = new QuillonTextField({.validator = required}, root.get());
  // The empty name field makes the whole form invalid, while city passes thanks to its initial
  // value. The same validator sits on the plain field, which is also empty but gets no error.
  QVERIFY(!QuillonTextField::validateForm(root.get()));
  QCOMPARE(name->errorText(), std::optional<QString>("Required"));
  QCOMPARE(city->errorText(), std::nullopt);
  QCOMPARE(plain->errorText(), std::nullopt);
  name->setText("Ada");
  // The plain field is still empty at this point, so a valid result confirms that it does not
  // count. The earlier error on name must be gone as well.
  QVERIFY(QuillonTextField::validateForm(root.get()));
  QCOMPARE(name->errorText(), std::nullopt);
}

void TestQuillonTextField::formattersRunInOrderAndOnChangedSeesResult() {
  auto root = test::themedRoot(false);
  QStringList seen;
  auto upper = [](const QuillonEditValue&, const QuillonEditValue& v) {
    return QuillonEditValue{v.text.toUpper(), v.cursor};
  };
  QuillonTextField field({.inputFormatters = {quillonDigitsOnly(), upper},
                          .onChanged = [&seen](const QString& t) { seen << t; }},
                         root.get());
  root->show();
  // After the x the text would be 1x, which the digit filter turns back into 1. That equals the
  // text before the key, so nothing is reported.
  QTest::keyClicks(field.lineEdit(), "1x2");
  QCOMPARE(field.text(), QString("12"));
  // The refused letter is no change at all.
  QCOMPARE(seen, QStringList({"1", "12"}));
  // Setting text from code does not call onChanged, so the list keeps its two entries. An owner
  // can thus write a value back from its own callback without starting a loop.
  field.setText("99");
  QCOMPARE(seen.size(), 2);
}

void TestQuillonTextField::multiLineGrowsToMaxLines() {
  auto root = test::themedRoot(false, {420, 600});
  QuillonTextField field({.maxLines = 3, .minLines = 1}, root.get());
  field.resize(300, field.sizeHint().height());
  root->show();
  QVERIFY(field.plainTextEdit());
  // Heights are read right after the text is set, with no event processing in between, so the
  // field has to resize within setText itself.
  const int oneLine = field.plainTextEdit()->height();
  field.setText("a\nb");
  const int twoLines = field.plainTextEdit()->height();
  field.setText("a\nb\nc\nd\ne");
  const int capped = field.plainTextEdit()->height();
  QVERIFY(twoLines > oneLine);
  QVERIFY(capped > twoLines);
  // Five and seven lines both exceed the limit of three, so equal heights show that growth has
  // stopped.
  field.setText("a\nb\nc\nd\ne\nf\ng");
  QCOMPARE(field.plainTextEdit()->height(), capped);
}

void TestQuillonTextField::disabledFieldRefusesInput() {
  auto root = test::themedRoot(false);
  QuillonTextField field({.enabled = false, .initialValue = QString("fixed")}, root.get());
  root->show();
  // The keys go directly to the inner editor, so the disabled state has to reach it and not stop
  // at the surrounding field. The initial value is still filled in.
  QTest::keyClicks(field.lineEdit(), "zz");
  QCOMPARE(field.text(), QString("fixed"));
  QVERIFY(!field.lineEdit()->isEnabled());
}

void TestQuillonTextField::tabOrderFollowsFields() {
  auto root = test::themedRoot(false);
  // Qt's default focus chain follows the order in which widgets are created, not where they lie.
  // Creating these fields in another order would change the result; the moves below only keep them
  // from overlapping.
  auto* first = new QuillonTextField({.hint = "First"}, root.get());
  auto* second = QuillonTextField::password("Second", {}, false, {}, root.get());
  auto* third = new QuillonTextField({.hint = "Third"}, root.get());
  second->move(0, 70);
  third->move(0, 140);
  root->show();
  QVERIFY(QTest::qWaitForWindowActive(root.get()));
  first->lineEdit()->setFocus(Qt::TabFocusReason);
  // Sending the key to whichever widget has the focus makes each step start where the previous one
  // ended.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), second->lineEdit());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  // The eye toggle is reachable by keyboard between the fields.
  QCOMPARE(QApplication::focusWidget(), second->obscureToggle());
  // Space works the toggle but must leave the focus on it, or the next Tab would not lead to the
  // third field.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  QVERIFY(!second->isObscured());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), third->lineEdit());
}

void TestQuillonTextField::enterWithNextActionMovesOn_data() {
  QTest::addColumn<int>("action");
  QTest::addColumn<int>("maxLines");
  QTest::addColumn<bool>("movesOn");
  QTest::newRow("next, one line") << int(QuillonInputAction::Next) << 1 << true;
  // An explicit Next takes precedence over the line break that three lines would otherwise get
  // from Enter.
  QTest::newRow("next, three lines") << int(QuillonInputAction::Next) << 3 << true;
  QTest::newRow("done") << int(QuillonInputAction::Done) << 1 << false;
}

void TestQuillonTextField::enterWithNextActionMovesOn() {
  QFETCH(int, action);
  QFETCH(int, maxLines);
  QFETCH(bool, movesOn);
  auto root = test::themedRoot(false);
  // Starts as null, so the last comparison also fails if the submit callback never runs.
  QWidget* focusAtSubmit = nullptr;
  QuillonTextFieldOptions o{.maxLines = maxLines};
  o.textInputAction = QuillonInputAction(action);
  o.onSubmitted = [&focusAtSubmit](const QString&) {
    focusAtSubmit = QApplication::focusWidget();
  };
  auto* first = new QuillonTextField(o, root.get());
  auto* second = new QuillonTextField({.hint = "Second"}, root.get());
  second->move(0, 120);
  root->show();
  QVERIFY(QTest::qWaitForWindowActive(root.get()));
  first->editor()->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(first->editor(), "ab");
  QTest::keyClick(first->editor(), Qt::Key_Return);
  // Enter must not end up in the text, which matters for the row with three lines, whose editor
  // could take a line break.
  QCOMPARE(first->text(), QString("ab"));
  // Done submits but keeps the focus in the first field; Next hands it to the following one.
  QWidget* expected = movesOn ? second->editor() : first->editor();
  QCOMPARE(QApplication::focusWidget(), expected);
  // The keyboard has moved on by the time the submit callback runs.
  QCOMPARE(focusAtSubmit, expected);
}

TELLUMO_TEST_MAIN(TestQuillonTextField)
#include "test_quillon_text_field.moc"
