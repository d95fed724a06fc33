/*
 * Builds and paints the widgets of the messages tab: the header, the avatar with its corner badge,
 * the conversation and assistant cards, and the wrapper that animates a row's entrance. A
 * conversation card is complete as soon as it is constructed from its summary; setProfile later
 * replaces only the avatar's letters, the picture and the name. Labels with nothing to show are
 * not created, so the card's text getters read a null pointer as an empty string. The entrance
 * wrapper has no layout and places its child by hand from a progress value between 0 and 1.
 */
#include "modules/movexa/pages/movexa_messages_page/messages_widgets.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>

#include "config/api_config.h"
#include "modules/movexa/pages/movexa_messages_page/messages_rules.h"
#include "modules/movexa/pages/movexa_messages_page/messages_ui.h"
#include "modules/movexa/pages/movexa_messages_page/movexa_messages_page.h"
#include "modules/movexa/pages/movexa_messages_page/nubo_ai_controls.h"
#include "shared/services/app_localizations.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/network_image_view.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_icons.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

using namespace messages_ui;

// ---- header

MessagesHeader::MessagesHeader(bool isLight, std::function<void()> onNewChat,
                               std::function<void()> onSettings, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("messages_header"));
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(parent);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 8, 0, 8);
  row->setSpacing(12);
  auto* titles = new QVBoxLayout();
  titles->setSpacing(2);
  titles->addWidget(textLabel(t.messages(), 34, 700, ink(isLight), this));
  titles->addWidget(textLabel(t.chatWithCustomers(), 15, 400, ink(isLight, 0.5), this));
  row->addLayout(titles);
  // Created empty and hidden; setUnread fills it and decides whether it shows.
  _pill = pillLabel(QString(), 14, kRed, Qt::white, this);
  _pill->setObjectName(QStringLiteral("unread_pill"));
  _pill->hide();
  row->addWidget(_pill, 0, Qt::AlignVCenter);
  // The stretch takes the free width, so the pill stays beside the titles and the buttons sit at
  // the right edge.
  row->addStretch(1);
  _newChat = QuillonButton::icon(QuillonIcon{QuillonGlyph::Plus}, std::move(onNewChat), {}, this);
  _newChat->setObjectName(QStringLiteral("messages_new_chat_button"));
  row->addWidget(_newChat, 0, Qt::AlignVCenter);
  QuillonIconButtonOptions secondary;
  secondary.isSecondary = true;
  // The kit's secondary circle is clear on black; the header's button keeps a visible one.
  if (!isLight) secondary.backgroundColor = ink(false, 0.12);
  QuillonIcon more;
  more.icon = dotsIcon(ink(isLight));
  _settings = QuillonButton::icon(more, std::move(onSettings), secondary, this);
  _settings->setObjectName(QStringLiteral("messages_settings_button"));
  row->addWidget(_settings, 0, Qt::AlignVCenter);
  // One effect serves for the header's whole life, and setOpacity only changes its value.
  // setGraphicsEffect hands the effect to the header, which deletes it.
  _fade = new QGraphicsOpacityEffect(this);
  _fade->setOpacity(1);
  setGraphicsEffect(_fade);
}

// The text is set even for 0, but the pill is then hidden and pillText reports an empty string.
// With 3 unread the pill shows "3".
void MessagesHeader::setUnread(int unread) {
  _pill->setText(QString::number(unread));
  _pill->setVisible(unread > 0);
}

void MessagesHeader::setButtonsShown(bool shown) {
  _newChat->setVisible(shown);
  _settings->setVisible(shown);
}

// The value is also kept in a member, so opacity() gives back what the caller passed without
// asking the effect.
void MessagesHeader::setOpacity(double opacity) {
  _opacity = opacity;
  _fade->setOpacity(opacity);
}

// isVisibleTo(this) tells whether the pill would show if the header did. isVisible would be false
// whenever the header itself is off screen, for instance before its window is shown.
QString MessagesHeader::pillText() const {
  return _pill->isVisibleTo(this) ? _pill->text() : QString();
}
bool MessagesHeader::pillShown() const { return _pill->isVisibleTo(this); }
// Asking one button is enough, because setButtonsShown switches both together.
bool MessagesHeader::buttonsShown() const { return _settings->isVisibleTo(this); }

