/*
 * Builds the QR scanner sheet: a header, a rounded camera area and a hint, with an overlay
 * painting the scan frame, progress, success and status messages above the picture. The caller
 * steers it from outside through two notifiers and up to three animations. Their signals end in
 * refreshLayers(), and the overlay then asks the content for its layers again, so no drawing state
 * is kept twice. Theme, texts and area height take a separate path, refreshLook(), run on show, on
 * look or language changes and when the window is resized. showQRScannerSheet() ties this
 * together, hands out a way to close the sheet and waits for it to end.
 */
#include "shared/widgets/qr_scanner_sheet.h"

#include <QAbstractAnimation>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

#include "shared/services/app_localizations.h"
#include "shared/widgets/qr_scanner/qr_scanner_view.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_icons.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/tellumo_loading_indicator.h"

namespace tellumo::app {

namespace {

constexpr double kAreaRadius = 24;
constexpr double kFrameSize = 240;
// A status message that starts with this mark gets the dark bubble; the mark stays part of the
// text shown.
const QString kErrorMark = QStringLiteral("\u274C");

QFont fontOf(const QWidget* context, double size, int weight, std::optional<double> spacing = {}) {
  return QuillonTextStyle{size, weight, spacing, {}}.font(context);
}

// A QR glyph on the 24-unit grid: three finder squares and a few modules.
void paintQrGlyph(QPainter& p, const QRectF& box, const QColor& color) {
  p.save();
  p.translate(box.topLeft());
  // The pen is scaled too: in a 20-pixel box the factor is 20/24, so the 2-unit stroke is about
  // 1.7 pixels wide.
  p.scale(box.width() / 24.0, box.height() / 24.0);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(color, 2));
  p.setBrush(Qt::NoBrush);
  for (const QPointF corner : {QPointF(3, 3), QPointF(14, 3), QPointF(3, 14)}) {
    p.drawRoundedRect(QRectF(corner, QSizeF(7, 7)), 1.5, 1.5);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  // The first three are the finder squares' centres: a square from 3 to 10 holds a dot from 5.5 to
  // 7.7. The rest fill the free lower right quarter.
  for (const QPointF module :
       {QPointF(5.5, 5.5), QPointF(16.5, 5.5), QPointF(5.5, 16.5), QPointF(14, 14), QPointF(18, 14),
        QPointF(16, 17), QPointF(14, 19), QPointF(19, 19)}) {
    p.drawRect(QRectF(module, QSizeF(2.2, 2.2)));
  }
  p.restore();
}

// The four open corner strokes of the scan frame on a 240 x 240 box.
void paintScanFrame(QPainter& p, const QRectF& box) {
  QPen pen(Qt::white, 3);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  struct Corner {
    double x, y, dx, dy;
  };
  const double s = kFrameSize;
  // dx and dy point from each corner into the box. At the top right, (240, 0) with dx = -1, the
  // strokes run from x = 234 to 210 and from y = 6 to 30; the 6 units left out keep the corner
  // open.
  for (const Corner c :
       {Corner{0, 0, 1, 1}, Corner{s, 0, -1, 1}, Corner{0, s, 1, -1}, Corner{s, s, -1, -1}}) {
    const QPointF o = box.topLeft() + QPointF(c.x, c.y);
    p.drawLine(o + QPointF(6 * c.dx, 0), o + QPointF(30 * c.dx, 0));
    p.drawLine(o + QPointF(0, 6 * c.dy), o + QPointF(0, 30 * c.dy));
  }
}

class QrHeaderBadge final : public QWidget {
 public:
  QrHeaderBadge() { setFixedSize(40, 40); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Read at each paint, so a theme change needs no more than an update() from refreshLook().
    const bool light = QuillonTheme::isLight(this);
    p.setPen(Qt::NoPen);
    p.setBrush(light ? QuillonTheme::withAlpha(Qt::black, 0.06)
                     : QuillonTheme::withAlpha(Qt::white, 0.08));
    p.drawRoundedRect(rect(), 12, 12);
    paintQrGlyph(p, QRectF(10, 10, 20, 20),
                 light ? QuillonTheme::withAlpha(Qt::black, 0.87) : QColor(Qt::white));
  }
};

// Keeps the scanner area's child the size of the area.
class QrScannerArea final : public QWidget {
 public:
  QrScannerArea() { setAttribute(Qt::WA_OpaquePaintEvent); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // There is no layout here because the camera view and the overlay must lie on top of each
    // other, both filling the area. A child added later would get its size only at the next
    // resize.
    for (QObject* child : children()) {
      if (auto* w = qobject_cast<QWidget*>(child)) w->setGeometry(rect());
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kAreaRadius, kAreaRadius);
    // The children paint their full rectangles, so rounded painting here would be covered; the
    // mask clips them as well. It must be rebuilt for each size.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
  }
};

}  // namespace

// Success outranks the other layers. Validating and a message can show together, so validating
// with the message "Wait" gives spinner and bubble but no frame. The scan frame appears only when
// nothing else has something to say: not validating, no message, no success.
QrScannerLayers QrScannerLayers::of(bool validating, const QString& message, bool success) {
  QrScannerLayers layers;
  layers.success = success;
  layers.validating = validating && !success;
  layers.bubble = !message.isEmpty() && !success;
  layers.bubbleDark = layers.bubble && message.startsWith(kErrorMark);
  layers.frame = !validating && message.isEmpty() && !success;
  return layers;
}

// Everything drawn over the camera image; it never takes the pointer.
class QrScannerOverlay final : public QWidget {
 public:
  // Runs while the content is still being constructed, so it may only store the pointer and must
  // not call into the content yet.
  explicit QrScannerOverlay(QrScannerSheetContent* content)
      : _content(content), _spinner(new TellumoLoadingIndicator(28, this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _spinner->hide();
  }

  [[nodiscard]] TellumoLoadingIndicator* spinner() const { return _spinner; }

  void refresh() {
    const QrScannerLayers layers = _content->layers();
    // The spinner is a child widget and has to be shown or hidden here; the other layers follow
    // from the repaint.
    _spinner->setVisible(layers.validating);
    placeSpinner();
    update();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    placeSpinner();
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    // The radius is 1.1 times half the longer side: a 400 x 300 area gives 220. The corners lie
    // 250 from the centre, beyond the radius, and keep the full 0.45 darkness.
    QRadialGradient vignette(area.center(), 1.1 * std::max(area.width(), area.height()) / 2);
    vignette.setColorAt(0, Qt::transparent);
    vignette.setColorAt(1, QuillonTheme::withAlpha(Qt::black, 0.45));
    p.fillRect(area, vignette);

    // The order of painting matters from here: the validating and success veils cover what is
    // below them, and the bubble comes last so that a veil never dims it.
    const QrScannerLayers layers = _content->layers();
    if (layers.frame) {
      paintScanFrame(p, QRectF(area.center() - QPointF(kFrameSize / 2, kFrameSize / 2),
                               QSizeF(kFrameSize, kFrameSize)));
    }
    if (layers.validating) {
      p.fillRect(area, QuillonTheme::withAlpha(Qt::black, 0.75));
      p.setPen(Qt::white);
      p.setFont(fontOf(this, 17, 600));
      p.drawText(validatingTextRect(), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                 _content->validatingText());
    }
    if (layers.success) paintSuccess(p, area);
    if (layers.bubble) paintBubble(p, area, layers.bubbleDark);
  }

 private:
  // Centres spinner, gap and text line as one block. With a height of 420 and a text line of 20
  // the block is 64 high and starts at 178; the text then starts at 222. The same font as in
  // paintEvent must be measured, or the two drift apart.
  [[nodiscard]] double columnTop() const {
    const double textH = QFontMetricsF(fontOf(this, 17, 600)).height();
    return (height() - (28 + 16 + textH)) / 2;
  }
  [[nodiscard]] QRectF validatingTextRect() const {
    const double textH = QFontMetricsF(fontOf(this, 17, 600)).height();
    return QRectF(0, columnTop() + 28 + 16, width(), textH);
  }
  void placeSpinner() {
    _spinner->move(static_cast<int>((width() - 28) / 2), static_cast<int>(columnTop()));
  }

  void paintSuccess(QPainter& p, const QRectF& area) {
    p.fillRect(area, QuillonTheme::withAlpha(Qt::black, 0.65 * _content->successFade()));
    p.save();
    // Moves the origin to the centre, so the scale grows disc, glow and check mark from the middle
    // instead of from the top left corner.
    p.translate(area.center());
    const double scale = _content->successScale();
    p.scale(scale, scale);
    // The white glow: rings fading out to the blur radius beyond the spread.
    p.setPen(Qt::NoPen);
    // The radius falls from 70 (i = 8) to 56 (i = 1). The faint discs overlap, so the glow builds
    // up inwards: one layer at the outer edge, all eight below 56, together about 0.3 opaque.
    for (int i = 8; i >= 1; --i) {
      const double grow = 8 + 32.0 * i / 8.0;
      p.setBrush(QuillonTheme::withAlpha(Qt::white, 0.35 / 8.0));
      p.drawEllipse(QPointF(0, 0), 50 + grow / 2, 50 + grow / 2);
    }
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(0, 0), 50, 50);
    paintQuillonGlyph(p, QuillonGlyph::Check, QRectF(-29, -29, 58, 58), Qt::black);
    p.restore();
  }

