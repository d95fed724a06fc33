/*
 * Checks QuillonButton from its options to what reaches the screen: drawn size, colours, input
 * handling and repainting. Most tests build a themed root, place a button in it, send mouse, key
 * or enter and leave events, and call settle() before reading state, because hover and press
 * changes are applied later than the event that causes them. The target colours tell what the
 * button is heading for, while grab() shows what it draws at that moment, so the blend tests
 * compare pixels. PaintCounter covers what neither can show, namely whether the button asked to be
 * painted at all.
 */
#include "support/test_main.h"
#include <QtTest>

#include "kit_test_support.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_theme.h"

using namespace tellumo::app;
using test::settle;

using test::a;

namespace {

// Counts the paint events a widget receives: grab() paints afresh and cannot see a missing
// update, the screen only changes when the widget asks to be painted.
class PaintCounter final : public QObject {
 public:
  // The widget does not own the counter. Qt drops the filter when the counter is destroyed, so it
  // can live on the stack of a test.
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // Returning false lets the event go on to the widget, so counting does not change how it
    // paints.
    return false;
  }
};

}  // namespace

class TestQuillonButton : public QObject {
  Q_OBJECT

 private slots:
  void labelButtonHeight_data();
  void labelButtonHeight();
  void iconButtonDiameter_data();
  void iconButtonDiameter();
  void iconOnlyLabelButtonIsACircle();
  void disabledAndLoadingIgnoreInputAndFade_data();
  void disabledAndLoadingIgnoreInputAndFade();
  void restingLooksOnSheetGrounds_data();
  void restingLooksOnSheetGrounds();
  void hoverAndPressTints_data();
  void hoverAndPressTints();
  void pressShrinksAndGrowsBack_data();
  void pressShrinksAndGrowsBack();
  void releaseOutsideDoesNotActivate();
  void keyboardFocusAndActivation();
  void hoverAfterRemovalChangesNothing();
  void themeSwitchRecolours();
  void joinsThemedTreeWithoutBlend();
  void newOptionsRepaint_data();
  void newOptionsRepaint();
};

void TestQuillonButton::labelButtonHeight_data() {
  QTest::addColumn<double>("requested");
  QTest::addColumn<int>("drawn");
  // Particular heights are mapped to smaller ones; there is no general reduction. Taking 8 off
  // everything would fit 56 and 48 but would turn 50 into 42 and 36 into 28.
  QTest::newRow("56 draws 48") << 56.0 << 48;
  QTest::newRow("default 48 draws 40") << 48.0 << 40;
  QTest::newRow("50 unchanged") << 50.0 << 50;
  QTest::newRow("36 unchanged") << 36.0 << 36;
}

void TestQuillonButton::labelButtonHeight() {
  QFETCH(double, requested);
  QFETCH(int, drawn);
  auto root = test::themedRoot(false);
  QuillonButton b({.label = "Save", .onPressed = [] {}, .height = requested}, root.get());
  QCOMPARE(b.height(), drawn);
  QCOMPARE(b.cornerRadius(), 16.0);
  QCOMPARE(b.resolvedPadding(), QMargins(20, 0, 20, 0));
}

void TestQuillonButton::iconButtonDiameter_data() {
  QTest::addColumn<double>("size");
  QTest::addColumn<int>("diameter");
  // As with label heights, some sizes are mapped and others pass through. The radius has to follow
  // the drawn diameter, not the requested size: 40 gives a 38 px circle with radius 19.
  QTest::newRow("default 40 is a 38 circle") << 40.0 << 38;
  QTest::newRow("44 is a 40 circle") << 44.0 << 40;
  QTest::newRow("36 unchanged") << 36.0 << 36;
}

void TestQuillonButton::iconButtonDiameter() {
  QFETCH(double, size);
  QFETCH(int, diameter);
  auto root = test::themedRoot(false);
  auto* b = QuillonButton::icon(
      {QuillonGlyph::Plus}, [] {}, {.size = size}, root.get());
  QCOMPARE(b->size(), QSize(diameter, diameter));
  QCOMPARE(b->cornerRadius(), diameter / 2.0);
}

