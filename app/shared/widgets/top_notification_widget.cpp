/*
 * Draws one notification band across the top of its overlay, with a shadow widget beside it, and
 * runs its entrance, press feedback and exit. One layout function measures everything from a
 * width; placement takes the band's height from it and painting takes the rectangles, so both
 * agree. The first show starts the slide and fade and reports started(). A tap, an upward fling or
 * a call to dismiss() leads to the exit, which ends in dismissed(); removing the widget is left to
 * the listener.
 */
#include "shared/widgets/top_notification_widget.h"

#include <QApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTimer>

#include "shared/widgets/quillon_bottom_sheet_easing.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/window_buttons_corner.h"

namespace tellumo::app {

namespace {

constexpr int kInsetLeft = 16;
constexpr int kInsetTop = 25;  // plus the top safe-area inset, none on a desktop window
constexpr int kInsetRight = 14;
constexpr int kInsetBottom = 14;
constexpr int kBannerGlyph = 20;
// 20 for the glyph plus 6 on each side gives 32; the close box below is 22 plus 4 on each side,
// 30.
constexpr int kBadge = kBannerGlyph + 2 * 6;
constexpr int kBadgeGap = 10;
constexpr int kClose = 22;
constexpr int kCloseBox = kClose + 2 * 4;
constexpr int kTitleGap = 2;
constexpr int kMaxMessageLines = 3;
constexpr int kShadowRoom = 24;  // below the band: offset 4 and a blur of 20
constexpr double kPressScale = 0.97;
constexpr int kPressMs = 100;
constexpr qint64 kVelocityWindowMs = 100;

// A time scale of 0 gives 0 ms, which the entrance and the exit take as "skip the animation".
int bannerScaled(int ms) { return static_cast<int>(ms * TopNotification::timeScale()); }

// Measuring in layoutFor() and drawing in paintEvent() must both use this font with the same
// weights, or text would be cut at the wrong place.
QFont bannerFont(const QWidget* context, int weight) {
  QuillonTextStyle style;
  style.pixelSize = 15;
  style.weight = weight;
  return style.font(context);
}

void paintGlyph(QPainter& p, NotificationType type, const QRectF& box, const QColor& color) {
  p.save();
  QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // The inset leaves room for half of the 2 px pen, so strokes stay inside the box. A box of 20
  // leaves a side of 17, and the strokes below are fractions of it.
  const QRectF r = box.adjusted(1.5, 1.5, -1.5, -1.5);
  const QPointF c = r.center();
  const double s = r.width();
  switch (type) {
    case NotificationType::success: {
      p.drawEllipse(r);
      QPainterPath tick;
      tick.moveTo(c.x() - s * 0.22, c.y() + s * 0.02);
      tick.lineTo(c.x() - s * 0.05, c.y() + s * 0.18);
      tick.lineTo(c.x() + s * 0.24, c.y() - s * 0.16);
      p.drawPath(tick);
      break;
    }
    case NotificationType::error:
      p.drawEllipse(r);
      p.drawLine(QPointF(c.x(), c.y() - s * 0.24), QPointF(c.x(), c.y() + s * 0.06));
      // With a round cap a single point comes out as a dot as wide as the pen.
      p.drawPoint(QPointF(c.x(), c.y() + s * 0.24));
      break;
    case NotificationType::warning: {
      QPainterPath triangle;
      triangle.moveTo(c.x(), r.top() + 1);
      triangle.lineTo(r.right(), r.bottom() - 1);
      triangle.lineTo(r.left(), r.bottom() - 1);
      triangle.closeSubpath();
      p.drawPath(triangle);
      p.drawLine(QPointF(c.x(), c.y() - s * 0.12), QPointF(c.x(), c.y() + s * 0.14));
      p.drawPoint(QPointF(c.x(), c.y() + s * 0.30));
      break;
    }
    case NotificationType::info:
      p.drawEllipse(r);
      p.drawLine(QPointF(c.x(), c.y() - s * 0.04), QPointF(c.x(), c.y() + s * 0.24));
      p.drawPoint(QPointF(c.x(), c.y() - s * 0.22));
      break;
  }
  p.restore();
}

void paintClose(QPainter& p, const QRectF& box, const QColor& color) {
  p.save();
  p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
  const QRectF r = box.adjusted(6, 6, -6, -6);
  p.drawLine(r.topLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomLeft());
  p.restore();
}

// The message wrapped to `width`, at most three lines, the last one cut when text remains.
QStringList wrapMessage(const QString& text, const QFont& font, int width) {
  QStringList lines;
  if (text.isEmpty() || width <= 0) return lines;
  // Line breaks in a server's message are kept as breaks, not drawn as boxes.
  QString source = text;
  // One character replaces one, so the line positions found by the layout are valid indexes into
  // `source`.
  source.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(source, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  int nextStart = 0;
  while (lines.size() < kMaxMessageLines) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    const int start = line.textStart();
    const int length = line.textLength();
    // Where the first character not yet shown stands; after the loop it tells whether text was
    // left out.
    nextStart = start + length;
    lines.append(source.mid(start, length).trimmed());
  }
  layout.endLayout();
  if (nextStart < source.size() && !lines.isEmpty()) {
    // Later lines exist: the last shown line ends with an ellipsis, also when it ended at a
    // line break with room to spare.
    const QFontMetrics metrics(font);
    const QString marked = lines.last() + QChar(0x2026);
    if (metrics.horizontalAdvance(marked) <= width) {
      lines.last() = marked;
    } else {
      // No room for the mark after the whole line: the remaining text is joined on, with breaks
      // turned into spaces, and elidedText() cuts it to fit with the ellipsis at its end.
      const QString rest =
          QString(lines.last() + QLatin1Char(' ') + source.mid(nextStart)).simplified();
      lines.last() = metrics.elidedText(rest, Qt::ElideRight, width);
    }
  }
  return lines;
}

}  // namespace

// The band's shadow on the page below it. A widget of its own that lets the pointer through, so
// the strip under the band stays usable.
class BannerShadow final : public QWidget {
 public:
  // A child of the overlay and not of the banner, because a child would be clipped to the band and
  // could not darken the page below it.
  explicit BannerShadow(QWidget* overlay) : QWidget(overlay) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }
  void setOpacity(double opacity) {
    _opacity = opacity;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setOpacity(_opacity);
    QLinearGradient shadow(0, 0, 0, height());
    shadow.setColorAt(0, QColor(0, 0, 0, 51));
    shadow.setColorAt(0.3, QColor(0, 0, 0, 26));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(rect(), shadow);
  }

