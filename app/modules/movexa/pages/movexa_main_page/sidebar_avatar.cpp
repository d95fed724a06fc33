/*
 * Shows a fixed 40 by 40 avatar, either a picture or a letter on a disc. setSource keeps the
 * letter and theme, sorts the reference with avatarSourceOf and gives the picture view bytes, a
 * URL or a clear. The letter widget is that view's fallback and reads letter and theme from its
 * owner as it paints, so it needs an update whenever they change.
 */
#include "modules/movexa/pages/movexa_main_page/sidebar_avatar.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "modules/movexa/pages/movexa_main_page/sidebar_model.h"
#include "shared/utils/base64_image.h"
#include "shared/widgets/network_image_view.h"

namespace tellumo::app {

// The letter on a disc in the foreground colour, shown while there is no picture.
class SidebarAvatar::Letter final : public QWidget {
 public:
  explicit Letter(SidebarAvatar* owner) : QWidget(owner), _owner(owner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(QRectF(rect()));
    // The clip turns the square fill below into a disc.
    p.setClipPath(clip);
    p.fillRect(rect(), _owner->_light ? QColor(Qt::black) : QColor(Qt::white));
    QFont f = font();
    f.setPixelSize(17);
    f.setWeight(QFont::Bold);
    p.setFont(f);
    p.setPen(_owner->_light ? Qt::white : Qt::black);
    p.drawText(rect(), Qt::AlignCenter, _owner->_letter);
  }

 private:
  SidebarAvatar* _owner;
};

SidebarAvatar::SidebarAvatar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sidebar_avatar"));
  setFixedSize(40, 40);
  NetworkImageOptions options;
  options.circle = true;
  options.spinner = false;
  options.timeoutMs = kTimeoutMs;
  _picture = new NetworkImageView(options, this);
  _letterView = new Letter(this);
  _picture->setFallback(_letterView);
  // Sent on every state change of the view, not just on a finished load; showsImage tells whether
  // a picture is there.
  connect(_picture, &NetworkImageView::stateChanged, this, [this] { emit imageChanged(); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_picture);
}

bool SidebarAvatar::showsImage() const {
  return _picture->state() == NetworkImageView::State::Loaded;
}

void SidebarAvatar::setSource(const QString& reference, const QString& baseUrl,
                              const QString& letter, bool light) {
  // Taken over before the early return, so a new letter or theme shows even when the reference
  // stays the same.
  _letter = letter;
  _light = light;
  _letterView->update();
  // The flag lets a first call with an empty reference through, which would otherwise equal the
  // initial empty `_reference`.
  if (_referenceSet && reference == _reference) return;
  _reference = reference;
  _referenceSet = true;
  switch (avatarSourceOf(reference)) {
    case AvatarSource::Letter:
      _picture->clear();
      break;
    case AvatarSource::DataUri:
      if (const auto bytes = base64_image::decodeStrict(base64_image::afterLastComma(reference))) {
        _picture->setImageBytes(*bytes);
      } else {
        // Undecodable data clears the view, so the previous reference's picture is not kept.
        _picture->clear();
      }
      break;
    case AvatarSource::Url:
      _picture->setUrl(movexaImageUrl(reference, baseUrl));
      break;
  }
}

}  // namespace tellumo::app

#include "moc_sidebar_avatar.cpp"