void TestQuillonButton::iconOnlyLabelButtonIsACircle() {
  auto root = test::themedRoot(false);
  // With neither label nor width, the button is as wide as its drawn height of 40, its radius is
  // half of that, and the usual 20 px side padding drops to zero.
  QuillonButton b({.onPressed = [] {}, .leadingIcon = {QuillonGlyph::Search}}, root.get());
  QCOMPARE(b.size(), QSize(40, 40));
  QCOMPARE(b.cornerRadius(), 20.0);
  QCOMPARE(b.resolvedPadding(), QMargins());
  // With a width it is a normal button again.
  QuillonButton wide({.onPressed = [] {}, .leadingIcon = {QuillonGlyph::Search}, .width = 120},
                     root.get());
  QCOMPARE(wide.width(), 120);
  QCOMPARE(wide.cornerRadius(), 16.0);
}

void TestQuillonButton::disabledAndLoadingIgnoreInputAndFade_data() {
  QTest::addColumn<bool>("withAction");
  QTest::addColumn<bool>("loading");
  QTest::newRow("no action") << false << false;
  QTest::newRow("loading with action") << true << true;
}

// A button is inactive when it has no action or while it is loading, and both cases must look and
// behave alike. The options stay in a local variable so that the loading row can change one of
// them and apply them again.
void TestQuillonButton::disabledAndLoadingIgnoreInputAndFade() {
  QFETCH(bool, withAction);
  QFETCH(bool, loading);
  auto root = test::themedRoot(false);
  int calls = 0;
  QuillonButtonOptions o{.label = "Pay"};
  if (withAction) o.onPressed = [&calls] { ++calls; };
  o.isLoading = loading;
  QuillonButton b(o, root.get());
  root->show();
  QVERIFY(QTest::qWaitForWindowExposed(root.get()));
  QVERIFY(!b.isActive());
  QCOMPARE(b.cursor().shape(), Qt::ArrowCursor);
  QCOMPARE(b.focusPolicy(), Qt::NoFocus);
  QCOMPARE(b.targetBackground().rgba(), a(Qt::black, 0.45).rgba());
  QCOMPARE(b.targetForeground().rgba(), a(Qt::white, 0.55).rgba());
  QTest::mousePress(&b, Qt::LeftButton);
  // Leaves time for a shrink to become visible, so a scale still at 1.0 means that the press was
  // ignored and not merely that it had not started yet.
  QTest::qWait(130);
  QCOMPARE(b.currentScale(), 1.0);
  QTest::mouseRelease(&b, Qt::LeftButton);
  // The key is sent straight to the widget, so the missing focus does not block it; the button
  // itself has to ignore it.
  QTest::keyClick(&b, Qt::Key_Space);
  settle();
  QCOMPARE(calls, 0);
  // Loading turns back into a live button once it ends.
  if (loading) {
    // The action has been in these options since construction, so clearing the loading flag is
    // enough. The single call counted below also shows that the earlier input was not saved up and
    // run later.
    o.isLoading = false;
    b.setOptions(o);
    QVERIFY(b.isActive());
    QCOMPARE(b.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&b, Qt::LeftButton);
    QCOMPARE(calls, 1);
  }
}

void TestQuillonButton::restingLooksOnSheetGrounds_data() {
  QTest::addColumn<bool>("dark");
  QTest::addColumn<QColor>("ground");
  // The grounds the kit's sheets and pages give these buttons in each theme.
  QTest::newRow("light page") << false << QColor(Qt::white);
  QTest::newRow("dark page") << true << QColor(Qt::black);
  QTest::newRow("dark side sheet") << true << QColor(0x08, 0x08, 0x08);
  QTest::newRow("dark grey sheet") << true << QColor(0x1C, 0x1C, 0x1E);
}

