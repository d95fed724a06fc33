/*
 * Paints the moving parts of the capture sheets by hand and fixes the height the sheets share.
 * State changes only store values and start or stop animations; each animation step asks for a
 * repaint, and the paint methods work out the whole picture again from the stored state and the
 * animations' values. An animation's value counts only while it runs; when it stands still, the
 * paint code puts a resting value in its place. CameraSheetFrame takes its height from the
 * opener's window when shown and then has its subclass place the layers, so sizing comes before
 * placing.
 */
#include "auth/pages/driver_registration/identity_capture_views.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <optional>

#include "shared/widgets/quillon_activity_spinner.h"
#include "shared/widgets/quillon_bottom_sheet_geometry.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app::identity_views {

// The widget is the connection's context, so the repaints end with it. Each call adds another
// connection, so call this once for each animation. A loop count of -1 means it runs until stopped
// or destroyed.
void setUpSpin(QVariantAnimation& spin, QWidget* repainted) {
  spin.setStartValue(0.0);
  spin.setEndValue(1.0);
  spin.setDuration(900);
  spin.setLoopCount(-1);
  QObject::connect(&spin, &QVariantAnimation::valueChanged, repainted,
                   [repainted] { repainted->update(); });
}

// The floor is applied last and so wins over both the share and the panel's limit. With a share of
// 0.5, a window 700 high offers 350 at most, and 420 is returned. Without a window the result is
// also 420.
int cameraSheetHeight(const QWidget* window, double share) {
  // The side panel's close row and insets above and below the content.
  constexpr int kPanelChrome = 64;
  constexpr int kSmallest = 420;
  if (!window) return kSmallest;
  const double height = window->height();
  const double fits = sheet_geometry::heightLimit(std::nullopt, height) - kPanelChrome;
  return std::max(kSmallest, int(std::min(share * height, fits)));
}

CameraSheetFrame::CameraSheetFrame(double windowShare, QWidget* parent)
    : QWidget(parent), _windowShare(windowShare) {}

// The scope is looked up at the moment of the call; outside a sheet there is none, and nothing
// happens.
void CameraSheetFrame::dismiss() {
  if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(this)) scope->closeSheet();
}

// After fitHeight() the minimum height is the fixed one, which is how it gets into this answer.
// QWidget answers -1 when no layout depends on the width, and then the minimum alone counts.
int CameraSheetFrame::heightForWidth(int width) const {
  return std::max(QWidget::heightForWidth(width), minimumHeight());
}

void CameraSheetFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeLayers();
}

// The height is fixed first so that the layers are placed in the final size. The call to
// placeLayers() is still needed, because an unchanged height brings no resize event.
void CameraSheetFrame::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  fitHeight();
  placeLayers();
}

// It measures the window of the opener, not the one the sheet itself stands in. Without an opener
// the height stays as it was.
void CameraSheetFrame::fitHeight() {
  const QWidget* page = opener();
  const QWidget* window = page ? page->window() : nullptr;
  if (window) setFixedHeight(cameraSheetHeight(window, _windowShare));
}

GlyphBox::GlyphBox(QuillonGlyph glyph, int size, QColor color, QWidget* parent)
    : QWidget(parent), _glyph(glyph), _color(color) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GlyphBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintQuillonGlyph(p, _glyph, rect(), _color);
}