 private:
  double _opacity = 0;
};

// All positions for one width, in the banner's coordinates. `title` is the rectangle and `title_`
// the text already cut to fit it; `band` is the full height.
struct TopNotificationWidget::Layout {
  QRect badge;
  QRect title;
  QRect message;
  QRect close;
  QStringList messageLines;
  QString title_;
  int band = 0;
};

TopNotificationWidget::TopNotificationWidget(const QString& message, NotificationType type,
                                             const QString& title, QWidget* overlay)
    : QWidget(overlay), _message(message), _type(type), _title(title) {
  setObjectName(QStringLiteral("topNotification"));
  setAttribute(Qt::WA_NoSystemBackground);
  setCursor(Qt::PointingHandCursor);
  setToolTip(QString());
  // It slides down from above its place: its room beside the window's buttons is measured there.
  WindowButtonsCorner::setRestingPos(this, QPoint(0, 0));
  // The band spans the overlay, so it has to follow its resizes.
  overlay->installEventFilter(this);
  _shadow = new BannerShadow(overlay);

  // The slide is measured in band heights: -1 is just above the overlay's top edge, 0 is in place.
  // It stays correct when the band's height changes on the way.
  _slideAnimation.setStartValue(-1.0);
  _slideAnimation.setEndValue(0.0);
  _slideAnimation.setEasingCurve(sheet_easing::easeOutQuart());
  connect(&_slideAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _slide = v.toDouble();
    place();
  });
  connect(&_slideAnimation, &QVariantAnimation::finished, this, [this] {
    // The same animation serves entrance and exit; only the end of the exit is reported.
    if (_dismissing) emit dismissed();
  });
  _fadeAnimation.setStartValue(0.0);
  _fadeAnimation.setEndValue(1.0);
  _fadeAnimation.setEasingCurve(sheet_easing::easeOutCubic());
  connect(&_fadeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _opacity = v.toDouble();
    if (_shadow) _shadow->setOpacity(_opacity);
    update();
  });
  _pressAnimation.setDuration(kPressMs);
  connect(&_pressAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _scale = v.toDouble();
    update();
  });
  place();
}

// The shadow belongs to the overlay and would outlive the banner. If the overlay has deleted it
// already, the pointer is null and nothing happens.
TopNotificationWidget::~TopNotificationWidget() { delete _shadow.data(); }

// As a sibling, the shadow is not shown or hidden along with the banner and needs the same call.
void TopNotificationWidget::setVisible(bool visible) {
  QWidget::setVisible(visible);
  if (_shadow) {
    _shadow->setVisible(visible);
    if (visible) _shadow->raise();
  }
}

void TopNotificationWidget::bringToFront() {
  // Shadow first, banner second, so that the banner ends up on top.
  if (_shadow) _shadow->raise();
  raise();
}