void TestQuillonButton::restingLooksOnSheetGrounds() {
  QFETCH(bool, dark);
  QFETCH(QColor, ground);
  auto root = test::themedRoot(dark);
  QuillonButton cancel({.label = "Cancel", .onPressed = [] {}, .isSecondary = true}, root.get());
  QuillonButton remove(
      {.label = "Remove Payment Method", .onPressed = [] {}, .isDestructive = true}, root.get());
  // Button colours can be translucent, and contrast only means something for the colour that
  // results on the ground. Black at 0.05 over white, for instance, comes out at about 242 per
  // channel.
  const auto shown = [&](const QColor& c) { return QuillonTheme::composite(c, ground); };
  const QColor surface = shown(cancel.targetBackground());
  // A surface of its own, at least as clearly as the light theme's black at 0.05 on white.
  QVERIFY2(QuillonTheme::contrastRatio(surface, ground) >= 1.1, qPrintable(surface.name()));
  // Both share that surface; each label reads on it.
  QCOMPARE(shown(remove.targetBackground()), surface);
  for (QuillonButton* b : {&cancel, &remove}) {
    const double ratio = QuillonTheme::contrastRatio(shown(b->targetForeground()), surface);
    QVERIFY2(ratio >= QuillonTheme::kTextContrast, qPrintable(b->options().label));
  }
  // The destructive one does not write like Cancel: its label is red.
  const QColor red = remove.targetForeground();
  QVERIFY(red != cancel.targetForeground());
  // Red must lead the stronger of the other two channels by more than 90. A grey scores 0 and the
  // green used in the tint rows scores 46 - 125 = -79, so neither would pass as red.
  QVERIFY(red.red() - std::max(red.green(), red.blue()) > 90);
}

void TestQuillonButton::hoverAndPressTints_data() {
  QTest::addColumn<bool>("dark");
  QTest::addColumn<bool>("secondary");
  QTest::addColumn<QColor>("background");
  QTest::addColumn<QColor>("hovered");
  QTest::addColumn<QColor>("pressed");
  const QColor green(0x2E, 0x7D, 0x32);
  // A primary button keeps its own colour and lowers the opacity, to 0.9 on hover and 0.82 when
  // pressed.
  QTest::newRow("primary custom green")
      << false << false << green << a(green, 0.9) << a(green, 0.82);
  // An invalid QColor stands for no custom background, so this row checks the colour that the
  // theme supplies.
  QTest::newRow("primary dark") << true << false << QColor() << a(Qt::white, 0.9)
                                << a(Qt::white, 0.82);
  // The custom green does not carry over into a secondary button's hover and press tints, which
  // stay black at low opacity.
  QTest::newRow("secondary custom light")
      << false << true << green << a(Qt::black, 0.09) << a(Qt::black, 0.12);
  // Above the dark theme's resting surface (white at 0.12), so hover and press still show.
  QTest::newRow("secondary dark") << true << true << QColor() << a(Qt::white, 0.16)
                                  << a(Qt::white, 0.2);
}

void TestQuillonButton::hoverAndPressTints() {
  QFETCH(bool, dark);
  QFETCH(bool, secondary);
  QFETCH(QColor, background);
  QFETCH(QColor, hovered);
  QFETCH(QColor, pressed);
  auto root = test::themedRoot(dark);
  QuillonButtonOptions o{.label = "Go", .onPressed = [] {}, .isSecondary = secondary};
  if (background.isValid()) o.backgroundColor = background;
  QuillonButton b(o, root.get());
  root->show();
  test::sendEnter(&b);
  // Hover applies after the pointer pass, not inside it.
  QVERIFY(!b.isHovered());
  settle();
  QVERIFY(b.isHovered());
  QCOMPARE(b.targetBackground().rgba(), hovered.rgba());
  test::sendMouse(&b, QEvent::MouseButtonPress, QPointF(5, 5), 1);
  // The press is deferred like the hover, so the flag and the tint are read only after settling.
  settle();
  QVERIFY(b.isPressed());
  // No leave event has been sent yet, so the button is hovered and pressed at once, and the
  // pressed tint must win.
  QCOMPARE(b.targetBackground().rgba(), pressed.rgba());
  test::sendMouse(&b, QEvent::MouseButtonRelease, QPointF(5, 5), 2);
  test::sendLeave(&b);
  settle();
  QVERIFY(!b.isPressed());
  QVERIFY(!b.isHovered());
}

