/*
 * Shows chat attachments: a picture bubble, a PDF row and a zoomable picture viewer. Bubble and
 * viewer each own a CandidateImageLoader, which walks a list of addresses one request at a time
 * and ends with either loaded or failed. Both connect to it before calling start(), because a list
 * without a usable web address fails inside that call. Opening and downloading are left to
 * callbacks, and the picture callbacks receive the whole candidate list so that the receiver can
 * begin again from the first address.
 */
#include "modules/movexa/pages/movexa_messages_page/attachment_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>

#include "modules/movexa/pages/movexa_messages_page/messages_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/services/network_access.h"
#include "shared/widgets/network_image_view.h"
#include "shared/widgets/pushed_page_route.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/tellumo_loading_indicator.h"

namespace tellumo::app {

using namespace messages_ui;
namespace ca = chat_attachments;

namespace {

constexpr int kBubbleSide = 240;

// A picture sign: a frame with a sun and a hill.
void paintPictureSign(QPainter& p, const QRectF& box, const QColor& color) {
  // save() and restore() give the caller back its own pen, brush and render hints.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The line grows with the sign but stays at least 1.5 px: a 48 px box gets about 3.4 px.
  QPen pen(color, std::max(1.5, box.width() / 14));
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // Insets are fractions of the box, so a 48 px sign has a frame about 40 px wide and 33 px high.
  const QRectF frame = box.adjusted(box.width() * 0.08, box.height() * 0.16, -box.width() * 0.08,
                                    -box.height() * 0.16);
  p.drawRoundedRect(frame, box.width() * 0.08, box.width() * 0.08);
  p.setBrush(color);
  p.setPen(Qt::NoPen);
  const double r = box.width() * 0.08;
  p.drawEllipse(QPointF(frame.left() + frame.width() * 0.3, frame.top() + frame.height() * 0.32), r,
                r);
  QPainterPath hill;
  hill.moveTo(frame.left() + frame.width() * 0.1, frame.bottom() - frame.height() * 0.12);
  hill.lineTo(frame.left() + frame.width() * 0.42, frame.top() + frame.height() * 0.5);
  hill.lineTo(frame.left() + frame.width() * 0.62, frame.top() + frame.height() * 0.7);
  hill.lineTo(frame.left() + frame.width() * 0.75, frame.top() + frame.height() * 0.58);
  hill.lineTo(frame.right() - frame.width() * 0.1, frame.bottom() - frame.height() * 0.12);
  hill.closeSubpath();
  p.drawPath(hill);
  p.restore();
}

// A cancelled request is excluded by name because Qt numbers it below 100 as well, although the
// connection itself was fine.
bool connectionFailed(QNetworkReply::NetworkError error) {
  // Qt numbers the errors below the protocol level (no connection, no host, cut off) under 100.
  return error != QNetworkReply::NoError && error != QNetworkReply::OperationCanceledError &&
         int(error) < 100;
}

}  // namespace

// ---- loader

CandidateImageLoader::CandidateImageLoader(QStringList candidates, QObject* parent)
    : QObject(parent), _candidates(std::move(candidates)) {}

// Connect to the signals first: with an empty list, or one without web addresses, failed is
// emitted before this returns.
void CandidateImageLoader::start() {
  _index = 0;
  tryCandidate();
}

void CandidateImageLoader::tryCandidate() {
  if (_index >= _candidates.size()) {
    emit failed(ca::ImageFailure::other);
    return;
  }
  const QUrl url(_candidates[_index]);
  if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
    // Only web addresses are fetched; anything else counts as a failed candidate.
    consoleLine(QStringLiteral("🖼️ Not a web address: %1").arg(_candidates[_index]));
    // Moves on without a request. The advance comes before the comparison, so _index is valid
    // whenever tryCandidate() runs again.
    if (++_index < _candidates.size()) {
      tryCandidate();
    } else {
      emit failed(ca::ImageFailure::other);
    }
    return;
  }
  QNetworkRequest request(url);
  request.setRawHeader("User-Agent", "Mozilla/5.0");
  request.setRawHeader("Accept", "image/*");
  QNetworkReply* reply = publicNetwork().get(request);
  // As a child of the loader, an unfinished reply goes away together with it.
  reply->setParent(this);
  _reply = reply;
  // Stops a download that outgrows the limit while it is still running. abort() makes the reply
  // finish, so onFinished() treats it as a failed candidate and may already have started the next
  // one; the return keeps this old reply from reporting progress after that.
  connect(reply, &QNetworkReply::downloadProgress, this,
          [this, reply](qint64 received, qint64 total) {
            if (received > NetworkImageView::kMaxDownloadBytes) {
              reply->abort();
              return;
            }
            emit progress(received, total);
          });
  connect(reply, &QNetworkReply::finished, this, &CandidateImageLoader::onFinished);
}

