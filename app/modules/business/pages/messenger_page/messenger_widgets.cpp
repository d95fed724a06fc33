#include "modules/business/pages/messenger_page/messenger_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "config/api_config.h"
#include "config/app_config.h"
#include "modules/business/pages/messenger_page/messenger_avatars.h"
#include "modules/movexa/pages/movexa_messages_page/nubo_ai_controls.h"
#include "shared/services/app_localizations.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/utils/shown_text.h"
#include "shared/widgets/network_image_view.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_icons.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/quillon_transform_effect.h"
#include "shared/widgets/tellumo_loading_indicator.h"

namespace tellumo::app {

namespace {

QColor messengerInk(const QWidget* w, double alpha = 1.0) {
  return QuillonTheme::withAlpha(QuillonTheme::textColor(w), alpha);
}

// The ink for an appearance, for views built before they lie in the themed window.
QColor messengerInkFor(bool isLight, double alpha) {
  QColor c = isLight ? QColor(Qt::black) : QColor(Qt::white);
  c.setAlphaF(alpha);
  return c;
}

QLabel* messengerLabel(const QString& text, double size, int weight, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(shown_text::bounded(text, shown_text::kLine));
  QuillonTextStyle{size, weight, std::nullopt, {}}.applyTo(label);
  return label;
}

void messengerTint(QLabel* label, const QColor& color) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
}

// A label that cuts its one line with an ellipsis at any width.
class MessengerElidedLabel final : public QLabel {
 public:
  // Only as much of the text as could stand on a line is kept for eliding at every resize.
  MessengerElidedLabel(const QString& text, QWidget* parent)
      : QLabel(parent), _full(shown_text::bounded(text, shown_text::kLine)) {
    setTextFormat(Qt::PlainText);
    setMinimumWidth(20);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    setText(fontMetrics().elidedText(_full, Qt::ElideRight, width()));
  }

 private:
  QString _full;
};

class MessengerGlyph final : public QWidget {
 public:
  MessengerGlyph(QuillonGlyph glyph, int size, std::function<QColor(const QWidget*)> color,
                 QWidget* parent, double rotation = 0)
      : QWidget(parent), _glyph(glyph), _color(std::move(color)), _rotation(rotation) {
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(_rotation * 180.0 / M_PI);
    p.translate(-width() / 2.0, -height() / 2.0);
    paintQuillonGlyph(p, _glyph, QRectF(rect()), _color(this));
  }

 private:
  QuillonGlyph _glyph;
  std::function<QColor(const QWidget*)> _color;
  double _rotation;
};

// The assistant card's "AI" tag. Its ground is painted, not filled by the widget system: an
// opaque child would be left out of the list's entrance, which draws the card faded.
class MessengerTag final : public QLabel {
 public:
  MessengerTag(const QString& text, QWidget* parent) : QLabel(text, parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    {
      QPainter p(this);
      p.fillRect(rect(), palette().color(QPalette::Window));
    }
    QLabel::paintEvent(event);
  }
};

// A small round count: the card's unread badge and the header's pill.
class MessengerCountBadge final : public QLabel {
 public:
  MessengerCountBadge(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    QuillonTextStyle{12, 700, std::nullopt, {}}.applyTo(this);
    setContentsMargins(7, 2, 7, 2);
    setMinimumWidth(22);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF007AFFu));
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

}  // namespace

// One line of the header in the theme's ink, read at each paint, and faded by the header's
// entrance. It paints its own text: an opacity effect inside the section's entrance effect left
// the lines undrawn until the next full repaint. Narrower than its text (a side of a split), it
// cuts the text with an ellipsis, so that the buttons beside it keep their room.
class MessengerInkLabel final : public QLabel {
 public:
  MessengerInkLabel(double alpha, QWidget* parent) : QLabel(parent), _alpha(alpha) {
    setTextFormat(Qt::PlainText);
  }
  void setFade(double fade) {
    if (fade == _fade) return;
    _fade = fade;
    update();
  }
  [[nodiscard]] QSize minimumSizeHint() const override {
    const QSize natural = sizeHint();
    return {std::min(natural.width(), 40), natural.height()};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font());
    p.setPen(messengerInk(this, _alpha * _fade));
    const QRect box = contentsRect();
    p.drawText(box, int(alignment()),
               fontMetrics().elidedText(text(), Qt::ElideRight, box.width()));
  }

 private:
  double _alpha;
  double _fade = 1;
};

// ---- entrance

