/*
 * Drives list tiles, switches, section headers, dividers and cards under a themed root widget and
 * checks their geometry, colours and reaction to input. A tap handler is what turns a tile or card
 * into an interactive one: it brings the inset, the hover tint and the click. Switches report the
 * value they would like to have through a callback and wait for their owner to set it. Colours
 * that fade are polled with a timeout, while positions and flags are read directly.
 */
#include "support/test_main.h"
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

#include "kit_test_support.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/quillon_hover_tint.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_section_header.h"
#include "shared/widgets/quillon_switch.h"
#include "shared/widgets/quillon_text_line.h"

using namespace tellumo::app;
using test::settle;

using test::a;

class TestQuillonRows : public QObject {
  Q_OBJECT

 private slots:
  void tappableRowInsetsAndTints_data();
  void tappableRowInsetsAndTints();
  void plainRowIgnoresPointer();
  void destructiveTitleFollowsTheme_data();
  void destructiveTitleFollowsTheme();
  void rowWithoutLeadingStartsAtPadding();
  void toggleRowOnlyTheSwitchReacts();
  void switchTapMouseAndKeyboard();
  void switchWithoutHandlerIsInert();
  void sectionHeaderShowsCapitals();
  void dividerDefaults();
  void cardTapInsetAndTint();
};

void TestQuillonRows::tappableRowInsetsAndTints_data() {
  QTest::addColumn<bool>("dark");
  QTest::addColumn<QColor>("tint");
  QTest::newRow("light") << false << a(Qt::black, 0.04);
  QTest::newRow("dark") << true << a(Qt::white, 0.05);
}

void TestQuillonRows::tappableRowInsetsAndTints() {
  QFETCH(bool, dark);
  QFETCH(QColor, tint);
  auto root = test::themedRoot(dark);
  auto* column = new QVBoxLayout(root.get());
  int taps = 0;
  test::HapticLog haptics;
  auto* plain = new QuillonListTile({.title = "Plain"});
  auto* tappable = new QuillonListTile({.title = "Tap", .onTap = [&taps] { ++taps; }});
  column->addWidget(plain);
  column->addWidget(tappable);
  column->addStretch();
  root->show();
  // The column must have placed both tiles before their title positions and widths can be
  // compared.
  QVERIFY(QTest::qWaitForWindowExposed(root.get()));
  // 6 in on each side: the title starts 6 further in and is 12 narrower.
  QCOMPARE(tappable->titleLine()->x() - plain->titleLine()->x(), 6);
  QCOMPARE(plain->titleLine()->width() - tappable->titleLine()->width(), 12);
  QCOMPARE(tappable->cursor().shape(), Qt::PointingHandCursor);
  QVERIFY(tappable->hoverTint());
  // Compared as 8-bit rgba, because QColor equality looks at the stored 16-bit channels, where a
  // fractional alpha such as 0.04 may differ by rounding.
  QCOMPARE(tappable->hoverTint()->tintColor().rgba(), tint.rgba());
  test::sendEnter(tappable);
  settle();
  // The hover flag is already set here while the level still fades from 0 to 1, so the flag is
  // read once and the level is polled.
  QVERIFY(tappable->hoverTint()->isHovered());
  QTRY_COMPARE_WITH_TIMEOUT(tappable->hoverTint()->level(), 1.0, 1000);
  test::sendLeave(tappable);
  settle();
  QTRY_COMPARE_WITH_TIMEOUT(tappable->hoverTint()->level(), 0.0, 1000);
  // x = 3 lies within the 6 pixels by which a tappable row is inset, so this also shows that the
  // edge strip belongs to the tap area.
  QTest::mouseClick(tappable, Qt::LeftButton, {}, QPoint(3, 10));
  QCOMPARE(taps, 1);
  QCOMPARE(haptics.kinds(), QList<QuillonHaptics::Kind>{QuillonHaptics::Kind::LightImpact});
}

void TestQuillonRows::plainRowIgnoresPointer() {
  auto root = test::themedRoot(false);
  // A stack widget with a parent has to be declared after that parent. It is then destroyed first
  // and detaches itself; the other way round, the root would delete an object that lives on the
  // stack.
  QuillonListTile row({.title = "Info", .subtitle = "Nothing to do"}, root.get());
  root->show();
  QVERIFY(!row.isTappable());
  // Without onTap there is no tint object at all, so hoverTint() returns null and must be checked
  // before use.
  QVERIFY(!row.hoverTint());
  QCOMPARE(row.focusPolicy(), Qt::NoFocus);
  QCOMPARE(row.cursor().shape(), Qt::ArrowCursor);
}