// Handles the end of a request, good or bad: emits the picture, starts the next candidate, or
// reports failure after the last.
void CandidateImageLoader::onFinished() {
  QNetworkReply* reply = _reply;
  if (!reply) return;
  // Deferred deletion keeps the reply readable for the rest of this method and lets an abort()
  // further up the call stack return. _reply is cleared now because tryCandidate() may store a new
  // one below.
  reply->deleteLater();
  _reply = nullptr;
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // Read before _index advances, so the address belongs to the reply that just finished.
  const QString source = _candidates[_index];
  QImage image;
  QString why;
  // Both conditions are needed: an answer such as 204 carries no network error but no picture
  // either, and is reported by its status.
  if (reply->error() == QNetworkReply::NoError && status.toInt() == 200) {
    image = NetworkImageView::decode(reply->readAll());
    if (image.isNull()) why = QStringLiteral("not a picture");
  } else {
    // An answer's status names it, so a 404 reads as "not found".
    why = status.isValid() ? QStringLiteral("HTTP status %1").arg(status.toInt())
                           : reply->errorString();
  }
  if (!image.isNull()) {
    consoleLine(QStringLiteral("🖼️ Image shown from %1").arg(source));
    emit loaded(image, source);
    return;
  }
  // Having any HTTP status means a server answered, so this is not a connection problem. The value
  // is passed on only for the last candidate: after a 404 on the first address and an unknown host
  // on the second, the failure counts as a network one.
  const bool network = !status.isValid() && connectionFailed(reply->error());
  // With two candidates, the first failure moves _index to 1 and tries again; the second moves it
  // to 2 and falls through to failed.
  if (++_index < _candidates.size()) {
    consoleLine(
        QStringLiteral("🖼️ %1 failed (%2), trying %3").arg(source, why, _candidates[_index]));
    tryCandidate();
    return;
  }
  consoleLine(QStringLiteral("🖼️ Image unavailable at %1 (%2)").arg(source, why));
  emit failed(ca::imageFailure(network, why));
}

// ---- bubble

ChatImageBubble::ChatImageBubble(QStringList candidates, bool isMine, bool isLight,
                                 std::function<void(QStringList)> onOpen, QWidget* parent)
    : QWidget(parent),
      _candidates(std::move(candidates)),
      _isMine(isMine),
      _isLight(isLight),
      _onOpen(std::move(onOpen)) {
  setObjectName(QStringLiteral("chat_image"));
  // Without an address the bubble is only 120 px high, enough for the sign and one line of text.
  setFixedSize(kBubbleSide, _candidates.isEmpty() ? 120 : kBubbleSide);
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(parent);
  _status = textLabel(QString(), 13, 600, ink(isLight), this);
  _status->setAlignment(Qt::AlignCenter);
  _status->setWordWrap(true);
  _detail = textLabel(QString(), 12, 400, ink(isLight, 0.6), this);
  _detail->setAlignment(Qt::AlignCenter);
  _detail->hide();
  // Returns early, so no spinner and no loader exist in this case.
  if (_candidates.isEmpty()) {
    // The sign and text are black on a partner's message in the light theme, else white.
    const QColor color = !isMine && isLight ? QColor(Qt::black) : QColor(Qt::white);
    _status->setText(t.imageNotAvailable());
    QPalette palette = _status->palette();
    palette.setColor(QPalette::WindowText, color);
    _status->setPalette(palette);
    place();
    return;
  }
  _spinner = new TellumoLoadingIndicator(32, this);
  _status->setText(t.loading());
  // Being a child, the loader and its running request end with the bubble.
  auto* loader = new CandidateImageLoader(_candidates, this);
  // The handlers below capture copies of the translated texts, as they run after this
  // constructor's reference t has gone.
  const QString loading = t.loading();
  connect(loader, &CandidateImageLoader::progress, this,
          [this, loading](qint64 received, qint64 total) {
            _status->setText(ca::loadingText(received, total, loading));
          });
  connect(loader, &CandidateImageLoader::loaded, this,
          [this](const QImage& image, const QString& source) {
            _image = image;
            _source = source;
            setState(State::Loaded);
          });
  const QString failedToLoad = t.failedToLoad();
  const QString unavailable = t.imageUnavailable();
  connect(loader, &CandidateImageLoader::failed, this,
          [this, failedToLoad, unavailable](ca::ImageFailure failure) {
            _status->setText(unavailable);
            QPalette palette = _status->palette();
            palette.setColor(QPalette::WindowText, kRed);
            _status->setPalette(palette);
            _detail->setText(ca::imageFailureDetail(failure, failedToLoad));
            setState(State::Failed);
          });
  // Must come before start(): a failure inside start() switches to State::Failed, and setting
  // Loading afterwards would leave the spinner on for good.
  _state = State::Loading;
  place();
  loader->start();
}