  void paintBubble(QPainter& p, const QRectF& area, bool dark) {
    const QString message = _content->statusMessage();
    const QFont font = fontOf(this, 15, 600);
    const QFontMetricsF metrics(font);
    const double w = area.width() - 40;
    // Measures the wrapped text in a box tall enough not to limit it. Width and flags match the
    // drawText below, so the lines break the same way: an area 400 wide gives a bubble of 360 and
    // text of 320.
    const QRectF textBox = metrics.boundingRect(QRectF(0, 0, w - 40, 10000),
                                                Qt::AlignCenter | Qt::TextWordWrap, message);
    const double h = textBox.height() + 28;
    // Grows upwards from a fixed gap of 20 at the bottom. With text 18 high in an area 440 high, h
    // is 46 and the bubble starts at 374.
    const QRectF bubble(20, area.bottom() - 20 - h, w, h);
    p.setPen(Qt::NoPen);
    p.setBrush(dark ? QuillonTheme::withAlpha(Qt::black, 0.9)
                    : QuillonTheme::withAlpha(Qt::white, 0.9));
    p.drawRoundedRect(bubble, 16, 16);
    p.setPen(dark ? Qt::white : Qt::black);
    p.setFont(font);
    p.drawText(bubble.adjusted(20, 14, -20, -14), Qt::AlignCenter | Qt::TextWordWrap, message);
  }

