#include "support/test_main.h"
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <cmath>
#include <memory>

#include "../kit/kit_test_support.h"
#include "shared/widgets/quillon_continuous_slider.h"
#include "shared/widgets/quillon_slider.h"
#include "shared/widgets/quillon_value_slider.h"
#include "shared/widgets/quillon_blur.h"

using namespace tellumo::app;
using tellumo::app::test::HapticLog;
using tellumo::app::test::sendMouse;
using tellumo::app::test::tap;
using Kind = QuillonHaptics::Kind;

namespace {


// The blur as a plain average of each window, three passes each way: what the running
// sums must give to the bit.
QImage windowAverageBlur(const QPainterPath& path, const QColor& colour, double sigma,
                         QPointF* at) {
  const double margin = std::ceil(sigma * 3);
  const QRectF box = path.boundingRect().adjusted(-margin, -margin, margin, margin);
  QImage image(box.size().toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-box.topLeft());
    painter.fillPath(path, colour);
  }
  const int radius = std::max(1, static_cast<int>(std::lround(sigma)));
  const auto pass = [&](bool rows) {
    const QImage from = image;
    const int lines = rows ? image.height() : image.width();
    const int count = rows ? image.width() : image.height();
    for (int line = 0; line < lines; ++line) {
      for (int i = 0; i < count; ++i) {
        int a = 0, r = 0, g = 0, b = 0, n = 0;
        for (int k = std::max(0, i - radius); k <= std::min(count - 1, i + radius); ++k) {
          const QRgb c = rows ? from.pixel(k, line) : from.pixel(line, k);
          a += qAlpha(c), r += qRed(c), g += qGreen(c), b += qBlue(c), ++n;
        }
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(rows ? line : i));
        row[rows ? i : line] = qRgba(r / n, g / n, b / n, a / n);
      }
    }
  };
  for (int round = 0; round < 3; ++round) pass(true), pass(false);
  *at = box.topLeft();
  return image;
}

}  // namespace

// The option sliders' geometry and taps, the value slider's snapping, clicks and bubble, and
// the continuous slider's picks.
class TestQuillonSliders : public QObject {
  Q_OBJECT

 private slots:
  void optionSliderGeometry();
  void optionSliderWithoutSegmentWidth();
  void expandedFillsTheWidth();
  void optionTaps();
  void valueSnapping_data();
  void valueSnapping();
  void dragClicksOnlyOnChange();
  void bubbleStaysInside();
  void ticksAndActiveTrack();
  void continuousSliderPicks();
  void blurAveragesEachWindow_data();
  void blurAveragesEachWindow();
};

void TestQuillonSliders::optionSliderGeometry() {
  QuillonSlider slider({.options = {"Off", "On"},
                        .selectedIndex = 0,
                        .segmentWidth = 140,
                        .height = 52,
                        .cornerRadius = 16});
  QCOMPARE(slider.sizeHint(), QSize(280, 52));
  slider.resize(slider.sizeHint());
  QCOMPARE(slider.thumbRect(), QRectF(4, 4, 132, 44));
  QCOMPARE(slider.thumbRadius(), 12.0);

  // A new index slides the thumb there over 300 ms.
  slider.setOptions({.options = {"Off", "On"},
                     .selectedIndex = 1,
                     .segmentWidth = 140,
                     .height = 52,
                     .cornerRadius = 16});
  QCOMPARE(slider.thumbTarget().left(), 144.0);
  QVERIFY(slider.thumbRect().left() < 144.0);
  QTRY_COMPARE_WITH_TIMEOUT(slider.thumbRect().left(), 144.0, 1000);

  // The smaller look: radius 12 gives a thumb radius of 8.
  QuillonSlider small(
      {.options = {"A", "B", "C"}, .segmentWidth = 60, .height = 36, .cornerRadius = 12});
  QCOMPARE(small.thumbRadius(), 8.0);
}

void TestQuillonSliders::optionSliderWithoutSegmentWidth() {
  // In a row that offers no width of its own: 80 per option.
  QWidget row;
  auto* layout = new QHBoxLayout(&row);
  auto* slider = new QuillonSlider({.options = {"A", "B", "C"}});
  layout->addWidget(slider);
  QCOMPARE(slider->sizeHint().width(), 240);
  // Given a width, it divides it evenly.
  slider->resize(300, 52);
  QCOMPARE(slider->segmentWidth(), 100.0);
}