QColor TopNotificationWidget::fillColor(NotificationType type) {
  switch (type) {
    case NotificationType::success:
      return QColor(0xFF2E7D32u);
    case NotificationType::error:
      return QColor(0xFFC62828u);
    case NotificationType::warning:
      return QColor(0xFFEF6C00u);
    case NotificationType::info:
      break;
  }
  return QColor(0xFF1565C0u);
}

// Depends on the width, the texts, the fonts and the room the window's buttons take, and is worked
// out anew on each call, so no stored layout can go stale.
TopNotificationWidget::Layout TopNotificationWidget::layoutFor(int width) const {
  Layout l;
  const QFont titleFont = bannerFont(this, 700);
  const QFont messageFont = bannerFont(this, 600);
  const QFontMetrics tm(titleFont);
  const QFontMetrics mm(messageFont);
  const int columnLeft = kInsetLeft + kBadge + kBadgeGap;
  // A band across the window's top right corner keeps its cross beside the window's buttons.
  const int insetRight =
      std::max(kInsetRight, WindowButtonsCorner::intrusion(this, QRect(0, 0, width, 1)));
  // The text column starts at 16 + 32 + 10 = 58. At a width of 400 with the plain right inset of
  // 14, 400 - 14 - 30 - 58 leaves 298. A very narrow band gives 0, and then no message lines.
  const int columnWidth = std::max(0, width - insetRight - kCloseBox - columnLeft);
  l.title_ = tm.elidedText(_title, Qt::ElideRight, columnWidth);
  l.messageLines = wrapMessage(_message, messageFont, columnWidth);
  const int titleHeight = tm.height();
  const int messageHeight = static_cast<int>(l.messageLines.size()) * mm.lineSpacing();
  const int columnHeight = titleHeight + (l.messageLines.isEmpty() ? 0 : kTitleGap + messageHeight);
  // The tallest part sets the row and the others are centred on its middle. With a row of 32 the
  // band is 25 + 32 + 14 = 71 high.
  const int rowHeight = std::max({kBadge, columnHeight, kCloseBox});
  l.band = kInsetTop + rowHeight + kInsetBottom;
  const int rowTop = kInsetTop;
  const int mid = rowTop + rowHeight / 2;
  l.badge = QRect(kInsetLeft, mid - kBadge / 2, kBadge, kBadge);
  const int columnTop = mid - columnHeight / 2;
  l.title = QRect(columnLeft, columnTop, columnWidth, titleHeight);
  l.message = QRect(columnLeft, columnTop + titleHeight + kTitleGap, columnWidth, messageHeight);
  l.close = QRect(width - insetRight - kCloseBox, mid - kCloseBox / 2, kCloseBox, kCloseBox);
  return l;
}

QString TopNotificationWidget::shownTitle() const { return layoutFor(width()).title_; }

QStringList TopNotificationWidget::shownMessageLines() const {
  return layoutFor(width()).messageLines;
}

int TopNotificationWidget::bandHeight() const { return layoutFor(width()).band; }

void TopNotificationWidget::place() {
  auto* overlay = parentWidget();
  if (!overlay) return;
  const int w = overlay->width();
  const int band = layoutFor(w).band;
  // A slide of -0.5 with a band of 80 puts the top at -40, so the lower half shows.
  const int y = static_cast<int>(std::lround(_slide * band));
  setGeometry(0, y, w, band);
  if (_shadow) {
    _shadow->setGeometry(0, y + band, w, kShadowRoom);
    _shadow->setOpacity(_opacity);
  }
  update();
}

bool TopNotificationWidget::eventFilter(QObject* watched, QEvent* event) {
  // A new width can wrap the message differently, so the height is measured again as well.
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

void TopNotificationWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget can be shown more than once, but the entrance and started() belong to the first time.
  if (_started) return;
  _started = true;
  const int slideMs = bannerScaled(kSlideInMs);
  const int fadeMs = bannerScaled(kFadeInMs);
  if (slideMs <= 0 || fadeMs <= 0) {
    _slide = 0;
    _opacity = 1;
    place();
  } else {
    _slideAnimation.setDuration(slideMs);
    _fadeAnimation.setDuration(fadeMs);
    _slideAnimation.start();
    _fadeAnimation.start();
  }
  // Until this signal, TopNotification::hide() removes the banner at once instead of asking for an
  // animated exit.
  emit started();
}

void TopNotificationWidget::dismiss() {
  // A second tap or call during the exit is ignored, so dismissed() is sent once.
  if (_dismissing) return;
  _dismissing = true;
  if (!isVisible()) {
    // Nothing to animate: report in a later step, as an animation would.
    QTimer::singleShot(0, this, [this] { emit dismissed(); });
    return;
  }
  const int ms = bannerScaled(kSlideOutMs);
  // Stopping an animation before its end sends no finished(), which would now be taken for the end
  // of the exit.
  _slideAnimation.stop();
  if (ms <= 0) {
    _slide = -1;
    place();
    QTimer::singleShot(0, this, [this] { emit dismissed(); });
    return;
  }
  _slideAnimation.setDuration(ms);
  // The exit starts from the current slide, not from 0, so a dismissal during the entrance does
  // not first drop the band into place.
  _slideAnimation.setStartValue(_slide);
  _slideAnimation.setEndValue(-1.0);
  _slideAnimation.setEasingCurve(sheet_easing::easeInQuart());
  _slideAnimation.start();
}

