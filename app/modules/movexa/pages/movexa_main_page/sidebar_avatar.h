#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace tellumo::app {

// Images from outside are decoded with this allocation limit (MiB), so a pixel flood cannot
// exhaust memory.
inline constexpr int kAvatarAllocationLimitMb = 64;

// The bytes of an image as an image, decoded under the allocation limit; null when they are no
// image or too large.
[[nodiscard]] QImage decodeAvatarImage(const QByteArray& bytes);
// GET `url` on the credential-free network manager; a null image for any failure.
[[nodiscard]] QCoro::Task<QImage> loadAvatarImage(QString url);

// The user card's avatar: the image of a profile image reference (a "data:image" URI or a URL)
// clipped to a rounded square, else the letter.
class SidebarAvatar final : public QWidget {
  Q_OBJECT
 public:
  explicit SidebarAvatar(QWidget* parent = nullptr);

  // `reference` is the profile's `profile_image` as text; `baseUrl` completes paths.
  void setSource(const QString& reference, const QString& baseUrl, const QString& letter,
                 bool light);
  [[nodiscard]] bool showsImage() const { return !_image.isNull(); }
  [[nodiscard]] const QString& letter() const { return _letter; }
  [[nodiscard]] QSize sizeHint() const override { return {40, 40}; }

 signals:
  void imageChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QCoro::Task<void> load(QString url);

  QString _reference;
  QString _letter = QStringLiteral("D");
  bool _light = true;
  QImage _image;
  int _generation = 0;
};

}  // namespace tellumo::app
