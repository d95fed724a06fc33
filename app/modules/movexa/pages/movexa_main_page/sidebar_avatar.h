#pragma once

#include <QString>
#include <QWidget>

namespace tellumo::app {

class NetworkImageView;

// The user card's avatar: the image of a profile image reference (a "data:image" URI or a URL)
// clipped to a circle, else the letter.
class SidebarAvatar final : public QWidget {
  Q_OBJECT
 public:
  // Total wait for a profile picture.
  static constexpr int kTimeoutMs = 20000;

  explicit SidebarAvatar(QWidget* parent = nullptr);

  // `reference` is the profile's `profile_image` as text; `baseUrl` completes paths.
  void setSource(const QString& reference, const QString& baseUrl, const QString& letter,
                 bool light);
  [[nodiscard]] bool showsImage() const;
  [[nodiscard]] const QString& letter() const { return _letter; }
  [[nodiscard]] NetworkImageView* picture() const { return _picture; }
  [[nodiscard]] QSize sizeHint() const override { return {40, 40}; }

 signals:
  void imageChanged();

 private:
  class Letter;

  NetworkImageView* _picture;
  Letter* _letterView;
  QString _reference;
  bool _referenceSet = false;
  QString _letter = QStringLiteral("D");
  bool _light = true;
};

}  // namespace tellumo::app