void TopNotificationWidget::animatePress(bool pressed) {
  _pressAnimation.stop();
  // Starting at the current scale avoids a jump when the release comes before the press animation
  // is over.
  _pressAnimation.setStartValue(_scale);
  _pressAnimation.setEndValue(pressed ? kPressScale : 1.0);
  _pressAnimation.start();
}

void TopNotificationWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return event->ignore();
  event->accept();
  _pressed = true;
  _dragging = false;
  _pressPos = event->position().toPoint();
  // Each press starts a new list of samples. Speed uses global positions, since local ones shift
  // while the band itself is sliding.
  _samples = {{static_cast<qint64>(event->timestamp()), event->globalPosition().y()}};
  animatePress(true);
}

void TopNotificationWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!_pressed) return;
  event->accept();
  const QPoint pos = event->position().toPoint();
  if (!_dragging && std::abs(pos.y() - _pressPos.y()) >= QApplication::startDragDistance()) {
    // Stays set until the next press: a drag that returns to its start is still no tap.
    _dragging = true;
  }
  _samples.append({static_cast<qint64>(event->timestamp()), event->globalPosition().y()});
}

void TopNotificationWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (!std::exchange(_pressed, false) || event->button() != Qt::LeftButton) return;
  event->accept();
  animatePress(false);
  const qint64 now = static_cast<qint64>(event->timestamp());
  _samples.append({now, event->globalPosition().y()});
  if (!_dragging) {
    // A tap counts only if the pointer is still on the band when released.
    if (rect().contains(event->position().toPoint())) dismiss();
    return;
  }
  // The speed over the last moments of the drag, as a fling is felt.
  const auto first = std::find_if(_samples.cbegin(), _samples.cend(), [now](const Sample& s) {
    return now - s.time <= kVelocityWindowMs;
  });
  const Sample& from = first == _samples.cend() ? _samples.first() : *first;
  const qint64 dt = now - from.time;
  // Only the release itself is recent enough when the pointer rested before it; that is no fling,
  // and the division needs a time above 0.
  if (dt <= 0) return;
  // Pixels per second, negative upwards: 30 px up in 60 ms is -500. A downward drag never
  // dismisses.
  const double speed = (event->globalPosition().y() - from.y) * 1000.0 / double(dt);
  if (speed < -kFlingSpeed) dismiss();
}

void TopNotificationWidget::paintEvent(QPaintEvent*) {
  const Layout l = layoutFor(width());
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(_opacity);
  if (_scale != 1.0) {
    const QPointF c(width() / 2.0, l.band / 2.0);
    // Moving the origin to the centre and back makes the band shrink around its middle: at 0.97 a
    // band 400 wide draws 6 px in from each side.
    p.translate(c);
    p.scale(_scale, _scale);
    p.translate(-c);
  }

  p.fillRect(QRect(0, 0, width(), l.band), fillColor(_type));

  QPainterPath badge;
  // The radius is limited to half the side, 16 here, so the badge is a circle.
  badge.addRoundedRect(QRectF(l.badge), 20, 20);
  p.fillPath(badge, QColor(255, 255, 255, 51));
  paintGlyph(p, _type, QRectF(l.badge).adjusted(6, 6, -6, -6), Qt::white);

  p.setPen(Qt::white);
  p.setFont(bannerFont(this, 700));
  p.drawText(l.title, Qt::AlignLeft | Qt::AlignVCenter, l.title_);
  const QFont messageFont = bannerFont(this, 600);
  p.setFont(messageFont);
  p.setPen(QColor(255, 255, 255, 242));
  const int lineHeight = QFontMetrics(messageFont).lineSpacing();
  for (int i = 0; i < l.messageLines.size(); ++i) {
    // Each line was wrapped beforehand and gets its own row; the spacing must equal the one
    // layoutFor() used for the message height.
    const QRect line(l.message.left(), l.message.top() + i * lineHeight, l.message.width(),
                     lineHeight);
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, l.messageLines[i]);
  }
  // Takes the 4 px margin off the 30 px box; paintClose() insets the remaining 22 by 6 on each
  // side, for a cross 10 px wide.
  paintClose(p, QRectF(l.close).adjusted(4, 4, -4, -4), Qt::white);
}

}  // namespace tellumo::app

#include "moc_top_notification_widget.cpp"
