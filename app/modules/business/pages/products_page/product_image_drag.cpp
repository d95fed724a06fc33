#include "modules/business/pages/products_page/product_image_drag.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

struct ImageDragStyle {
  QSize imageSize{110, 110};
  double imageOpacity = 0.9;
  double leftBehindOpacity = 0.35;
  double cornerRadius = 20;
  double ringWidth = 2;
  double ringInkOpacity = 0.55;
};

const ImageDragStyle& imageDragStyle() {
  static const ImageDragStyle style;
  return style;
}

// The copy of the held tile that follows the pointer; it never takes the pointer itself.
class ImageDragGhost final : public QWidget {
 public:
  ImageDragGhost(QWidget* parent, QPixmap pixmap) : QWidget(parent), _pixmap(std::move(pixmap)) {
    setObjectName(QStringLiteral("image_drag_image"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(imageDragStyle().imageSize);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ImageDragStyle& style = imageDragStyle();
    QPainter p(this);
    p.setOpacity(style.imageOpacity);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The grab holds the ground around the tile's rounded corners too.
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), style.cornerRadius, style.cornerRadius);
    p.setClipPath(clip);
    p.drawPixmap(rect(), _pixmap);
  }

 private:
  QPixmap _pixmap;
};

// Rings the tile the held picture would be dropped on.
class ImageDropRing final : public QWidget {
 public:
  explicit ImageDropRing(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("image_drop_ring"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(parent->rect());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ImageDragStyle& style = imageDragStyle();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QuillonTheme::withAlpha(QuillonTheme::textColor(this), style.ringInkOpacity),
             style.ringWidth);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double inset = style.ringWidth / 2;
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), style.cornerRadius,
                      style.cornerRadius);
  }
};

}  // namespace

ProductImageDrag::ProductImageDrag(QObject* owner, DropAction onDrop)
    : QObject(owner), _onDrop(std::move(onDrop)) {}

ProductImageDrag::~ProductImageDrag() {
  // The grid may be rebuilt while a picture is held; the copy lives on the window.
  delete _ghost.data();
  delete _ring.data();
}

void ProductImageDrag::addPicture(QuillonTap* tap, QWidget* tile, int index) {
  if (_pictures.size() <= index) _pictures.resize(index + 1);
  _pictures[index] = Picture{tap, tile};
  QuillonTapOptions options = tap->options();
  options.gestures.onLongPressStart = [this, index](QPointF at) { begin(index, at.toPoint()); };
  options.gestures.onLongPressMoveUpdate = [this, tap](QPointF, QPointF at) {
    move(tap->mapToGlobal(at.toPoint()));
  };
  options.gestures.onLongPressEnd = [this, tap](QPointF at) {
    end(tap->mapToGlobal(at.toPoint()));
  };
  tap->setOptions(std::move(options));
}

void ProductImageDrag::setAddTile(QWidget* addTile) { _addTile = addTile; }

void ProductImageDrag::begin(int index, QPoint grab) {
  if (index < 0 || index >= _pictures.size()) return;
  const Picture& picture = _pictures[index];
  if (!picture.tap || !picture.tile) return;
  finish();
  _dragged = index;
  _grab = grab;
  const ImageDragStyle& style = imageDragStyle();
  QWidget* top = picture.tap->window();
  auto* ghost = new ImageDragGhost(top, picture.tile->grab());
  _ghost = ghost;
  ghost->move(top->mapFromGlobal(picture.tap->mapToGlobal(QPoint(0, 0))));
  ghost->show();
  ghost->raise();
  auto* dim = new QGraphicsOpacityEffect(picture.tile);
  dim->setOpacity(style.leftBehindOpacity);
  picture.tile->setGraphicsEffect(dim);
}

void ProductImageDrag::move(const QPoint& globalPos) {
  if (_dragged < 0) return;
  if (_ghost) _ghost->move(_ghost->parentWidget()->mapFromGlobal(globalPos - _grab));
  markTarget(targetAt(globalPos));
}

void ProductImageDrag::end(const QPoint& globalPos) {
  if (_dragged < 0) return;
  const int from = _dragged;
  const int target = targetAt(globalPos);
  finish();
  if (target < 0 || !_onDrop) return;
  // The action rebuilds the grid, this object with it: nothing runs after it.
  const DropAction drop = _onDrop;
  drop(from, target == int(_pictures.size()) ? std::nullopt : std::optional<int>(target));
}

int ProductImageDrag::targetAt(const QPoint& globalPos) const {
  const auto under = [&globalPos](const QWidget* w) {
    // Only the part in view counts: a tile scrolled out of the step's view is no target.
    return w && w->isVisible() && w->visibleRegion().contains(w->mapFromGlobal(globalPos));
  };
  for (int i = 0; i < _pictures.size(); ++i) {
    // A picture is no target for itself.
    if (i != _dragged && under(_pictures[i].tap)) return i;
  }
  if (under(_addTile)) return int(_pictures.size());
  return -1;
}

void ProductImageDrag::markTarget(int target) {
  if (target == _target) return;
  _target = target;
  delete _ring.data();
  QWidget* host = nullptr;
  if (target >= 0 && target < _pictures.size()) {
    host = _pictures[target].tap;
  } else if (target == _pictures.size()) {
    host = _addTile;
  }
  if (!host) return;
  auto* ring = new ImageDropRing(host);
  _ring = ring;
  ring->show();
  ring->raise();
}

void ProductImageDrag::finish() {
  if (_dragged >= 0 && _dragged < _pictures.size()) {
    if (QWidget* tile = _pictures[_dragged].tile) tile->setGraphicsEffect(nullptr);
  }
  _dragged = -1;
  markTarget(-1);
  // The copy takes no events, so nothing of it can be on the stack here.
  delete _ghost.data();
}

}  // namespace tellumo::app

#include "moc_product_image_drag.cpp"