void TestQuillonSliders::expandedFillsTheWidth() {
  QuillonSliderExpanded slider({"Week", "Month"}, 1, {});
  slider.resize(400, 52);
  QCOMPARE(slider.segmentWidth(), 200.0);
  QCOMPARE(slider.thumbRect(), QRectF(204, 4, 192, 44));
  QCOMPARE(slider.thumbRadius(), 12.0);
}

void TestQuillonSliders::optionTaps() {
  QList<int> changed;
  QuillonSlider slider({.options = {"Car", "Van", "Truck"},
                        .selectedIndex = 1,
                        .onChanged = [&](int i) { changed << i; },
                        .segmentWidth = 100});
  slider.resize(slider.sizeHint());
  HapticLog haptics;
  // The selected option: nothing at all.
  tap(&slider, QPointF(150, 26));
  QVERIFY(changed.isEmpty());
  QVERIFY(haptics.spy.isEmpty());
  // Another option: a click and its index; the slider itself waits for its parent.
  tap(&slider, QPointF(250, 26));
  QCOMPARE(changed, QList<int>{2});
  QCOMPARE(haptics.kinds(), QList{Kind::SelectionClick});
  QCOMPARE(slider.options().selectedIndex, 1);
  // A press that is released over another segment is no tap.
  sendMouse(&slider, QEvent::MouseButtonPress, QPointF(20, 26), 2000);
  QCOMPARE(slider.pressedIndex(), std::optional<int>(0));
  sendMouse(&slider, QEvent::MouseButtonRelease, QPointF(250, 26), 2100);
  QCOMPARE(slider.pressedIndex(), std::nullopt);
  QCOMPARE(changed, QList<int>{2});
}

void TestQuillonSliders::valueSnapping_data() {
  QTest::addColumn<double>("min");
  QTest::addColumn<double>("max");
  QTest::addColumn<int>("divisions");
  QTest::addColumn<double>("x");
  QTest::addColumn<double>("value");

  // A 239.6 wide slider: the track runs from 19.8 to 219.8, 200 long.
  QTest::newRow("start") << 1.0 << 500.0 << 500 << 0.0 << 1.0;
  QTest::newRow("before the start clamps to min") << 1.0 << 500.0 << 500 << -50.0 << 1.0;
  // 500 is no multiple of 0.998: the end snaps to 501 steps, 499.998.
  QTest::newRow("end") << 1.0 << 500.0 << 500 << 300.0 << 501 * 0.998;
  // Half way: 250.5 / 0.998 = 251.0 steps -> 250.498.
  QTest::newRow("multiples of 0.998 from zero") << 1.0 << 500.0 << 500 << 119.8 << 251 * 0.998;
  QTest::newRow("whole degrees") << -40.0 << 30.0 << 70 << 19.8 + 200 * (12.4 / 70.0) << -28.0;
  QTest::newRow("below zero rounds to the nearest")
      << -40.0 << 30.0 << 70 << 19.8 + 200 * 0.5 << -5.0;
  QTest::newRow("one division: ends only") << 0.0 << 10.0 << 1 << 19.8 + 200 * 0.4 << 0.0;
}

void TestQuillonSliders::valueSnapping() {
  QFETCH(double, min);
  QFETCH(double, max);
  QFETCH(int, divisions);
  QFETCH(double, x);
  QFETCH(double, value);
  QuillonValueSliderOptions options{.min = min, .max = max, .divisions = divisions};
  const double v = QuillonValueSlider::valueAt(x, 239.6, options);
  QVERIFY2(std::abs(v - value) < 1e-9, qPrintable(QString::number(v, 'g', 17)));
  QVERIFY(v >= min && v <= max);
}