// ---- avatar

ChatAvatar::ChatAvatar(int size, bool isLight, QWidget* parent)
    : QWidget(parent), _isLight(isLight) {
  setObjectName(QStringLiteral("chat_avatar"));
  setFixedSize(size, size);
  // The box is painted black in the light theme and white in the dark one, so the letters take the
  // ink of the opposite theme.
  _letters = textLabel(QStringLiteral("U"), 18, 600, ink(!isLight), this);
  _letters->setAlignment(Qt::AlignCenter);
  NetworkImageOptions options;
  // Must match the radius used in paintEvent, or the picture's corners would not line up with the
  // box behind it.
  options.cornerRadius = 20;
  options.spinner = false;
  _image = new NetworkImageView(options, this);
  // A picture that fails leaves the box empty, without letters.
  _image->setFallback(new QWidget());
  _image->hide();
}

void ChatAvatar::setLetters(const QString& letters) { _letters->setText(letters); }

// Empty while a picture is in use, even though the hidden label keeps its text for the moment the
// picture goes away.
QString ChatAvatar::letters() const { return _hasPicture ? QString() : _letters->text(); }

// avatarSource sorts the address into inline bytes, a network address or nothing usable. In the
// last case the image view is only hidden, not cleared, and the letters come back.
void ChatAvatar::setPicture(const QString& url) {
  const driver_messages::AvatarSource source = driver_messages::avatarSource(url);
  _hasPicture = source.kind != driver_messages::AvatarSource::Kind::none;
  if (source.kind == driver_messages::AvatarSource::Kind::bytes) {
    _image->setImageBytes(source.bytes);
  } else if (source.kind == driver_messages::AvatarSource::Kind::network) {
    _image->setUrl(source.url);
  }
  // Picture and letters swap places: exactly one of the two is switched on, decided by the
  // source's kind and not by whether the loading succeeds.
  _image->setVisible(_hasPicture);
  _letters->setVisible(!_hasPicture);
}

// The box is painted under the picture as well, so it is what one sees while a picture is still
// loading or has failed.
void ChatAvatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(_isLight ? QColor(Qt::black) : QColor(Qt::white));
  p.drawRoundedRect(QRectF(rect()), 20, 20);
}

// There is no layout here: letters and picture lie on top of each other and each fills the whole
// box.
void ChatAvatar::resizeEvent(QResizeEvent*) {
  _letters->setGeometry(rect());
  _image->setGeometry(rect());
}

// ---- avatar badge

AvatarBadge::AvatarBadge(QuillonGlyph glyph, int size, QColor fill, QColor glyphColor, QColor rim,
                         QWidget* parent)
    : QWidget(parent), _glyph(glyph), _fill(fill), _glyphColor(glyphColor), _rim(rim) {
  setFixedSize(size, size);
  // A press on the badge goes to whatever lies beneath it, so the badge leaves no dead spot on the
  // card.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AvatarBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Half of the 1.5 pen width is taken off each side, because the pen is centred on the outline.
  // For an 18 px badge the ellipse is 16.5 px wide, and the rim's outer edge lands exactly on the
  // widget's border instead of being cut off.
  const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
  p.setPen(QPen(_rim, 1.5));
  p.setBrush(_fill);
  p.drawEllipse(box);
  // The glyph keeps 24 percent free on each side: an 18 px badge has an inset of 4.32 and a glyph
  // box of 9.36 px.
  const double inset = width() * 0.24;
  paintQuillonGlyph(p, _glyph, QRectF(rect()).adjusted(inset, inset, -inset, -inset), _glyphColor);
}

// ---- conversation card