void TestQuillonRows::destructiveTitleFollowsTheme_data() {
  QTest::addColumn<bool>("dark");
  QTest::addColumn<QColor>("colour");
  // Destructive rows are not marked by red: the title is plain black on the light theme and plain
  // white on the dark one.
  QTest::newRow("light") << false << QColor(Qt::black);
  QTest::newRow("dark") << true << QColor(Qt::white);
}

void TestQuillonRows::destructiveTitleFollowsTheme() {
  QFETCH(bool, dark);
  QFETCH(QColor, colour);
  auto root = test::themedRoot(dark);
  auto* row = QuillonListTile::destructive(
      {QuillonGlyph::Trash}, "Delete account", [] {}, {}, {12, 12, 12, 12}, root.get());
  QCOMPARE(row->titleLine()->style().color, colour);
  QCOMPARE(row->titleLine()->style().letterSpacing, std::optional<double>(-0.25));
  // The destructive colour wins over a given title colour.
  QuillonListTile coloured({.title = "x", .titleColor = QColor(Qt::red), .isDestructive = true},
                           root.get());
  QCOMPARE(coloured.titleColor(), colour);
  // The same red without isDestructive is kept, so it is the flag that overrides the colour.
  QuillonListTile custom({.title = "y", .titleColor = QColor(Qt::red)}, root.get());
  QCOMPARE(custom.titleColor(), QColor(Qt::red));
}

void TestQuillonRows::rowWithoutLeadingStartsAtPadding() {
  auto root = test::themedRoot(false);
  QuillonListTile bare({.title = "Bare"}, root.get());
  QuillonListTile withIcon({.title = "Icon", .leadingIcon = {QuillonGlyph::Bell}}, root.get());
  // No layout manages these rows, so they get their width and their own hinted height by hand.
  bare.resize(300, bare.sizeHint().height());
  withIcon.resize(300, withIcon.sizeHint().height());
  root->show();
  QCOMPARE(bare.titleLine()->x(), 12);
  // Both rows begin with the same padding of 12; the leading icon pushes the title a further 54
  // along, to 66.
  QCOMPARE(withIcon.titleLine()->x(), 12 + 40 + 14);
}

void TestQuillonRows::toggleRowOnlyTheSwitchReacts() {
  auto root = test::themedRoot(false);
  QList<bool> changes;
  auto* row = QuillonListTile::toggle(
      {QuillonGlyph::Bell}, "Alerts", "Push", false, [&changes](bool v) { changes << v; },
      root.get());
  row->resize(300, row->sizeHint().height());
  root->show();
  QVERIFY(!row->isTappable());
  // A press on the row's left part must do nothing, because the row itself has no tap action and
  // leaves toggling to the switch.
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(30, row->height() / 2));
  QVERIFY(changes.isEmpty());
  QTest::mouseClick(row->toggleSwitch(), Qt::LeftButton);
  QCOMPARE(changes, QList<bool>{true});
  // The row shows what its owner says, not what was clicked.
  QVERIFY(!row->toggleSwitch()->value());
  // The owner closes the loop. A handler that wants the switch to move has to call setToggleValue
  // itself.
  row->setToggleValue(true);
  QVERIFY(row->toggleSwitch()->value());
}

void TestQuillonRows::switchTapMouseAndKeyboard() {
  auto root = test::themedRoot(false);
  test::HapticLog haptics;
  QList<bool> changes;
  QuillonSwitch sw(
      false, [&changes](bool v) { changes << v; }, 44, root.get());
  root->show();
  QCOMPARE(sw.size(), QSize(44, 44));
  // Off is red. No waiting is needed, since a new switch starts in its final colour instead of
  // fading to it.
  QCOMPARE(sw.currentColor(), QColor(0xFF, 0x3B, 0x30));
  QTest::mouseClick(&sw, Qt::LeftButton);
  QCOMPARE(changes, QList<bool>{true});
  QCOMPARE(haptics.spy.count(), 1);
  // Plays the owner accepting the change. The switch reports the opposite of its current value, so
  // the Space press below yields false only because the value is true by then.
  sw.setValue(true);
  QTRY_COMPARE_WITH_TIMEOUT(sw.currentColor(), QColor(0x34, 0xC7, 0x59), 1000);
  QTest::keyClick(&sw, Qt::Key_Space);
  QCOMPARE(changes, QList<bool>({true, false}));
  QCOMPARE(sw.focusPolicy(), Qt::StrongFocus);
}