MessengerSection::MessengerSection(QWidget* child, int index, bool slideFromBottom, QWidget* parent)
    : MessengerSection(child, parent) {
  _own = Part{index, slideFromBottom};
}

MessengerSection::MessengerSection(QWidget* child, QWidget* parent)
    : QWidget(parent), _child(child) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(_child);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void MessengerSection::setOuter(QWidget* block, int index, bool slideFromBottom) {
  _outer = block;
  _outerPart = Part{index, slideFromBottom};
}

bool MessengerSection::event(QEvent* event) {
  // A row built before it joins the list takes the block's motion once it is inside it.
  if (event->type() == QEvent::ParentChange && _outer) setProgress(_progress);
  return QWidget::event(event);
}

void MessengerSection::setProgress(double v) {
  _progress = v;
  QTransform transform;
  double opacity = 1;
  if (_own) {
    _entrance = messenger::sectionEntrance(_own->index, v, _own->fromBottom);
    transform = messenger::entranceTransform(_entrance, size(), _own->fromBottom);
    opacity = _entrance.opacity;
  }
  if (_outer && _outerPart && _outer->isAncestorOf(this)) {
    const messenger::Entrance outer =
        messenger::sectionEntrance(_outerPart->index, v, _outerPart->fromBottom);
    // The block's motion, taken into this element's coordinates.
    const QPointF at = mapTo(_outer, QPoint(0, 0));
    transform = transform * QTransform::fromTranslate(at.x(), at.y()) *
                messenger::entranceTransform(outer, _outer->size(), _outerPart->fromBottom) *
                QTransform::fromTranslate(-at.x(), -at.y());
    opacity *= outer.opacity;
  }
  if (opacity >= 1.0 && transform.isIdentity()) {
    if (_effect) {
      setGraphicsEffect(nullptr);
      _effect = nullptr;
    }
    return;
  }
  if (!_effect) {
    _effect = new QuillonTransformEffect(this);
    setGraphicsEffect(_effect);
  }
  _effect->setTransform(transform);
  _effect->setOpacity(opacity);
}

QTransform MessengerSection::paintedTransform() const {
  return _effect ? _effect->transform() : QTransform();
}

double MessengerSection::paintedOpacity() const { return _effect ? _effect->opacity() : 1.0; }

// ---- header

MessengerHeader::MessengerHeader(std::function<void()> onBlocked, std::function<void()> onSettings,
                                 QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("messenger_header"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 8, 4, 8);
  row->setSpacing(10);
  _titles = new QWidget(this);
  auto* titles = new QVBoxLayout(_titles);
  titles->setContentsMargins(0, 0, 0, 0);
  titles->setSpacing(2);
  _title = new MessengerInkLabel(1.0, _titles);
  _title->setText(AppLocalizations::ofOrEnglish(this).messages());
  QuillonTextStyle{28, 800, std::nullopt, {}}.applyTo(_title);
  _title->setObjectName(QStringLiteral("messenger_title"));
  _count = new MessengerInkLabel(0.5, _titles);
  QuillonTextStyle{14, 500, std::nullopt, {}}.applyTo(_count);
  titles->addWidget(_title);
  titles->addWidget(_count);
  row->addWidget(_titles, 1);
  _pill = new MessengerCountBadge(QString(), this);
  _pill->setObjectName(QStringLiteral("messenger_unread_pill"));
  _pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  row->addWidget(_pill, 0, Qt::AlignVCenter);
  QuillonIconButtonOptions faint;
  faint.size = 40;
  faint.isSecondary = true;
  _blocked =
      QuillonButton::icon(QuillonIcon{QuillonGlyph::Hand}, std::move(onBlocked), faint, this);
  _blocked->setObjectName(QStringLiteral("messenger_blocked_button"));
  _settings =
      QuillonButton::icon(QuillonIcon{QuillonGlyph::Settings}, std::move(onSettings), faint, this);
  _settings->setObjectName(QStringLiteral("messenger_settings_button"));
  row->addWidget(_blocked);
  row->addWidget(_settings);
  setCounts(0, 0);
}

void MessengerHeader::setTitle(const QString& title) {
  _title->setText(title);
  update();
}

void MessengerHeader::setCounts(int conversations, int unread) {
  _count->setText(QString::number(conversations) + QStringLiteral(" Conversations"));
  _pill->setText(QString::number(unread));
  _pill->setVisible(unread > 0);
  update();
}

void MessengerHeader::setButtonsShown(bool shown) {
  _blocked->setVisible(shown);
  _settings->setVisible(shown);
}