OrderChatCard::OrderChatCard(const Json& summary, bool pinned, bool isLight,
                             const QString& timeText, QWidget* parent)
    : QWidget(parent), _summary(summary), _pinned(pinned) {
  // Weights, colours, chip and badge are all decided here from the summary. There is no setter for
  // the unread count, the pin or the last message, so a change in these needs a new card.
  setObjectName(QStringLiteral("order_chat_card"));
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(parent);
  // The fallback type "customer" matches none of the branches below, so such a partner gets the
  // person glyph and no chip.
  _userType = json::textOr(json::first(summary, {"other_user_type"}), QStringLiteral("customer"));
  _defaultName = json::textOr(json::first(summary, {"other_username"}), t.userFallback());
  const int unread = driver_messages::unreadCountOf(summary);

  auto* inner = new QWidget();
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  // The avatar block leaves 2 px around the avatar for the pin badge, which stands out over
  // the top-right corner.
  auto* avatarBlock = new QWidget(inner);
  avatarBlock->setObjectName(QStringLiteral("avatar_block"));
  avatarBlock->setFixedSize(56, 56);
  _avatar = new ChatAvatar(52, isLight, avatarBlock);
  _avatar->setGeometry(2, 2, 52, 52);
  // No profile is known yet, so the first letters come from the summary's customer name;
  // setProfile works them out again.
  _avatar->setLetters(
      driver_messages::initials(nullptr, json::textOr(json::first(summary, {"customer_name"}))));
  // The rim has the card's own colour, which makes the badge look cut out of the avatar.
  const QColor rim = cardColor(isLight);
  // There is one badge for two meanings: a pinned chat shows the pin in place of the partner's
  // type, which can then still be read from the chip.
  if (pinned) {
    _avatarBadge = new AvatarBadge(QuillonGlyph::Pin, 18, kOrange, Qt::white, rim, avatarBlock);
    _avatarBadge->setObjectName(QStringLiteral("avatar_pin_badge"));
    // x = 38 puts the pin flush with the block's top-right corner, 2 px beyond the avatar, whose
    // right edge is at 54.
    _avatarBadge->move(56 - 18, 0);
  } else {
    const QuillonGlyph typeGlyph = _userType == QLatin1String("business") ? QuillonGlyph::Buildings
                                   : _userType == QLatin1String("movexa") ? QuillonGlyph::CubeBox
                                                                          : QuillonGlyph::Person;
    // Over the avatar's own colour: the opposite ink, so it stands out in both themes.
    _avatarBadge = new AvatarBadge(typeGlyph, 16, isLight ? Qt::white : Qt::black,
                                   ink(isLight), rim, avatarBlock);
    _avatarBadge->setObjectName(QStringLiteral("avatar_type_badge"));
    // Here 2 + 52 - 16 = 38 on both axes, so the badge ends at 54, level with the avatar's
    // bottom-right corner and not beyond it like the pin.
    _avatarBadge->move(2 + 52 - 16, 2 + 52 - 16);
  }
  _avatarBadge->raise();
  row->addWidget(avatarBlock, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(4);
  auto* first = new QHBoxLayout();
  first->setSpacing(8);
  _name = new ElidedLabel(_defaultName, inner);
  QuillonTextStyle{16, unread > 0 ? 600 : 500, std::nullopt, ink(isLight)}.applyTo(_name);
  // QLabel draws plain text in the palette's WindowText colour, so the ink is set on that role
  // too.
  QPalette namePalette = _name->palette();
  namePalette.setColor(QPalette::WindowText, ink(isLight));
  _name->setPalette(namePalette);
  // Only the name stretches; chip and time keep their natural width, and a long name is the part
  // that gets shortened.
  first->addWidget(_name, 1);
  // The text doubles as the switch: a type without a branch leaves it empty and no chip is made.
  QString chip;
  QColor chipColor;
  if (_userType == QLatin1String("business")) {
    chip = t.sellerLabel();
    chipColor = kBlue;
  } else if (_userType == QLatin1String("movexa")) {
    chip = t.driverLabel();
    chipColor = kDriverGreen;
  } else if (_userType == QLatin1String("user")) {
    chip = t.buyerLabel();
    chipColor = ink(isLight, 0.5);
  }
  if (!chip.isEmpty()) {
    QColor ground = chipColor;
    // setAlphaF replaces the alpha and does not multiply it: the buyer's half-transparent ink also
    // gets a ground of 0.1, not 0.05.
    ground.setAlphaF(0.1);
    _chip = pillLabel(chip, 11, ground, chipColor, inner);
    _chip->setObjectName(QStringLiteral("type_chip"));
    first->addWidget(_chip, 0, Qt::AlignVCenter);
  }
  if (!timeText.isEmpty()) {
    _time = textLabel(timeText, 13, unread > 0 ? 500 : 400, unread > 0 ? kBlue : ink(isLight, 0.4),
                      inner);
    _time->setObjectName(QStringLiteral("time_label"));
    first->addWidget(_time, 0, Qt::AlignVCenter);
  }
  texts->addLayout(first);
  auto* second = new QHBoxLayout();
  second->setSpacing(8);
  // A summary without a last message shows the invitation to open the chat instead of an empty
  // line.
  const QString last = json::textOr(json::first(summary, {"last_message"}), t.tapToOpenChat());
  _last = new ElidedLabel(last, inner);
  QuillonTextStyle{14, unread > 0 ? 500 : 400, std::nullopt, ink(isLight, unread > 0 ? 0.8 : 0.5)}
      .applyTo(_last);
  QPalette palette = _last->palette();
  palette.setColor(QPalette::WindowText, ink(isLight, unread > 0 ? 0.8 : 0.5));
  _last->setPalette(palette);
  second->addWidget(_last, 1);
  if (unread > 0) {
    _badge = pillLabel(QString::number(unread), 12, kBlue, Qt::white, inner);
    _badge->setObjectName(QStringLiteral("unread_badge"));
    second->addWidget(_badge, 0, Qt::AlignVCenter);
  }
  texts->addLayout(second);
  row->addLayout(texts, 1);

  QuillonCardOptions options;
  options.color = cardColor(isLight);
  options.borderRadius = 20;
  auto* card = new QuillonCard(inner, options, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(card);
}

// Without a profile the card stays as it was built. It may be called more than once: each profile
// replaces letters and name, while a profile without a picture leaves an earlier picture in place.
void OrderChatCard::setProfile(const std::optional<Json>& profile) {
  if (!profile) return;
  const QString customer = json::textOr(json::first(_summary, {"customer_name"}));
  _avatar->setLetters(driver_messages::initials(&*profile, customer));
  const QString picture = json::textOr(json::first(*profile, {"profilePicture"}));
  if (!picture.isEmpty()) _avatar->setPicture(ApiConfig::getImageUrl(picture));
  // The member is typed as QLabel, but the constructor creates an ElidedLabel for it, and the cast
  // relies on that. Changing the type made there means changing this and nameText.
  static_cast<ElidedLabel*>(_name)->setFull(
      driver_messages::displayName(&*profile, _userType, _defaultName));
}

// Gives the whole name, not the shortened text the label may be showing.
QString OrderChatCard::nameText() const { return static_cast<ElidedLabel*>(_name)->full(); }
QString OrderChatCard::chipText() const { return _chip ? _chip->text() : QString(); }
QString OrderChatCard::timeText() const { return _time ? _time->text() : QString(); }
QString OrderChatCard::lastMessageText() const { return static_cast<ElidedLabel*>(_last)->full(); }
QString OrderChatCard::badgeText() const { return _badge ? _badge->text() : QString(); }

// ---- assistant card

NuboEntryCard::NuboEntryCard(bool isLight, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("nubo_ai_card"));
  auto* inner = new QWidget();
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(16, 14, 16, 14);
  row->setSpacing(14);
  auto* logo = new QLabel(inner);
  const QPixmap picture = nuboLogo(isLight);
  // Without a logo the label stays blank but keeps its fixed 52 px, so the texts do not shift to
  // the left.
  if (!picture.isNull()) {
    QPixmap round(52, 52);
    // A new pixmap has undefined contents; without this fill the corners outside the circle could
    // show garbage.
    round.fill(Qt::transparent);
    QPainter p(&round);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(0, 0, 52, 52);
    p.setClipPath(circle);
    // The picture is scaled to cover the square and drawn from the top-left, so a 104 x 52 logo
    // shows its left half.
    p.drawPixmap(0, 0,
                 picture.scaled(52, 52, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    // The painter must let go of the pixmap before the label takes it.
    p.end();
    logo->setPixmap(round);
  }
  logo->setFixedSize(52, 52);
  row->addWidget(logo);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(4);
  auto* titleRow = new QHBoxLayout();
  titleRow->setSpacing(6);
  titleRow->addWidget(textLabel(QStringLiteral("NuboAI"), 16, 700, ink(isLight), inner));
  auto* badge = textLabel(QStringLiteral("AI"), 10, 700, Qt::white, inner);
  badge->setContentsMargins(6, 1, 6, 1);
  badge->setStyleSheet(QStringLiteral(
      "QLabel{color:white;border-radius:6px;background:qlineargradient(x1:0,y1:0,x2:1,y2:0,"
      "stop:0 #6C63FF,stop:1 #3ECFCF);}"));
  titleRow->addWidget(badge);
  titleRow->addStretch(1);
  texts->addLayout(titleRow);
  auto* line = new ElidedLabel(QStringLiteral("Your intelligent assistant — tap to chat"), inner);
  QuillonTextStyle{14, 400, std::nullopt, ink(isLight, 0.5)}.applyTo(line);
  QPalette palette = line->palette();
  palette.setColor(QPalette::WindowText, ink(isLight, 0.5));
  line->setPalette(palette);
  texts->addWidget(line);
  row->addLayout(texts, 1);
  row->addWidget(new GlyphView(QuillonGlyph::ChevronRight, 16, ink(isLight, 0.3), inner));
  QuillonCardOptions options;
  options.color = cardColor(isLight);
  options.borderRadius = 20;
  auto* card = new QuillonCard(inner, options);
  QuillonTapOptions tap;
  tap.onTap = std::move(onTap);
  tap.borderRadius = 20;
  tap.style.pressedScale = 0.97;
  auto* tapper = new QuillonTap(card, tap, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tapper);
}

// ---- entrance

AnimatedChatCard::AnimatedChatCard(QWidget* child, int durationMs, QWidget* parent, QPoint from,
                                   qint64 elapsedMs)
    : QWidget(parent), _child(child), _durationMs(durationMs), _from(from) {
  // The wrapper becomes the child's parent and so deletes it along with itself.
  child->setParent(this);
  // Both the duration and the test for a late row use the scaled time: 400 ms at a scale of 0.5 is
  // 200 ms, so a row built 250 ms after the start is simply placed, with progress left at 1 and no
  // effect made.
  const int duration = int(durationMs * MovexaMessagesPage::animationScale());
  if (duration <= 0 || elapsedMs >= duration) {
    place();
    return;
  }
  _progress = 0;
  _fade = new QGraphicsOpacityEffect(this);
  _fade->setOpacity(0);
  child->setGraphicsEffect(_fade);
  auto* animation = new QVariantAnimation(this);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  animation->setDuration(duration);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _progress = v.toDouble();
    if (_fade) _fade->setOpacity(_progress);
    place();
  });
  connect(animation, &QVariantAnimation::finished, this, [this] {
    _progress = 1;
    // The finished row draws without an effect.
    _child->setGraphicsEffect(nullptr);
    // Removing the effect deletes it, so the pointer is cleared here; the null test in the other
    // handler depends on this.
    _fade = nullptr;
    place();
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
  // This has to follow start(), which rewinds to 0. A row 120 ms late in a 300 ms entrance begins
  // at 40 percent of the time, which the easing curve turns into a progress of 0.784.
  if (elapsedMs > 0) animation->setCurrentTime(int(elapsedMs));
  place();
}

// The size is the child's own and ignores the offset, so the list does not move while its rows
// slide in.
QSize AnimatedChatCard::sizeHint() const { return _child->sizeHint(); }
QSize AnimatedChatCard::minimumSizeHint() const { return _child->minimumSizeHint(); }

bool AnimatedChatCard::hasHeightForWidth() const { return _child->hasHeightForWidth(); }

int AnimatedChatCard::heightForWidth(int width) const {
  return _child->hasHeightForWidth() ? _child->heightForWidth(width) : _child->sizeHint().height();
}

void AnimatedChatCard::resizeEvent(QResizeEvent*) { place(); }

// The offset shrinks as progress grows: from (0, 30) it is 30 px at 0, 15 px at 0.5 and 0 at 1.
// The child has the wrapper's full size throughout, so only its position is animated.
void AnimatedChatCard::place() {
  const double left = 1 - _progress;
  _child->setGeometry(int(_from.x() * left), int(_from.y() * left), width(), height());
}

}  // namespace tellumo::app

#include "moc_messages_widgets.cpp"