void TestQuillonSliders::dragClicksOnlyOnChange() {
  QList<double> reported;
  QuillonValueSlider slider(
      {.value = 0, .min = 0, .max = 10, .divisions = 10, .onChanged = [&](double v) {
         reported << v;
       }});
  slider.resize(239, 64);
  const double step = (slider.width() - 39.6) / 10;
  const double at3 = 19.8 + 3 * step;
  HapticLog haptics;

  sendMouse(&slider, QEvent::MouseButtonPress, QPointF(at3, 42), 1000);
  // A tap: its own click, then the click of the first value.
  QCOMPARE(haptics.kinds(), (QList{Kind::SelectionClick, Kind::SelectionClick}));
  haptics.spy.clear();
  // Past the slop the drag starts: light impact, and the first value clicks again.
  sendMouse(&slider, QEvent::MouseMove, QPointF(at3 + 8, 42), 1010);
  QCOMPARE(haptics.kinds(), (QList{Kind::LightImpact, Kind::SelectionClick}));
  haptics.spy.clear();
  // While dragged the thumb widens into its pressed shape.
  QTRY_VERIFY_WITH_TIMEOUT(slider.pressProgress() > 0.99, 1000);
  // Back and forth within one step: a report on every move, no click.
  for (const double dx : {5.0, -5.0, 2.0, -8.0})
    sendMouse(&slider, QEvent::MouseMove, QPointF(at3 + dx, 42), 1020);
  QVERIFY(haptics.spy.isEmpty());
  // Across into the next step: one click.
  sendMouse(&slider, QEvent::MouseMove, QPointF(at3 + step, 42), 1030);
  QCOMPARE(haptics.kinds(), QList{Kind::SelectionClick});
  sendMouse(&slider, QEvent::MouseButtonRelease, QPointF(at3 + step, 42), 1040);
  QCOMPARE(haptics.kinds(), (QList{Kind::SelectionClick, Kind::LightImpact}));

  QCOMPARE(reported, (QList<double>{3, 3, 3, 3, 3, 3, 4}));
  QTRY_COMPARE_WITH_TIMEOUT(slider.pressProgress(), 0.0, 1000);
}

void TestQuillonSliders::bubbleStaysInside() {
  QuillonValueSliderFrame frame;
  frame.press = 1;
  frame.t = 1;
  const QSizeF text(30, 14);
  const QRectF bubble = frame.bubbleRect(300, 64, text);
  // At the right end its centre stops half its width plus 4 from the edge.
  QCOMPARE(bubble.width(), 46.0);
  QCOMPARE(bubble.center().x(), 300 - 23.0 - 4);
  QVERIFY(bubble.top() >= 0);
  frame.t = 0;
  QCOMPARE(frame.bubbleRect(300, 64, text).center().x(), 27.0);
  frame.press = 0;
  QVERIFY(frame.bubbleRect(300, 64, text).isNull());
  // Pressed, the thumb is wider and flatter.
  frame.press = 1;
  QCOMPARE(frame.thumbRect(300, 64).size(), QSizeF(37.4, 18.7));
  QVERIFY(frame.dotRadius() > 0.96 && frame.dotRadius() < 0.97);  // under 1: not drawn
}