void TestQuillonButton::pressShrinksAndGrowsBack_data() {
  QTest::addColumn<bool>("iconButton");
  QTest::addColumn<double>("scale");
  QTest::newRow("label button") << false << 0.97;
  QTest::newRow("icon button") << true << 0.92;
}

void TestQuillonButton::pressShrinksAndGrowsBack() {
  QFETCH(bool, iconButton);
  QFETCH(double, scale);
  auto root = test::themedRoot(false);
  int calls = 0;
  QuillonButton* b =
      iconButton
          ? QuillonButton::icon(
                {QuillonGlyph::Plus}, [&calls] { ++calls; }, {}, root.get())
          : new QuillonButton({.label = "Ok", .onPressed = [&calls] { ++calls; }}, root.get());
  root->show();
  QTest::mousePress(b, Qt::LeftButton);
  // The button has to reach the exact scale and hold it for as long as the mouse is down; the
  // release is sent only after that.
  QTRY_COMPARE_WITH_TIMEOUT(b->currentScale(), scale, 1000);
  QTest::mouseRelease(b, Qt::LeftButton);
  // Read without a wait: the action runs during the release itself and not after the button has
  // grown back.
  QCOMPARE(calls, 1);
  QTRY_COMPARE_WITH_TIMEOUT(b->currentScale(), 1.0, 1000);
}

void TestQuillonButton::releaseOutsideDoesNotActivate() {
  auto root = test::themedRoot(false);
  int calls = 0;
  QuillonButton b({.label = "Ok", .onPressed = [&calls] { ++calls; }}, root.get());
  root->show();
  test::sendMouse(&b, QEvent::MouseButtonPress, QPointF(5, 5), 1);
  // The release goes to the button although it lies 30 px left of it, as it does when a widget
  // holds the mouse after a press.
  test::sendMouse(&b, QEvent::MouseButtonRelease, QPointF(-30, 5), 2);
  // Settling first gives a late activation the chance to show up in the count.
  settle();
  QCOMPARE(calls, 0);
  QVERIFY(!b.isPressed());
}

