#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace tellumo::app {

class QuillonProgressRing;

struct NetworkImageOptions {
  double cornerRadius = 0;
  // Clips the picture to the largest circle of the box (avatars).
  bool circle = false;
  // Fills the box and crops what sticks out; false fits the whole picture inside.
  bool cover = true;
  // A small ring turns while a download runs.
  bool spinner = true;
  // Total wait per candidate.
  int timeoutMs = 15000;
};

// A picture from outside the program: a list of candidate URLs tried in order (the first that
// gives a picture wins), or bytes already at hand. While it loads it shows a small ring; when
// nothing loads, or there is nothing to load, it shows its fallback view. Downloads go without
// any credential (the network manager for other hosts), only over http and https, and "data:"
// candidates are decoded in place. Pictures are decoded under an allocation limit, so a
// pixel-flood file cannot exhaust memory, and kept in a memory cache by URL for the run.
class NetworkImageView final : public QWidget {
  Q_OBJECT
 public:
  enum class State { Empty, Loading, Loaded, Failed };
  Q_ENUM(State)

  static constexpr int kAllocationLimitMb = 64;
  static constexpr qint64 kMaxDownloadBytes = 16 * 1024 * 1024;

  explicit NetworkImageView(NetworkImageOptions options = {}, QWidget* parent = nullptr);

  // Shown while there is no picture (nothing to load, or every candidate failed); owned here.
  void setFallback(QWidget* fallback);
  [[nodiscard]] QWidget* fallback() const { return _fallback; }

  void setCandidates(QStringList urls);
  void setUrl(const QString& url) { setCandidates(QStringList{url}); }
  // Bytes in memory (a decoded data URI): shown at once, or the fallback when they are no picture.
  void setImageBytes(const QByteArray& bytes);
  void clear();

  [[nodiscard]] State state() const { return _state; }
  [[nodiscard]] const QImage& image() const { return _image; }
  // The candidate the picture came from; empty for bytes and while nothing loaded.
  [[nodiscard]] QString source() const { return _source; }
  [[nodiscard]] QuillonProgressRing* ring() const { return _ring; }

  // The picture in `bytes`, decoded under the allocation limit; null when it cannot be shown.
  [[nodiscard]] static QImage decode(const QByteArray& bytes);
  // Lowers the limit so a test can prove it bites (0: the built-in limit).
  static void setAllocationLimitMbForTesting(int megabytes);
  static void clearCache();

 signals:
  void stateChanged(tellumo::app::NetworkImageView::State state);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QCoro::Task<void> _loadCandidates(quint64 generation, QStringList urls);
  void present(const QImage& image, const QString& source);
  void setState(State state);
  void place();

  NetworkImageOptions _options;
  QPointer<QWidget> _fallback;
  QuillonProgressRing* _ring;
  QImage _image;
  QString _source;
  State _state = State::Empty;
  quint64 _generation = 0;
};

}  // namespace tellumo::app