CaptureSuccessView::CaptureSuccessView(QString title, QString processing, QColor ink,
                                       QWidget* parent)
    : QWidget(parent), _title(std::move(title)), _processing(std::move(processing)), _ink(ink) {
  // All three run from 0 to 1; the paint code turns these shares into sizes, offsets and opacity.
  for (QVariantAnimation* animation : {&_disc, &_text, &_spinnerFade}) {
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QObject::connect(animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
  }
  _disc.setDuration(600);
  // OutElastic passes 1 before it settles, so the disc's scale can be above 1 for a moment.
  _disc.setEasingCurve(QEasingCurve::OutElastic);
  _text.setDuration(500);
  _text.setEasingCurve(QEasingCurve::OutCubic);
  _spinnerFade.setDuration(700);
  setUpSpin(_spin, this);
}

// Nothing moves before this call. The first three animations end by themselves, while the spinner
// goes on, as nothing in this class stops it.
void CaptureSuccessView::play() {
  _disc.start();
  _text.start();
  _spinnerFade.start();
  _spin.start();
}

void CaptureSuccessView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A running animation gives its current value. A stopped one gives 1 if its time has moved on,
  // so the finished picture stays, and 0 if it was never started, so nothing shows before play().
  const auto value = [](const QVariantAnimation& a) {
    return a.state() == QAbstractAnimation::Running ? a.currentValue().toDouble()
                                                    : (a.currentTime() > 0 ? 1.0 : 0.0);
  };
  const QPointF centre(width() / 2.0, height() * 0.42);
  const double scale = value(_disc);
  if (scale > 0) {
    // At scale 1 the disc's radius is 48, the glow's 76.8, and the check fills a square of 48. All
    // of them follow the scale, so the overshoot moves them together.
    const double r = 48 * scale;
    QRadialGradient glow(centre, r * 1.6);
    glow.setColorAt(0, QuillonTheme::withAlpha(kScanGreen, 0.35));
    glow.setColorAt(1, QuillonTheme::withAlpha(kScanGreen, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(centre, r * 1.6, r * 1.6);
    QLinearGradient fill(centre - QPointF(r, r), centre + QPointF(r, r));
    fill.setColorAt(0, kScanGreen);
    fill.setColorAt(1, kScanGreenLight);
    p.setBrush(fill);
    p.drawEllipse(centre, r, r);
    paintQuillonGlyph(p, QuillonGlyph::Check,
                      QRectF(centre - QPointF(r * 0.5, r * 0.5), QSizeF(r, r)), Qt::white,
                      3.5 * scale);
  }
  const double rise = value(_text);
  QFont title = font();
  title.setPixelSize(22);
  title.setWeight(QFont::Bold);
  p.setFont(title);
  p.setPen(QuillonTheme::withAlpha(_ink, std::clamp(rise, 0.0, 1.0)));
  // The title starts 90 pixels below the disc's centre and rises to 76 as the value goes from 0 to
  // 1.
  p.drawText(QRectF(0, centre.y() + 76 + 14 * (1 - rise), width(), 30), Qt::AlignCenter, _title);
  const double fade = value(_spinnerFade);
  const double phase =
      _spin.state() == QAbstractAnimation::Running ? _spin.currentValue().toDouble() : 0;
  QFont small = font();
  small.setPixelSize(14);
  p.setFont(small);
  const double textWidth = QFontMetricsF(small).horizontalAdvance(_processing);
  // The spinner and the text are centred as one row, with 28 pixels kept ahead of the text. In a
  // view 300 wide, a text of 72 gives a left edge of 100, the spinner's centre at 108 and the text
  // from 128.
  const double rowLeft = (width() - textWidth - 28) / 2;
  const double rowY = centre.y() + 132;
  p.setOpacity(fade);
  paintQuillonSpinner(p, QPointF(rowLeft + 8, rowY), phase, 8, QuillonTheme::withAlpha(_ink, 0.6));
  p.setPen(QuillonTheme::withAlpha(_ink, 0.6));
  p.drawText(QRectF(rowLeft + 28, rowY - 10, textWidth + 2, 20), Qt::AlignVCenter, _processing);
  p.setOpacity(1);
}

DocumentScanOverlay::DocumentScanOverlay(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  _pill.setDuration(300);
  _pill.setStartValue(0.0);
  _pill.setEndValue(1.0);
  QObject::connect(&_pill, &QVariantAnimation::valueChanged, this, [this] { update(); });
  // The ring's value is the share of time left, so it runs down. Its duration is set in
  // setState(), when a countdown starts.
  _ring.setStartValue(1.0);
  _ring.setEndValue(0.0);
  QObject::connect(&_ring, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

// The new flags are compared with the stored ones before these are overwritten; storing first
// would hide each change and no animation would start. Repeated calls with the same flags only
// renew the text, number and colour.
void DocumentScanOverlay::setState(bool detected, bool counting, int countdown, QString pill,
                                   QColor ground, int ringMs) {
  if (detected != _detected) {
    _pill.stop();
    // Running backward from a stop begins at the end value, so the same animation fades the pill's
    // colour out again.
    _pill.setDirection(detected ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    _pill.start();
  }
  // Only the change to counting starts the ring. Later ticks leave it running, so one ring spans
  // the whole countdown, and their `ringMs` is ignored.
  if (counting && !_counting) {
    _ring.stop();
    _ring.setDuration(std::max(1, ringMs));
    _ring.start();
  }
  if (!counting) _ring.stop();
  _detected = detected;
  _counting = counting;
  _countdown = countdown;
  _pillText = std::move(pill);
  _ground = ground;
  update();
}

void DocumentScanOverlay::paintOverlay(QPainter& p, QSizeF size) {
  ScannerCornersPainter wanted(ScannerCornersPainter::colorFor(_detected), _detected);
  if (!_corners || wanted.shouldRepaint(*_corners) || _frameFor != size) {
    _corners.emplace(wanted);
    // The picture is made in device pixels: 400 × 300 at a ratio of 2 gives 800 × 600. Setting the
    // ratio on it lets the painting and the drawing below keep using widget coordinates.
    _frame = QImage((size * devicePixelRatioF()).toSize(), QImage::Format_ARGB32_Premultiplied);
    _frame.setDevicePixelRatio(devicePixelRatioF());
    _frame.fill(Qt::transparent);
    QPainter fp(&_frame);
    _corners->paint(fp, size);
    _frameFor = size;
    ++_frameRenders;
  }
  p.drawImage(QPointF(0, 0), _frame);
  paintPill(p, size);
  if (_counting) paintCountdown(p, size);
  // The corners come last because they must cover whatever the other layers drew there.
  paintCorners(p, size);
}

void DocumentScanOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintOverlay(p, size());
}

void DocumentScanOverlay::paintPill(QPainter& p, QSizeF size) {
  // At rest the flag decides the colour, so the pill is right even when no fade has run.
  const double t = _pill.state() == QAbstractAnimation::Running ? _pill.currentValue().toDouble()
                                                                : (_detected ? 1.0 : 0.0);
  const QColor off(0, 0, 0, int(0.55 * 255));
  const QColor on(kScanGreen.red(), kScanGreen.green(), kScanGreen.blue(), int(0.9 * 255));
  // Each channel is mixed alone and cut to a whole number: halfway, the alpha between 140 and 229
  // is 184.
  const auto mix = [t](int a, int b) { return int(a + (b - a) * t); };
  const QColor fill(mix(off.red(), on.red()), mix(off.green(), on.green()),
                    mix(off.blue(), on.blue()), mix(off.alpha(), on.alpha()));
  QFont font = p.font();
  font.setPixelSize(14);
  font.setWeight(QFont::DemiBold);
  const QFontMetricsF metrics(font);
  const double textWidth = metrics.horizontalAdvance(_pillText);
  // The 44 pixels are 30 ahead of the text, which hold the dot, and 14 behind it. A text 100 wide
  // gives a pill of 144.
  const double w = textWidth + 44;
  const QRectF pill((size.width() - w) / 2, 16, w, 34);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(pill, 17, 17);
  p.setBrush(_detected ? QColor(Qt::white) : QColor(255, 255, 255, 128));
  p.drawEllipse(QPointF(pill.left() + 18, pill.center().y()), 4, 4);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(pill.left() + 30, pill.top(), textWidth + 4, pill.height()),
             Qt::AlignVCenter | Qt::AlignLeft, _pillText);
}

void DocumentScanOverlay::paintCountdown(QPainter& p, QSizeF size) {
  const QPointF centre(size.width() / 2, size.height() / 2);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, int(0.65 * 255)));
  p.drawEllipse(centre, 52, 52);
  const QRectF ring(centre.x() - 40, centre.y() - 40, 80, 80);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 255, 255, 40), 5));
  p.drawEllipse(ring);
  const double left =
      _ring.state() == QAbstractAnimation::Running ? _ring.currentValue().toDouble() : 0.0;
  p.setPen(QPen(kScanGreen, 5, Qt::SolidLine, Qt::RoundCap));
  // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. The start at
  // 90 degrees is therefore the top, and half the time left gives 2880, the left half of the ring.
  // The gap opens clockwise from the top.
  if (left > 0) p.drawArc(ring, 90 * 16, int(left * 360 * 16));
  QFont digits = p.font();
  digits.setPixelSize(44);
  digits.setWeight(QFont::Light);
  p.setFont(digits);
  p.setPen(Qt::white);
  p.drawText(ring, Qt::AlignCenter, QString::number(_countdown));
}

// Under the odd-even rule the area inside both shapes counts twice and stays unfilled, so only the
// four corners outside the rounded rectangle are painted.
void DocumentScanOverlay::paintCorners(QPainter& p, QSizeF size) {
  QPainterPath ears;
  ears.setFillRule(Qt::OddEvenFill);
  ears.addRect(QRectF(QPointF(0, 0), size));
  ears.addRoundedRect(QRectF(QPointF(0, 0), size), 20, 20);
  p.fillPath(ears, _ground);
}

}  // namespace tellumo::app::identity_views
