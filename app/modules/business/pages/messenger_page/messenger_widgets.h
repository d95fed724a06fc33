#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "modules/business/pages/messenger_page/messenger_rules.h"
#include "tellumo/engine/json.h"

class QLabel;
class QTransform;

namespace tellumo::app {

class MessengerInkLabel;
class NetworkImageView;
class QuillonButton;
class QuillonTransformEffect;

// A list element playing the staggered entrance: drawn shifted, scaled and faded as the page's
// content controller runs, while it keeps its place and size in the layout; fully in place once
// it has run.
class MessengerSection final : public QWidget {
  Q_OBJECT
 public:
  MessengerSection(QWidget* child, int index, bool slideFromBottom, QWidget* parent = nullptr);
  // An element without an entrance of its own, moving only with the block it lies in.
  MessengerSection(QWidget* child, QWidget* parent);
  // The block holding this element plays its own entrance (as element `index`); this element is
  // drawn with both, as if the block were drawn whole.
  void setOuter(QWidget* block, int index, bool slideFromBottom);
  void setProgress(double v);
  [[nodiscard]] const messenger::Entrance& entrance() const { return _entrance; }
  // What is drawn now, in this element's coordinates (identity and 1 when in place).
  [[nodiscard]] QTransform paintedTransform() const;
  [[nodiscard]] double paintedOpacity() const;

 protected:
  bool event(QEvent* event) override;

 private:
  struct Part {
    int index = 0;
    bool fromBottom = false;
  };
  QWidget* _child;
  std::optional<Part> _own;
  std::optional<Part> _outerPart;
  QPointer<QWidget> _outer;
  messenger::Entrance _entrance;
  double _progress = 1.0;
  QuillonTransformEffect* _effect = nullptr;
};

// The title, the number of conversations, the unread pill and the two buttons.
class MessengerHeader final : public QWidget {
  Q_OBJECT
 public:
  MessengerHeader(std::function<void()> onBlocked, std::function<void()> onSettings,
                  QWidget* parent = nullptr);
  void setTitle(const QString& title);
  void setCounts(int conversations, int unread);
  void setButtonsShown(bool shown);
  // Header entrance: offset -20..0 and opacity 0..1.
  void setEntrance(double value);
  [[nodiscard]] QString countText() const;
  [[nodiscard]] QString pillText() const;
  [[nodiscard]] bool buttonsShown() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* _titles = nullptr;
  MessengerInkLabel* _title = nullptr;
  MessengerInkLabel* _count = nullptr;
  QLabel* _pill = nullptr;
  QuillonButton* _blocked = nullptr;
  QuillonButton* _settings = nullptr;
  double _entrance = 1;
};

// A partner's round avatar: the picture when one loads, else the letters.
class ConversationAvatar final : public QWidget {
  Q_OBJECT
 public:
  ConversationAvatar(const QString& name, const Json& profile, int size = 56,
                     QWidget* parent = nullptr);
  [[nodiscard]] QString letters() const { return _letters; }
  [[nodiscard]] NetworkImageView* image() const { return _image; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString _letters;
  bool _reverseTile = false;
  NetworkImageView* _image = nullptr;
};

// One conversation's card (inside its swipe row).
class ConversationCard final : public QWidget {
  Q_OBJECT
 public:
  ConversationCard(const Json& conversation, bool pinned, const Json& profile, bool isLight,
                   QWidget* parent = nullptr);
  [[nodiscard]] QString badgeText() const { return _badge; }
  [[nodiscard]] ConversationAvatar* avatar() const { return _avatar; }
  // The partner's profile arrived: the avatar shows it.
  void setProfile(const QString& name, const Json& profile);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _badge;
  bool _isLight;
  class QHBoxLayout* _row = nullptr;
  ConversationAvatar* _avatar = nullptr;
};

// The assistant's entry card at the top of the list.
class NuboAiEntryCard final : public QWidget {
  Q_OBJECT
 public:
  NuboAiEntryCard(bool isLight, std::function<void()> onTap, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _isLight;
};

}  // namespace tellumo::app
