#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QVector>
#include <functional>
#include <optional>

class QWidget;

namespace tellumo::app {

class QuillonTap;

// Long-press reordering of one variant's pictures. A tile held for the long-press delay lifts:
// a copy of it follows the pointer from where it was grabbed, the tile left behind is dimmed,
// and the tile the copy is over is ringed. Releasing over another picture calls `onDrop` with
// that picture's index; over the add tile with no index (to the end); elsewhere nothing.
class ProductImageDrag final : public QObject {
  Q_OBJECT

 public:
  using DropAction = std::function<void(int from, std::optional<int> to)>;

  ProductImageDrag(QObject* owner, DropAction onDrop);
  ~ProductImageDrag() override;

  // `tap` takes the gestures of picture `index`; `tile` is what is dimmed and copied.
  void addPicture(QuillonTap* tap, QWidget* tile, int index);
  void setAddTile(QWidget* addTile);

  [[nodiscard]] int draggedIndex() const { return _dragged; }
  // The picture the copy is over, the picture count for the add tile, or -1.
  [[nodiscard]] int targetIndex() const { return _target; }
  [[nodiscard]] QWidget* dragImage() const { return _ghost.data(); }

 private:
  void begin(int index, QPoint grab);
  void move(const QPoint& globalPos);
  void end(const QPoint& globalPos);
  [[nodiscard]] int targetAt(const QPoint& globalPos) const;
  void markTarget(int target);
  void finish();

  struct Picture {
    QPointer<QuillonTap> tap;
    QPointer<QWidget> tile;
  };
  DropAction _onDrop;
  QVector<Picture> _pictures;
  QPointer<QWidget> _addTile;
  QPointer<QWidget> _ghost;
  QPointer<QWidget> _ring;
  QPoint _grab;
  int _dragged = -1;
  int _target = -1;
};

}  // namespace tellumo::app