void TestQuillonRows::switchWithoutHandlerIsInert() {
  auto root = test::themedRoot(false);
  test::HapticLog haptics;
  // An empty handler makes the switch inert: it gives no haptic and takes no focus.
  QuillonSwitch sw(false, {}, 44, root.get());
  root->show();
  QVERIFY(!sw.isInteractive());
  QTest::mouseClick(&sw, Qt::LeftButton);
  // QTest hands the key straight to the widget, so it arrives in spite of the NoFocus policy and
  // the switch itself has to ignore it.
  QTest::keyClick(&sw, Qt::Key_Space);
  QCOMPARE(haptics.spy.count(), 0);
  QCOMPARE(sw.focusPolicy(), Qt::NoFocus);
}

void TestQuillonRows::sectionHeaderShowsCapitals() {
  auto root = test::themedRoot(false);
  QuillonSectionHeader header({.title = "New Chat", .subtitle = "Pick a contact"}, root.get());
  // The capitals are part of the line's text and not a font setting, so text() returns the changed
  // string.
  QCOMPARE(header.titleLine()->text(), QString("NEW CHAT"));
  QCOMPARE(header.titleLine()->style().pixelSize, 22.0);
  QCOMPARE(header.subtitleLine()->style().color.rgba(), a(Qt::black, 0.6).rgba());
}

void TestQuillonRows::dividerDefaults() {
  auto root = test::themedRoot(false);
  QuillonDivider divider({}, root.get());
  divider.resize(200, divider.height());
  // The height is made up of 8 above, the line of 1 and 8 below: 8 + 1 + 8 = 17. The line spans
  // the full width of 200.
  QCOMPARE(divider.height(), 17);
  QCOMPARE(divider.lineRect(), QRectF(0, 8, 200, 1));
  QCOMPARE(divider.lineColor().rgba(), a(Qt::black, 0.06).rgba());
  // The theme switches under a living divider, which must answer with the new colour without being
  // rebuilt.
  test::setDark(root.get(), true);
  QCOMPARE(divider.lineColor().rgba(), a(Qt::white, 0.06).rgba());
}

void TestQuillonRows::cardTapInsetAndTint() {
  auto root = test::themedRoot(false);
  auto* column = new QVBoxLayout(root.get());
  int taps = 0;
  auto* still = new QuillonCard(new QLabel("Still"), {.color = QColor(Qt::white)});
  auto* live = new QuillonCard(new QLabel("Live"),
                               {.color = QColor(Qt::white), .onTap = [&taps] { ++taps; }});
  // Uneven top and bottom margins (10 and 12) make a tint that covers the whole widget, or sits
  // slightly off, differ from the box.
  auto* spaced = new QuillonCard(
      new QLabel("Spaced"),
      {.margin = QMargins(4, 10, 4, 12), .color = QColor(Qt::white), .onTap = [] {}});
  // The cards are created without a parent; adding them to the root's column hands their ownership
  // to root.
  column->addWidget(still);
  column->addWidget(live);
  column->addWidget(spaced);
  root->show();
  QVERIFY(QTest::qWaitForWindowExposed(root.get()));
  // A tappable card is inset by 6 on both sides, so its box is 2 * 6 = 12 narrower than that of
  // the still card.
  QCOMPARE(still->boxRect().width() - live->boxRect().width(), 12.0);
  QCOMPARE(still->child()->x(), 16);
  QCOMPARE(still->radius(), 18.0);
  QCOMPARE(live->hoverTint()->tintColor().rgba(), a(Qt::black, 0.04).rgba());
  // The tint lies on the card's box only, never on the space around it.
  QCOMPARE(QRectF(live->hoverTint()->geometry()), live->boxRect());
  QCOMPARE(QRectF(spaced->hoverTint()->geometry()), spaced->boxRect());
  // A click on the content counts for the card.
  QTest::mouseClick(live->child(), Qt::LeftButton, {}, QPoint(2, 2));
  QCOMPARE(taps, 1);
  QVERIFY(!still->hoverTint());
  auto* outlined = QuillonCard::outlined(new QLabel("o"), root.get());
  QCOMPARE(outlined->options().margin, QMargins(0, 0, 0, 12));
}

TELLUMO_TEST_MAIN(TestQuillonRows)
#include "test_quillon_rows.moc"