// _state is assigned first because place() and the repaint read it. Listeners are told last, once
// the labels already match the new state.
void ChatImageBubble::setState(State state) {
  _state = state;
  if (_spinner) _spinner->setVisible(state == State::Loading);
  _status->setVisible(state != State::Loaded);
  _detail->setVisible(state == State::Failed);
  place();
  update();
  emit stateChanged();
}

// The label keeps its last text when the picture arrives, so the loaded state is answered with an
// empty string here.
QString ChatImageBubble::statusText() const {
  return _state == State::Loaded ? QString() : _status->text();
}
QString ChatImageBubble::detailText() const {
  // isHidden() reports an explicit hide, so the answer is right even while the bubble itself is
  // not yet on screen.
  return _detail->isHidden() ? QString() : _detail->text();
}

// Works in the loading and failed states too, since it depends on the candidates and not on a
// loaded picture.
void ChatImageBubble::open() {
  if (_onOpen && !_candidates.isEmpty()) _onOpen(_candidates);
}

void ChatImageBubble::resizeEvent(QResizeEvent*) { place(); }

// Positions are measured from the middle so that they clear what paintEvent() draws. In the 240 px
// bubble the failed sign covers 76 to 124, the status line starts at 144 and the detail at 168. In
// the 120 px one the sign ends at 62 and the text starts at 64. Change both methods together.
void ChatImageBubble::place() {
  const int w = width();
  if (_state == State::NoAddress) {
    _status->setGeometry(8, height() / 2 + 4, w - 16, 24);
    return;
  }
  if (_spinner) _spinner->move((w - _spinner->width()) / 2, height() / 2 - 36);
  if (_state == State::Failed) {
    _status->setGeometry(8, height() / 2 + 24, w - 16, 22);
    _detail->setGeometry(8, height() / 2 + 48, w - 16, 20);
  } else {
    _status->setGeometry(8, height() / 2 + 4, w - 16, 22);
  }
}

void ChatImageBubble::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box = QRectF(rect());
  // The clip rounds the corners in each state, including those of a picture larger than the box.
  QPainterPath clip;
  clip.addRoundedRect(box, 16, 16);
  p.setClipPath(clip);
  p.setPen(Qt::NoPen);
  switch (_state) {
    case State::Loaded: {
      // Cover: fill the box, cut what sticks out.
      const QSizeF size = QSizeF(_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
      // A 400 x 200 picture in the 240 px box is scaled to 480 x 240 and starts at x -120, so 120
      // px are cut off on each side.
      const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
      p.drawImage(target, _image);
      break;
    }
    case State::Loading:
      p.fillRect(box, _isLight ? QColor(0, 0, 0, 13) : QColor(255, 255, 255, 20));
      break;
    case State::Failed: {
      p.fillRect(box, QColor(kRed.red(), kRed.green(), kRed.blue(), 26));
      paintPictureSign(p, QRectF(box.center().x() - 24, box.center().y() - 44, 48, 48), kRed);
      break;
    }
    case State::NoAddress: {
      p.fillRect(box, QColor(0, 0, 0, 20));
      // The same choice as for the text in the constructor; both must agree for sign and text to
      // match.
      const QColor color = !_isMine && _isLight ? QColor(Qt::black) : QColor(Qt::white);
      paintPictureSign(p, QRectF(box.center().x() - 18, box.center().y() - 34, 36, 36), color);
      break;
    }
  }
}

// ---- PDF row

