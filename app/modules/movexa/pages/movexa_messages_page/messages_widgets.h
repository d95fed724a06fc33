#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "tellumo/engine/json.h"

class QGraphicsOpacityEffect;
class QLabel;
class QVariantAnimation;

namespace tellumo::app {

class NetworkImageView;
class QuillonButton;

// The tab's header: title and subtitle, the unread pill and the settings button.
class MessagesHeader final : public QWidget {
  Q_OBJECT
 public:
  MessagesHeader(bool isLight, std::function<void()> onNewChat, std::function<void()> onSettings,
                 QWidget* parent = nullptr);
  void setUnread(int unread);
  void setButtonsShown(bool shown);
  // The entrance fade times the visibility while a chat is open.
  void setOpacity(double opacity);
  [[nodiscard]] QString pillText() const;
  [[nodiscard]] bool pillShown() const;
  [[nodiscard]] bool buttonsShown() const;
  [[nodiscard]] double opacity() const { return _opacity; }
  [[nodiscard]] QuillonButton* settingsButton() const { return _settings; }
  [[nodiscard]] QuillonButton* newChatButton() const { return _newChat; }

 private:
  QLabel* _pill = nullptr;
  QuillonButton* _settings = nullptr;
  QuillonButton* _newChat = nullptr;
  QGraphicsOpacityEffect* _fade = nullptr;
  double _opacity = 1;
};

// A partner's picture in a rounded box, over the letters when there is no picture.
class ChatAvatar final : public QWidget {
  Q_OBJECT
 public:
  ChatAvatar(int size, bool isLight, QWidget* parent = nullptr);
  void setLetters(const QString& letters);
  // The URL of the profile's picture: a data URI or an http(s) address; others show letters.
  void setPicture(const QString& url);
  [[nodiscard]] QString letters() const;
  [[nodiscard]] bool showsPicture() const { return _hasPicture; }
  [[nodiscard]] NetworkImageView* image() const { return _image; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool _isLight;
  bool _hasPicture = false;
  QLabel* _letters = nullptr;
  NetworkImageView* _image = nullptr;
};

// The small round mark on an avatar's corner: a glyph on a disc with a rim of the card's colour.
class AvatarBadge final : public QWidget {
  Q_OBJECT
 public:
  AvatarBadge(QuillonGlyph glyph, int size, QColor fill, QColor glyphColor, QColor rim,
              QWidget* parent = nullptr);
  [[nodiscard]] QuillonGlyph glyph() const { return _glyph; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QuillonGlyph _glyph;
  QColor _fill;
  QColor _glyphColor;
  QColor _rim;
};

// One conversation's card: avatar with its pin or type badge, name with type chip, time, last
// message and unread count.
class OrderChatCard final : public QWidget {
  Q_OBJECT
 public:
  OrderChatCard(const Json& summary, bool pinned, bool isLight, const QString& timeText,
                QWidget* parent = nullptr);
  void setProfile(const std::optional<Json>& profile);
  [[nodiscard]] QString nameText() const;
  [[nodiscard]] QString chipText() const;
  [[nodiscard]] QString timeText() const;
  [[nodiscard]] QString lastMessageText() const;
  [[nodiscard]] QString badgeText() const;
  [[nodiscard]] bool pinShown() const { return _pinned; }
  [[nodiscard]] ChatAvatar* avatar() const { return _avatar; }
  // The badge on the avatar: the pin for a pinned chat, else the partner's type.
  [[nodiscard]] AvatarBadge* avatarBadge() const { return _avatarBadge; }
  [[nodiscard]] const Json& summary() const { return _summary; }

 private:
  Json _summary;
  bool _pinned;
  QString _userType;
  QString _defaultName;
  ChatAvatar* _avatar = nullptr;
  AvatarBadge* _avatarBadge = nullptr;
  QLabel* _name = nullptr;
  QLabel* _chip = nullptr;
  QLabel* _time = nullptr;
  QLabel* _last = nullptr;
  QLabel* _badge = nullptr;
};

// The assistant's entry card, always first in the list.
class NuboEntryCard final : public QWidget {
  Q_OBJECT
 public:
  NuboEntryCard(bool isLight, std::function<void()> onTap, QWidget* parent = nullptr);
};

// A row's entrance: fades in and moves into place from `from` (30 pixels below by default) over
// its duration. The rows of a list enter together: a row built `elapsedMs` after its list's
// entrance began joins it part-way, and one built after its own entrance would have ended is
// simply there (a row scrolled into view later costs no fading picture per frame).
class AnimatedChatCard final : public QWidget {
  Q_OBJECT
 public:
  AnimatedChatCard(QWidget* child, int durationMs, QWidget* parent = nullptr,
                   QPoint from = QPoint(0, 30), qint64 elapsedMs = 0);
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  // A bubble's wrapped text needs more height when narrow: asked of the child, so a list built
  // again at its present width gives every bubble the height of its lines.
  [[nodiscard]] bool hasHeightForWidth() const override;
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] int durationMs() const { return _durationMs; }
  [[nodiscard]] double progress() const { return _progress; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  QWidget* _child;
  int _durationMs;
  QPoint _from;
  double _progress = 1;
  QGraphicsOpacityEffect* _fade = nullptr;
};

}  // namespace tellumo::app