  QrScannerSheetContent* _content;
  TellumoLoadingIndicator* _spinner;
};

QrScannerSheetContent::QrScannerSheetContent(QrScannerController* controller,
                                             std::function<void(const QrDetection&)> onDetect,
                                             QAbstractAnimation* successController,
                                             QVariantAnimation* successFade,
                                             QVariantAnimation* successScale,
                                             BoolValueNotifier* validating,
                                             TextValueNotifier* statusMessage, QWidget* parent)
    : QWidget(parent),
      _successController(successController),
      _successFade(successFade),
      _successScale(successScale),
      _validating(validating),
      _status(statusMessage),
      _badge(new QrHeaderBadge()),
      _title(new QLabel()),
      _area(new QrScannerArea()),
      _view(new QrScannerView(controller, std::move(onDetect), _area)),
      _overlay(new QrScannerOverlay(this)),
      _hint(new QLabel()) {
  // Joined to the area after the view, which puts the overlay above the camera picture in the
  // stacking order.
  _overlay->setParent(_area);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QHBoxLayout();
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(14);
  header->addWidget(_badge);
  header->addWidget(_title, 1);
  column->addLayout(header);
  column->addSpacing(16);
  column->addWidget(_area);
  column->addSpacing(16);
  column->addWidget(_hint);
  column->addSpacing(4);
  // Plain text keeps the label from reading markup in a translated string.
  _title->setTextFormat(Qt::PlainText);
  _hint->setTextFormat(Qt::PlainText);
  _hint->setAlignment(Qt::AlignCenter);
  _hint->setWordWrap(true);

  const auto refresh = [this]() { refreshLayers(); };
  // Notifiers and animations are optional; a null one is simply not followed, and the getters
  // below give a neutral value for it.
  if (_validating) connect(_validating, &BoolValueNotifier::changed, this, refresh);
  if (_status) connect(_status, &TextValueNotifier::changed, this, refresh);
  if (_successController) {
    // successActive() depends on state and direction, so both must trigger a redraw, also when the
    // controller is an animation group, which has no valueChanged signal.
    connect(_successController, &QAbstractAnimation::stateChanged, this, refresh);
    connect(_successController, &QAbstractAnimation::directionChanged, this, refresh);
  }
  for (QVariantAnimation* anim : {successFade, successScale}) {
    if (anim) connect(anim, &QVariantAnimation::valueChanged, this, refresh);
  }
  // A controller that is itself a variant animation is followed step by step too.
  if (auto* variant = qobject_cast<QVariantAnimation*>(successController))
    connect(variant, &QVariantAnimation::valueChanged, this, refresh);
  // A first setup that may run outside the final window; showEvent() repeats both calls once the
  // real window is known.
  refreshLook();
  refreshLayers();
}

// Success counts while the animation runs forward and after it has finished, so the check mark
// stays. With a total of 600 ms, stopped at 600 is active; stopped at 250, paused or never started
// is not. Turning the direction backward ends it at once, even while running. A total of zero or
// an undefined one counts only while running.
bool QrScannerSheetContent::successActive() const {
  if (!_successController) return false;
  if (_successController->direction() != QAbstractAnimation::Forward) return false;
  if (_successController->state() == QAbstractAnimation::Running) return true;
  const int total = _successController->totalDuration();
  return _successController->state() == QAbstractAnimation::Stopped && total > 0 &&
         _successController->currentTime() >= total;
}

double QrScannerSheetContent::successFade() const {
  // Clamped because an easing curve may overshoot, and the value becomes an opacity. Without an
  // animation the veil is at full strength.
  return _successFade ? std::clamp(_successFade->currentValue().toDouble(), 0.0, 1.0) : 1.0;
}

double QrScannerSheetContent::successScale() const {
  // Not clamped, so a curve that overshoots 1 can make the mark bounce.
  return _successScale ? _successScale->currentValue().toDouble() : 1.0;
}

QString QrScannerSheetContent::statusMessage() const {
  return _status ? _status->value() : QString();
}

QrScannerLayers QrScannerSheetContent::layers() const {
  // Worked out anew at each call, so the notifiers and the animation remain the only source of the
  // state.
  return QrScannerLayers::of(_validating && _validating->value(), statusMessage(), successActive());
}

QWidget* QrScannerSheetContent::spinner() const { return _overlay->spinner(); }

QString QrScannerSheetContent::titleText() const {
  // Without localizations in reach the text falls back to English, here and in the two getters
  // below.
  const AppLocalizations* l10n = AppLocalizations::of(this);
  return l10n ? l10n->openQrScanner() : QStringLiteral("Scan QR Code");
}

QString QrScannerSheetContent::validatingText() const {
  const AppLocalizations* l10n = AppLocalizations::of(this);
  return l10n ? l10n->validating() : QStringLiteral("Validating...");
}

QString QrScannerSheetContent::hintText() const {
  const AppLocalizations* l10n = AppLocalizations::of(this);
  return l10n ? l10n->scanQrCodeFromBusiness()
              : QStringLiteral("Hold the QR code in front of the camera");
}

int QrScannerSheetContent::scannerAreaHeight() const {
  const QWidget* w = window();
  // A window 800 high gives an area of 416.
  return static_cast<int>(std::lround(0.52 * (w ? w->height() : 0)));
}

// Safe to repeat: it sets everything from the current theme, language and window. The palettes are
// set on the labels and not on this widget, so changeEvent() is not triggered again by them.
void QrScannerSheetContent::refreshLook() {
  const bool light = QuillonTheme::isLight(this);
  const QColor ink = light ? QuillonTheme::withAlpha(Qt::black, 0.87) : QColor(Qt::white);
  QuillonTextStyle{20, 700, -0.5, {}}.applyTo(_title);
  QPalette titlePalette = _title->palette();
  titlePalette.setColor(QPalette::WindowText, ink);
  _title->setPalette(titlePalette);
  _title->setText(titleText());
  QuillonTextStyle{14, 500, std::nullopt, {}}.applyTo(_hint);
  QPalette hintPalette = _hint->palette();
  hintPalette.setColor(QPalette::WindowText,
                       QuillonTheme::withAlpha(light ? Qt::black : Qt::white, 0.35));
  _hint->setPalette(hintPalette);
  _hint->setText(hintText());
  _area->setFixedHeight(scannerAreaHeight());
  _badge->update();
}

void QrScannerSheetContent::refreshLayers() { _overlay->refresh(); }

void QrScannerSheetContent::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The area follows the window's height.
  if (window() != _watchedWindow) {
    if (_watchedWindow) _watchedWindow->removeEventFilter(this);
    _watchedWindow = window();
    _watchedWindow->installEventFilter(this);
  }
  refreshLook();
  refreshLayers();
}