void TestQuillonSliders::ticksAndActiveTrack() {
  QuillonValueSlider slider({.value = 0, .min = 0, .max = 10, .divisions = 1});
  QuillonValueSliderFrame frame = slider.frame();
  QCOMPARE(frame.tickCount(), 0);
  QVERIFY(!frame.drawsActiveTrack());
  slider.setOptions({.value = 5, .min = 0, .max = 10, .divisions = 4});
  frame = slider.frame();
  QCOMPARE(frame.tickCount(), 3);
  QVERIFY(frame.drawsActiveTrack());
  QCOMPARE(frame.label, QStringLiteral("5"));
  QCOMPARE(frame.thumbColor, frame.activeColor);

  // Painting at rest and pressed runs through every layer.
  QImage image(300, 64, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  frame.press = 1;
  QPainter painter(&image);
  frame.paint(painter, 300, 64, QFont());
  painter.end();
  // The thumb is drawn in the active colour (black) at its centre.
  QCOMPARE(QColor(image.pixel(static_cast<int>(frame.thumbX(300)) + 8, 42)).value(), 0);
}

void TestQuillonSliders::continuousSliderPicks() {
  QList<double> picked;
  auto window = tellumo::app::test::themedRoot(false, {400, 200});
  QuillonContinuousSlider slider({.value = 1, .min = 1, .max = 11, .divisions = 10}, window.get());
  // As a parent does: every pick becomes the slider's value.
  std::function<QuillonContinuousSliderOptions(double)> options;
  options = [&](double value) {
    return QuillonContinuousSliderOptions{
        .value = value,
        .min = 1,
        .max = 11,
        .divisions = 10,
        .onChanged =
            [&](double v) {
              picked << v;
              slider.setOptions(options(v));
            },
        .labelBuilder = [](double v) { return QString::number(v); }};
  };
  slider.setOptions(options(1));
  slider.setGeometry(50, 100, 230, 48);
  window->show();
  HapticLog haptics;
  // The track runs from 15 to 215.
  sendMouse(&slider, QEvent::MouseButtonPress, QPointF(15 + 100, 24), 1000);
  QCOMPARE(picked, QList<double>{6});
  QVERIFY(slider.isDragging());
  QVERIFY(slider.indicator() && slider.indicator()->isVisible());
  // A move within the same division picks nothing new.
  sendMouse(&slider, QEvent::MouseMove, QPointF(15 + 104, 24), 1010);
  QCOMPARE(picked.size(), 1);
  sendMouse(&slider, QEvent::MouseButtonRelease, QPointF(15 + 104, 24), 1020);
  QVERIFY(!slider.indicator()->isVisible());
  QCOMPARE(haptics.kinds(), QList{Kind::SelectionClick});

  // The bubble: 54 above the thumb centre, kept inside the slider's width.
  slider.setOptions({.value = 11, .min = 1, .max = 11, .divisions = 10});
  const QRectF bubble = slider.indicatorRect(30);
  QCOMPARE(bubble.size(), QSizeF(52, 32));
  QCOMPARE(bubble.right(), 230.0);
  QCOMPARE(bubble.top(), 24.0 - 54);
}

namespace {

QPainterPath blurShape(int which) {
  QPainterPath path;
  if (which == 0) path.addRoundedRect(QRectF(-31.25, -12.5, 62.5, 29), 20, 20);
  if (which == 1) path.addEllipse(QRectF(40.3, 7.7, 14, 14));
  if (which == 2) path.addRect(QRectF(0.5, 0, 1, 30));  // thinner than the window
  return path;
}

}  // namespace

void TestQuillonSliders::blurAveragesEachWindow_data() {
  QTest::addColumn<int>("shape");
  QTest::addColumn<QColor>("colour");
  QTest::addColumn<double>("sigma");
  QTest::newRow("pill shadow") << 0 << QColor(0, 0, 0, 46) << 4.0;
  QTest::newRow("badge glow") << 1 << QColor(0x34, 0xC7, 0x59, 102) << 2.0;
  QTest::newRow("wide spread") << 0 << QColor(0x1A, 0x4F, 0xB0, 200) << 7.0;
  QTest::newRow("sliver") << 2 << QColor(Qt::white) << 1.0;
}

// The blur keeps running sums along each row and column; it must give exactly the
// averages of the windows, also where the window is cut at the picture's edges.
void TestQuillonSliders::blurAveragesEachWindow() {
  QFETCH(int, shape);
  QFETCH(QColor, colour);
  QFETCH(double, sigma);
  const QPainterPath path = blurShape(shape);
  QPointF at;
  const QImage blurred = blurredPicture(path, colour, sigma, &at);
  QPointF expectedAt;
  const QImage expected = windowAverageBlur(path, colour, sigma, &expectedAt);
  QCOMPARE(at, expectedAt);
  QCOMPARE(blurred.size(), expected.size());
  QVERIFY(blurred == expected);
  // It spreads into the margin around the path.
  const int inMargin = static_cast<int>(std::ceil(sigma * 3)) / 2;
  QVERIFY(qAlpha(expected.pixel(expected.width() / 2, inMargin)) > 0);

  // paintBlurred draws that picture at that point.
  QImage painted(120, 80, QImage::Format_ARGB32_Premultiplied);
  painted.fill(Qt::transparent);
  QImage drawn = painted;
  {
    QPainter painter(&painted);
    painter.translate(40, 30);
    paintBlurred(painter, path, colour, sigma);
    QPainter reference(&drawn);
    reference.translate(40, 30);
    reference.drawImage(expectedAt, expected);
  }
  QVERIFY(painted == drawn);
}

TELLUMO_TEST_MAIN(TestQuillonSliders)
#include "test_quillon_sliders.moc"