ChatPdfRow::ChatPdfRow(const QString& fileName, std::optional<QString> url,
                       const QColor& foreground, std::function<void(QString)> onOpen,
                       QWidget* parent)
    : QWidget(parent), _fileName(fileName), _url(std::move(url)), _onOpen(std::move(onOpen)) {
  setObjectName(QStringLiteral("chat_pdf"));
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(parent);
  auto* inner = new QWidget();
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(4, 4, 4, 4);
  row->setSpacing(10);
  auto* badge = new QWidget(inner);
  badge->setFixedSize(40, 40);
  auto* badgeLayout = new QVBoxLayout(badge);
  badgeLayout->setContentsMargins(0, 0, 0, 0);
  badgeLayout->addWidget(new GlyphView(QuillonGlyph::DocumentFilled, 20, foreground, badge), 0,
                         Qt::AlignCenter);
  QColor ground = foreground;
  ground.setAlphaF(0.15);
  // HexArgb keeps the 15 % alpha, which the plain colour name would drop. A radius of 20 turns the
  // 40 px square into a circle.
  badge->setStyleSheet(
      QStringLiteral("background:%1;border-radius:20px;").arg(ground.name(QColor::HexArgb)));
  badge->setAttribute(Qt::WA_StyledBackground);
  row->addWidget(badge);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  auto* name = elidedLabel(fileName, 15, 600, foreground, inner);
  name->setObjectName(QStringLiteral("pdf_name"));
  name->setMinimumWidth(140);
  texts->addWidget(name);
  QColor faded = foreground;
  faded.setAlphaF(0.6);
  texts->addWidget(textLabel(t.tapToOpenPdf(), 12, 400, faded, inner));
  row->addLayout(texts, 1);
  row->addWidget(new GlyphView(QuillonGlyph::ChevronRight, 14, foreground, inner));
  QuillonTapOptions tap;
  // Without an address the row gets neither a tap handler nor the press effect, so it is shown but
  // does not react. The QPointer becomes null if the row is destroyed before the handler runs.
  if (_url) {
    QPointer<ChatPdfRow> self(this);
    tap.onTap = [self] {
      if (self) self->open();
    };
    tap.style.pressedScale = 0.97;
  }
  tap.borderRadius = 12;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QuillonTap(inner, tap, this));
  setMinimumWidth(220);
}

// Checks the address again because it can also be called directly, not just from the tap.
void ChatPdfRow::open() {
  if (_url && _onOpen) _onOpen(*_url);
}

// ---- viewer

ChatImageViewer::ChatImageViewer(QStringList candidates,
                                 std::function<void(QStringList)> onDownload, QWidget* parent)
    : QWidget(parent), _candidates(std::move(candidates)), _onDownload(std::move(onDownload)) {
  setObjectName(QStringLiteral("chat_image_viewer"));
  setAutoFillBackground(false);
  _bar = new QWidget(this);
  auto* bar = new QHBoxLayout(_bar);
  bar->setContentsMargins(16, 16, 16, 16);
  // One set of options serves both round buttons, close and download.
  QuillonIconButtonOptions round;
  round.size = 44;
  round.backgroundColor = QColor(0, 0, 0, 140);
  round.foregroundColor = Qt::white;
  QPointer<ChatImageViewer> self(this);
  auto* close = QuillonButton::icon(
      QuillonIcon{QuillonGlyph::Close},
      [self] {
        if (self) self->close();
      },
      round, _bar);
  close->setObjectName(QStringLiteral("viewer_close"));
  bar->addWidget(close);
  bar->addStretch(1);
  // The download sign is the right arrow turned 90 degrees clockwise, so that it points down.
  const QPixmap arrow = quillonIcon(QuillonGlyph::ArrowRight, Qt::white).pixmap(48, 48);
  QuillonIcon downIcon;
  downIcon.icon = QIcon(arrow.transformed(QTransform().rotate(90), Qt::SmoothTransformation));
  auto* down = QuillonButton::icon(
      downIcon,
      [self] {
        if (self) self->download();
      },
      round, _bar);
  down->setObjectName(QStringLiteral("viewer_download"));
  bar->addWidget(down);
  _spinner = new TellumoLoadingIndicator(48, this);
  // Nothing can be loaded, so the failed sign is chosen at once and pictureChanged is not emitted.
  if (_candidates.isEmpty()) {
    _failed = true;
    _spinner->hide();
    return;
  }
  // Always from the first candidate, whichever one the bubble showed.
  auto* loader = new CandidateImageLoader(_candidates, this);
  connect(loader, &CandidateImageLoader::loaded, this, [this](const QImage& image, const QString&) {
    _image = image;
    _spinner->hide();
    update();
    emit pictureChanged();
  });
  // Sets _failed, which lets paintEvent() tell a failure from a picture still on its way; in both
  // cases _image is null.
  connect(loader, &CandidateImageLoader::failed, this, [this](ca::ImageFailure) {
    _failed = true;
    _spinner->hide();
    update();
    emit pictureChanged();
  });
  loader->start();
}