void QrScannerSheetContent::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Colours and texts are looked up through this widget, so a new parent can change them just as a
  // palette or language change does.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange ||
      event->type() == QEvent::LanguageChange) {
    refreshLook();
  }
}

bool QrScannerSheetContent::eventFilter(QObject* watched, QEvent* event) {
  // Only watches: the resize goes on to the window as usual. A fixed area height would otherwise
  // keep its old share of the window.
  if (watched == _watchedWindow && event->type() == QEvent::Resize) refreshLook();
  return QWidget::eventFilter(watched, event);
}

// The task starts running at the call, so the content exists and onRegister has been called before
// the caller gets the task back. It finishes when the sheet's own task does.
QCoro::Task<void> showQRScannerSheet(QWidget* context, QrScannerController* controller,
                                     BoolValueNotifier* validating,
                                     std::function<void(const QrDetection&)> onDetect,
                                     std::function<void(QrScannerSheetOps)> onRegister,
                                     TextValueNotifier* statusMessage,
                                     QAbstractAnimation* successController,
                                     QVariantAnimation* successFade,
                                     QVariantAnimation* successScale) {
  auto* content = new QrScannerSheetContent(controller, std::move(onDetect), successController,
                                            successFade, successScale, validating, statusMessage);
  // Closing goes through this sheet's own frame, so a late call can never take away a page
  // or another sheet that has come up since.
  QPointer<QrScannerSheetContent> guard(content);
  QrScannerSheetOps ops;
  // Does nothing, as the content redraws itself from the notifier and animation signals.
  ops.setter = []() {};
  // The caller may keep this longer than the sheet lives; the guard turns null with the content,
  // and a late call then does nothing.
  ops.close = [guard]() {
    if (!guard) return;
    if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(guard)) scope->closeSheet();
  };
  // Called before the sheet is shown, so the caller holds the close action by the time the first
  // detection can arrive.
  if (onRegister) onRegister(ops);
  QuillonSheetOptions options;
  options.isDismissible = true;
  options.enableDrag = true;
  co_await QuillonBottomSheet::show(content, context, options);
}

}  // namespace tellumo::app

#include "moc_qr_scanner_sheet.cpp"