void TestQuillonButton::keyboardFocusAndActivation() {
  auto root = test::themedRoot(false);
  int first = 0;
  int third = 0;
  auto* b1 = new QuillonButton({.label = "One", .onPressed = [&first] { ++first; }}, root.get());
  auto* b2 = new QuillonButton({.label = "Off"}, root.get());
  auto* b3 = new QuillonButton({.label = "Three", .onPressed = [&third] { ++third; }}, root.get());
  b2->move(0, 50);
  b3->move(0, 100);
  root->show();
  // QApplication::focusWidget() returns null unless one of the application's windows is active, so
  // the Tab steps below depend on this wait.
  QVERIFY(QTest::qWaitForWindowActive(root.get()));
  b1->setFocus(Qt::TabFocusReason);
  // Space is tried on the first button and Return on the third, since both keys must activate.
  QTest::keyClick(b1, Qt::Key_Space);
  QCOMPARE(first, 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  // The disabled button is skipped.
  QCOMPARE(QApplication::focusWidget(), b3);
  QTest::keyClick(b3, Qt::Key_Return);
  QCOMPARE(third, 1);
}

void TestQuillonButton::hoverAfterRemovalChangesNothing() {
  auto root = test::themedRoot(false);
  auto* b = new QuillonButton({.label = "Gone", .onPressed = [] {}}, root.get());
  root->show();
  // There is no settle() between these events and the delete, so both changes are still pending
  // when the button goes away. Settling here would apply them early and the test would prove
  // nothing.
  test::sendEnter(b);
  test::sendMouse(b, QEvent::MouseButtonPress, QPointF(3, 3), 1);
  delete b;  // the deferred hover and press changes must be dropped, not run on freed memory
  settle();
  QVERIFY(root->findChildren<QuillonButton*>().isEmpty());
}

void TestQuillonButton::themeSwitchRecolours() {
  auto root = test::themedRoot(false);
  QuillonButton b({.label = "Ok", .onPressed = [] {}, .width = 120}, root.get());
  root->show();
  // Keep the pointer off the button: this is about the theme, not the hover tint.
  QCursor::setPos(root->mapToGlobal(QPoint(400, 300)));
  test::sendLeave(&b);
  settle(200);
  // Samples the plain background. At x = 6 the point lies within the 20 px side padding, clear of
  // the label, and half the height is row 20 of 40, between the corners, which with radius 16 take
  // up rows 0-16 and 24-40.
  const auto edge = [&b] { return b.grab().toImage().pixelColor(6, b.height() / 2); };
  QCOMPARE(edge(), QColor(Qt::black));
  test::setDark(root.get(), true);
  // What is drawn follows after the colour blend, not only what the button aims at.
  QTRY_COMPARE_WITH_TIMEOUT(edge(), QColor(Qt::white), 1000);
  QCOMPARE(b.targetForeground(), QColor(Qt::black));
}

void TestQuillonButton::joinsThemedTreeWithoutBlend() {
  auto root = test::themedRoot(true);
  root->show();
  QCursor::setPos(root->mapToGlobal(QPoint(400, 300)));
  // Built outside the tree (light colours), then placed into the dark one and shown.
  auto* b = new QuillonButton({.label = "Continue", .onPressed = [] {}, .width = 120});
  b->setParent(root.get());
  // setParent() hides a widget, so it has to be shown again. The grab follows at once with no time
  // for an animation, which means a blend from the light colours would show up as something other
  // than white.
  b->show();
  const QColor edge = b->grab().toImage().pixelColor(6, b->height() / 2);
  QCOMPARE(edge, QColor(Qt::white));
  // Once seen, a change still blends.
  test::setDark(root.get(), false);
  // Taken right after the switch, this must still be the old white. A button that jumped to its
  // new colour would fail here, and one that never changed would fail in the wait that follows.
  QCOMPARE(b->grab().toImage().pixelColor(6, b->height() / 2), QColor(Qt::white));
  QTRY_COMPARE_WITH_TIMEOUT(b->grab().toImage().pixelColor(6, b->height() / 2), QColor(Qt::black),
                            1000);
}

void TestQuillonButton::newOptionsRepaint_data() {
  QTest::addColumn<QString>("change");
  // Each change leaves the colours and the size as they were: only the drawing differs.
  QTest::newRow("label") << "label";
  QTest::newRow("leading icon") << "icon";
  QTest::newRow("corner radius") << "radius";
}

void TestQuillonButton::newOptionsRepaint() {
  QFETCH(QString, change);
  auto root = test::themedRoot(false);
  // The fixed width keeps a longer or shorter label from resizing the button, since a resize would
  // bring a repaint of its own and hide a missing update.
  QuillonButtonOptions o{.label = "Submit Bid $0.01",
                         .onPressed = [] {},
                         .leadingIcon = {QuillonGlyph::Plus},
                         .width = 240};
  auto* b = new QuillonButton(o, root.get());
  root->show();
  QVERIFY(QTest::qWaitForWindowExposed(root.get()));
  settle(200);
  // Attached after the window is exposed and settled, so paints from the first showing are not
  // counted.
  PaintCounter counter(b);
  if (change == u"label") o.label = "Submit Bid $1.23";
  if (change == u"icon") o.leadingIcon = {QuillonGlyph::PaperPlane};
  if (change == u"radius") o.borderRadius = 4;
  b->setOptions(o);
  // An update request is painted later from the event loop, so the loop has to run before the
  // count is read.
  settle(50);
  QVERIFY2(counter.paints > 0, "the button kept showing its old content");
}

TELLUMO_TEST_MAIN(TestQuillonButton)
#include "test_quillon_button.moc"