// Hands over the addresses, not the loaded picture, so it also works while loading or after a
// failure.
void ChatImageViewer::download() {
  QuillonHaptics::lightImpact();
  if (_onDownload) _onDownload(_candidates);
}

// The viewer may have been pushed as a page or shown in a sheet; the page route is asked first. In
// neither, just the haptic tick remains.
void ChatImageViewer::close() {
  QuillonHaptics::lightImpact();
  if (PushedPageRoute* route = PushedPageRoute::of(this)) {
    route->pop();
  } else if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(this)) {
    scope->closeSheet(Json());
  }
}

void ChatImageViewer::setScale(double scale) {
  // Half to four times the fitted size, whatever the caller asks for.
  _scale = std::clamp(scale, 0.5, 4.0);
  update();
}

void ChatImageViewer::resizeEvent(QResizeEvent*) {
  // 76 is the 44 px button plus the bar's 16 px margins above and below.
  _bar->setGeometry(0, 0, width(), 76);
  _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
}

void ChatImageViewer::wheelEvent(QWheelEvent* event) {
  // The two factors are inverse, so one notch up and one down return to the same scale unless a
  // limit was hit between them.
  setScale(_scale * (event->angleDelta().y() > 0 ? 1.15 : 1 / 1.15));
  event->accept();
}

void ChatImageViewer::mousePressEvent(QMouseEvent* event) {
  // Stores the pointer relative to the current pan, so a new drag continues without a jump. With
  // an offset of (10, 0), a press at (100, 50) stores (90, 50), and moving to (130, 50) gives an
  // offset of (40, 0).
  _dragFrom = event->position() - _offset;
}

void ChatImageViewer::mouseMoveEvent(QMouseEvent* event) {
  // Moves without the left button held must not pan, as _dragFrom would be left over from an
  // earlier press.
  if (!(event->buttons() & Qt::LeftButton)) return;
  _offset = event->position() - _dragFrom;
  update();
}

// Paints in layers: black ground, then picture or failed sign, then the shade. While loading,
// neither of the middle two applies and the spinner stands on black.
void ChatImageViewer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.fillRect(rect(), Qt::black);
  const QRectF area = QRectF(rect());
  if (!_image.isNull()) {
    // Contain, then the zoom and pan on top.
    const QSizeF fit = QSizeF(_image.size()).scaled(area.size(), Qt::KeepAspectRatio) * _scale;
    // An 800 x 600 picture in a 400 x 800 area fits at 400 x 300, and scale 2 makes that 800 x
    // 600. It is centred on the middle plus the offset, so zooming grows it around its own centre,
    // not around the pointer.
    const QRectF target(area.center() + _offset - QPointF(fit.width() / 2, fit.height() / 2), fit);
    p.drawImage(target, _image);
  } else if (_failed) {
    paintPictureSign(p, QRectF(area.center().x() - 32, area.center().y() - 48, 64, 64), Qt::white);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPointSizeF(15);
    p.setFont(font);
    p.drawText(QRectF(0, area.center().y() + 24, area.width(), 30), Qt::AlignCenter,
               AppLocalizations::ofOrEnglish(this).imageNotAvailable());
  }
  // The bar's shade: 70 % black fading out downwards.
  QLinearGradient shade(0, 0, 0, 110);
  shade.setColorAt(0, QColor(0, 0, 0, 178));
  shade.setColorAt(1, QColor(0, 0, 0, 0));
  // Drawn last, so that the buttons stand out against a bright picture as well; it reaches 34 px
  // below the bar.
  p.fillRect(QRectF(0, 0, area.width(), 110), shade);
}

}  // namespace tellumo::app

#include "moc_attachment_views.cpp"
