/*
 * Checks the colours and text styles that QuillonTheme gives a widget under a light and a dark
 * theme. The cases that need a theme build a themed root and ask on behalf of a plain child below
 * it, so the answer must follow the root's setting. One table drives the colour roles; the other
 * cases cover the alpha helper, a theme switch on a living widget, and the font built from a text
 * style.
 */
#include "support/test_main.h"
#include <QtTest>

#include "kit_test_support.h"
#include "shared/theme/theme_context.h"
#include "shared/widgets/quillon_theme.h"

using namespace tellumo::app;

class TestQuillonTheme : public QObject {
  Q_OBJECT

 private slots:
  void colours_data();
  void colours();
  void alphaReplacesInsteadOfMultiplying();
  void themeSwitchChangesColoursOnNextAsk();
  void fontAppliesTextScaleWeightAndSpacing();
};

void TestQuillonTheme::colours_data() {
  QTest::addColumn<bool>("dark");
  QTest::addColumn<QString>("role");
  QTest::addColumn<QColor>("expected");
  const QColor black(Qt::black), white(Qt::white);
  // The expected colours come from withAlpha itself, so these rows check which base colour and
  // opacity a role uses. The helper's own arithmetic is checked in
  // alphaReplacesInsteadOfMultiplying.
  auto a = [](QColor c, double alpha) { return QuillonTheme::withAlpha(c, alpha); };
  QTest::newRow("light text") << false << "text" << black;
  QTest::newRow("dark text") << true << "text" << white;
  QTest::newRow("light destructive is the text colour") << false << "destructive" << black;
  QTest::newRow("dark destructive is the text colour") << true << "destructive" << white;
  QTest::newRow("light surface") << false << "surface" << white;
  QTest::newRow("dark surface") << true << "surface" << black;
  QTest::newRow("light hint default") << false << "hint" << a(black, 0.4);
  QTest::newRow("light hint opacity 1 is text") << false << "hint1" << black;
  QTest::newRow("light hint opacity 0") << false << "hint0" << a(black, 0);
  // Zero opacity must keep the base colour's channels: transparent white and transparent black
  // look alike on screen but differ in rgba().
  QTest::newRow("dark hint opacity 0 stays white") << true << "hint0" << a(white, 0);
  QTest::newRow("dark icon default") << true << "icon" << a(white, 0.5);
  QTest::newRow("light fill") << false << "fill" << a(black, 0.06);
  QTest::newRow("dark fill") << true << "fill" << a(white, 0.06);
  QTest::newRow("light bodySmall") << false << "bodySmall" << a(black, 0.6);
  QTest::newRow("light inputHint") << false << "inputHint" << a(black, 0.3);
  QTest::newRow("dark titleLarge") << true << "titleLarge" << white;
}

void TestQuillonTheme::colours() {
  QFETCH(bool, dark);
  QFETCH(QString, role);
  QFETCH(QColor, expected);
  auto root = test::themedRoot(dark);
  // Declared after root, so it is destroyed first and the parent never tries to delete a stack
  // object.
  QWidget child(root.get());
  const QWidget* w = &child;
  QColor got;
  // The role strings tie the table to these calls; a new role in the table needs its own branch
  // here.
  if (role == "text") got = QuillonTheme::textColor(w);
  if (role == "destructive") got = QuillonTheme::destructiveColor(w);
  if (role == "surface") got = QuillonTheme::surfaceColor(w);
  if (role == "hint") got = QuillonTheme::hintColor(w);
  if (role == "hint1") got = QuillonTheme::hintColor(w, 1);
  if (role == "hint0") got = QuillonTheme::hintColor(w, 0);
  if (role == "icon") got = QuillonTheme::iconColor(w);
  if (role == "fill") got = QuillonTheme::fillColor(w);
  if (role == "bodySmall") got = QuillonTheme::bodySmall(w).color;
  if (role == "inputHint") got = QuillonTheme::inputHintStyle(w).color;
  if (role == "titleLarge") got = QuillonTheme::titleLarge(w).color;
  // Comparing rgba() reduces both sides to 8 bits a channel, so colours that differ just in finer
  // precision or internal form still match.
  QCOMPARE(got.rgba(), expected.rgba());
}

void TestQuillonTheme::alphaReplacesInsteadOfMultiplying() {
  const QColor halfGreen(0, 200, 0, 128);
  const QColor c = QuillonTheme::withAlpha(halfGreen, 0.9);
  // 0.9 * 255 is 229.5, rounded to 230. Multiplying with the existing alpha of 128 would give
  // about 115.
  QCOMPARE(c.alpha(), qRound(0.9 * 255));
  QCOMPARE(c.green(), 200);
}

void TestQuillonTheme::themeSwitchChangesColoursOnNextAsk() {
  auto root = test::themedRoot(false);
  QWidget child(root.get());
  QCOMPARE(QuillonTheme::textColor(&child), QColor(Qt::black));
  QVERIFY(QuillonTheme::isLight(&child));
  // The child stays the same across the switch, so a colour remembered from the first question
  // would fail below.
  test::setDark(root.get(), true);
  QCOMPARE(QuillonTheme::textColor(&child), QColor(Qt::white));
  QCOMPARE(QuillonTheme::surfaceColor(&child), QColor(Qt::black));
  QVERIFY(!QuillonTheme::isLight(&child));
}

void TestQuillonTheme::fontAppliesTextScaleWeightAndSpacing() {
  auto root = test::themedRoot(false);
  QWidget child(root.get());
  ThemeContext::setTextScale(root.get(), 1.5);
  const QFont f = QuillonTheme::titleLarge(&child).font(&child);
  // 42 is 28 * 1.5, the text scale set on the root and read through the child.
  QCOMPARE(f.pixelSize(), 42);
  QCOMPARE(f.weight(), QFont::ExtraBold);
  QCOMPARE(f.letterSpacingType(), QFont::AbsoluteSpacing);
  // QFont keeps spacing in 1/64 px.
  QVERIFY(std::abs(f.letterSpacing() - -0.8) <= 1.0 / 64);
  // Unset spacing keeps whatever the surrounding font has.
  QFont base = child.font();
  // 1.25 is exactly 80/64, so it survives QFont's rounding and can be compared without a
  // tolerance.
  base.setLetterSpacing(QFont::AbsoluteSpacing, 1.25);
  child.setFont(base);
  QCOMPARE(QuillonTheme::bodyMedium(&child).font(&child).letterSpacing(), 1.25);
}

TELLUMO_TEST_MAIN(TestQuillonTheme)
#include "test_quillon_theme.moc"