bool MessengerHeader::buttonsShown() const { return !_blocked->isHidden(); }
QString MessengerHeader::countText() const { return _count->text(); }
QString MessengerHeader::pillText() const { return _pill->isHidden() ? QString() : _pill->text(); }

void MessengerHeader::setEntrance(double value) {
  _entrance = value;
  _title->setFade(value);
  _count->setFade(value);
  resizeEvent(nullptr);
}

void MessengerHeader::resizeEvent(QResizeEvent* event) {
  if (event) QWidget::resizeEvent(event);
  if (!layout()) return;
  layout()->setContentsMargins(4, 8 - int((1 - _entrance) * 20), 4, 8 + int((1 - _entrance) * 20));
}

// ---- avatar

ConversationAvatar::ConversationAvatar(const QString& name, const Json& profile, int size,
                                       QWidget* parent)
    : QWidget(parent) {
  setFixedSize(size, size);
  const QString reference = messenger::profileImageReference(profile);
  const QString first = json::textOr(json::first(profile, {"firstName"}));
  const QString last = json::textOr(json::first(profile, {"lastName"}));
  _letters = messenger::initials(name, first, last);
  if (reference.isEmpty()) return;
  const messenger::AvatarSource source =
      messenger::avatarSource(reference, messenger::publicImageBase(),
                              AppConfig::current().developmentHost, ApiConfig::baseUrl());
  if (source.kind == messenger::AvatarSource::Kind::svgText) {
    _letters = messenger::svgTileText(reference, name);
    _reverseTile = true;
    return;
  }
  if (source.kind == messenger::AvatarSource::Kind::fallback) {
    _letters = messenger::fallbackLetter(name);
    _reverseTile = true;
    return;
  }
  NetworkImageOptions options;
  options.circle = true;
  options.spinner = !source.fallbackWhileLoading;
  _image = new NetworkImageView(options, this);
  _image->setUrl(source.url);
  _image->setGeometry(rect());
  connect(_image, &NetworkImageView::stateChanged, this, [this](NetworkImageView::State state) {
    // A picture that does not load gives way to the letter tile.
    if (state == NetworkImageView::State::Failed) {
      _image->hide();
      _reverseTile = true;
      update();
    }
  });
}

void ConversationAvatar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (_image) _image->setGeometry(rect());
}

void ConversationAvatar::paintEvent(QPaintEvent*) {
  if (_image && _image->state() == NetworkImageView::State::Loaded) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QColor ink = QuillonTheme::textColor(this);
  p.setBrush(_reverseTile ? ink : QuillonTheme::withAlpha(ink, 0.06));
  p.drawEllipse(QRectF(rect()));
  QFont f = font();
  f.setPixelSize(int(height() * 0.34));
  f.setWeight(QFont::DemiBold);
  p.setFont(f);
  p.setPen(_reverseTile ? QuillonTheme::surfaceColor(this) : ink);
  p.drawText(rect(), Qt::AlignCenter, _letters);
}

// ---- conversation card

ConversationCard::ConversationCard(const Json& conversation, bool pinned, const Json& profile,
                                   bool isLight, QWidget* parent)
    : QWidget(parent), _isLight(isLight) {
  setObjectName(QStringLiteral("conversation_card"));
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const QString name = json::textOr(json::first(conversation, {"otherPerson"}), l10n.unknown());
  const QString preview = json::textOr(json::first(conversation, {"lastMessage"}));
  const QString age = messenger::formatTime(
      json::textOr(json::first(conversation, {"lastMessageTime"})), Clock::now());
  const int unread = int(json::number(conversation.value("unreadCount", Json(0))).value_or(0));
  if (unread > 0) _badge = unread > 99 ? QStringLiteral("99+") : QString::number(unread);

  auto* row = new QHBoxLayout(this);
  _row = row;
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(14);
  _avatar = new ConversationAvatar(name, profile, 56, this);
  row->addWidget(_avatar);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(4);
  auto* top = new QHBoxLayout();
  top->setSpacing(6);
  auto* nameLabel = new MessengerElidedLabel(name, this);
  nameLabel->setObjectName(QStringLiteral("conversation_name"));
  QuillonTextStyle{16, 600, std::nullopt, {}}.applyTo(nameLabel);
  top->addWidget(nameLabel, 1);
  if (pinned) {
    auto* pin = new MessengerGlyph(
        QuillonGlyph::Pin, 14, [](const QWidget* w) { return messengerInk(w, 0.5); }, this);
    pin->setObjectName(QStringLiteral("conversation_pin"));
    top->addWidget(pin);
  }
  auto* time = messengerLabel(age, 12, 400, this);
  time->setObjectName(QStringLiteral("conversation_time"));
  messengerTint(time, messengerInkFor(isLight, 0.45));
  top->addWidget(time);
  texts->addLayout(top);
  auto* bottom = new QHBoxLayout();
  bottom->setSpacing(8);
  auto* previewLabel = new MessengerElidedLabel(preview, this);
  previewLabel->setObjectName(QStringLiteral("conversation_preview"));
  QuillonTextStyle{14, unread > 0 ? 600 : 400, std::nullopt, {}}.applyTo(previewLabel);
  messengerTint(previewLabel, messengerInkFor(isLight, unread > 0 ? 0.9 : 0.5));
  bottom->addWidget(previewLabel, 1);
  if (!_badge.isEmpty()) {
    auto* badge = new MessengerCountBadge(_badge, this);
    badge->setObjectName(QStringLiteral("conversation_badge"));
    bottom->addWidget(badge);
  }
  texts->addLayout(bottom);
  row->addLayout(texts, 1);
  row->addWidget(new MessengerGlyph(
      QuillonGlyph::ChevronRight, 16, [](const QWidget* w) { return messengerInk(w, 0.25); },
      this));
}

void ConversationCard::setProfile(const QString& name, const Json& profile) {
  auto* avatar = new ConversationAvatar(name, profile, 56, this);
  // The layout hands back the item it held for the old avatar.
  delete _row->replaceWidget(_avatar, avatar);
  delete _avatar;
  _avatar = avatar;
  _avatar->show();
}

void ConversationCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QuillonTheme::withAlpha(QuillonTheme::textColor(this), 0.04));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
}

// ---- assistant card

NuboAiEntryCard::NuboAiEntryCard(bool isLight, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), _isLight(isLight) {
  setObjectName(QStringLiteral("nubo_ai_card"));
  auto* inner = new QWidget(this);
  inner->setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(18, 16, 18, 16);
  row->setSpacing(14);
  auto* logo = new QLabel(inner);
  const QPixmap picture = nuboLogo(isLight);
  if (!picture.isNull()) {
    logo->setPixmap(picture.scaled(56, 56, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  logo->setFixedSize(56, 56);
  row->addWidget(logo);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(4);
  auto* titleRow = new QHBoxLayout();
  titleRow->setSpacing(6);
  auto* title = new MessengerInkLabel(1.0, inner);
  title->setText(QStringLiteral("NuboAI"));
  QuillonTextStyle{16, 700, std::nullopt, {}}.applyTo(title);
  titleRow->addWidget(title);
  auto* badge = new MessengerTag(QStringLiteral("AI"), inner);
  badge->setTextFormat(Qt::PlainText);
  QuillonTextStyle{10, 800, 0.4, {}}.applyTo(badge);
  badge->setContentsMargins(7, 2, 7, 2);
  QPalette badgePalette = badge->palette();
  badgePalette.setColor(QPalette::Window, isLight ? Qt::black : Qt::white);
  badgePalette.setColor(QPalette::WindowText, isLight ? Qt::white : Qt::black);
  badge->setPalette(badgePalette);
  titleRow->addWidget(badge);
  titleRow->addStretch(1);
  texts->addLayout(titleRow);
  auto* subtitle =
      new MessengerElidedLabel(QStringLiteral("Your intelligent assistant — tap to chat"), inner);
  QuillonTextStyle{14, 400, std::nullopt, {}}.applyTo(subtitle);
  messengerTint(subtitle, messengerInkFor(isLight, 0.5));
  texts->addWidget(subtitle);
  row->addLayout(texts, 1);
  row->addWidget(new MessengerGlyph(
      QuillonGlyph::ChevronRight, 16, [](const QWidget* w) { return messengerInk(w, 0.2); },
      inner));
  QuillonTapOptions tap;
  tap.onTap = std::move(onTap);
  tap.borderRadius = 16;
  auto* tapper = new QuillonTap(inner, tap, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tapper);
}

void NuboAiEntryCard::paintEvent(QPaintEvent*) {
  if (_isLight) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xFF0C0C0Eu));
  p.drawRoundedRect(QRectF(rect()), 16, 16);
}

}  // namespace tellumo::app

#include "moc_messenger_widgets.cpp"
