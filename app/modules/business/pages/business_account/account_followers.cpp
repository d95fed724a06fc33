// Followers: the load, the Community section with its strip, the followers sheet on its own
// copy of the list, and the removal, which puts the follower back when it does not go through.
#include <QDateTime>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "modules/business/pages/business_account/account_group_parts.h"
#include "modules/business/pages/business_account/business_account_page.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/stored_token.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/network_image_view.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_section_header.h"
#include "shared/widgets/quillon_swipe_action.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/tellumo_loading_indicator.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// The colour is worked out inside the callback from the widget it is given, so without a fixed
// colour the line takes its ink from the theme of the widget it is drawn for. The opacity is
// applied to a fixed colour as well.
QuillonTextLine* followerLine(const QString& text, double size, int weight, double opacity,
                              std::optional<QColor> colour = std::nullopt) {
  return new QuillonTextLine(text, [size, weight, opacity, colour](const QWidget* w) {
    const QColor ink = colour ? *colour : QuillonTheme::textColor(w);
    return QuillonTextStyle{size, weight, std::nullopt, QuillonTheme::withAlpha(ink, opacity)};
  });
}

QString followerText(const Json& record, const char* key) {
  return json::textOr(json::first(record, {key}));
}

// The initial on a gradient tile.
class FollowerInitialTile final : public QWidget {
 public:
  // The tile is a fixed square, and the font is sized from its height: a side of 50 gives a 20
  // pixel letter, a side of 40 gives 16. The caller picks a radius to suit the side, 20 for the
  // avatar and 12 for the strip.
  FollowerInitialTile(QString initial, int side, double radius)
      : _initial(std::move(initial)), _radius(radius) {
    setFixedSize(side, side);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(rect().topLeft(), rect().bottomRight());
    ground.setColorAt(0, QColor(0x8E, 0xC5, 0xFC));
    ground.setColorAt(1, QColor(0xC3, 0xA6, 0xF5));
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawRoundedRect(QRectF(rect()), _radius, _radius);
    QFont font = p.font();
    font.setPixelSize(height() / 2.5);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, _initial);
  }

 private:
  QString _initial;
  double _radius;
};

}  // namespace

// The key identifies a follower for the removal request and for matching records in the page's
// list. It is looked up as id, then userId, then username, and is an empty string when none of
// them is found.
QString BusinessAccountPage::followerKey(const Json& record) {
  const Json* key = json::first(record, {"id", "userId", "username"});
  return key ? json::textOr(key) : QString();
}

// Both a missing name and an empty one end in "U", so the tile has a letter to draw. A record with
// the name "ada" gives "A".
QString BusinessAccountPage::followerInitial(const Json& record) {
  const Json* source = json::first(record, {"name", "username"});
  const QString text = source ? json::textOr(source) : QStringLiteral("U");
  return text.isEmpty() ? QStringLiteral("U") : text.left(1).toUpper();
}

// Builds either the plain initial tile or a network picture with that tile as its fallback. The
// result has no parent yet, so the caller has to put it into a layout.
QWidget* BusinessAccountPage::_buildFollowerAvatar(const Json& record) {
  const QString reference = followerText(record, "profilePic");
  // The record is captured by reference, which holds because both calls happen before this method
  // returns. Don't hand this lambda to something that runs later.
  const auto placeholder = [&record] { return new FollowerInitialTile(followerInitial(record), 50, 20); };
  // A reference that is itself SVG markup is not an address to fetch, so it gets the initial tile
  // just as an empty one does.
  if (reference.isEmpty() || reference.startsWith(QLatin1String("<svg"))) {
    QWidget* tile = placeholder();
    tile->setObjectName(QStringLiteral("follower_initial"));
    return tile;
  }
  auto* view = new NetworkImageView(NetworkImageOptions{.cornerRadius = 20, .spinner = false});
  view->setObjectName(QStringLiteral("follower_picture"));
  view->setFixedSize(50, 50);
  view->setFallback(placeholder());
  // The tab's own loading indicator while the picture comes.
  auto* loading = new TellumoLoadingIndicator(20, view);
  loading->setObjectName(QStringLiteral("follower_picture_loading"));
  // The indicator needs its final size before it is centred, since the offset is half of what is
  // left of the 50 pixels: a width of 20 would give 15.
  loading->resize(loading->sizeHint());
  loading->move((50 - loading->width()) / 2, (50 - loading->height()) / 2);
  loading->raise();
  QPointer<TellumoLoadingIndicator> guard(loading);
  // Connected before setUrl, so a state change that happens during that call is not missed. The
  // indicator is the context object, which ends the connection when it is destroyed.
  QObject::connect(view, &NetworkImageView::stateChanged, loading,
                   [guard](NetworkImageView::State state) {
                     if (guard) guard->setVisible(state == NetworkImageView::State::Loading);
                   });
  view->setUrl(_buildImageUrl(reference));
  // Sets the first visibility from the current state, because the signal reports changes and may
  // not have fired by now.
  loading->setVisible(view->state() == NetworkImageView::State::Loading);
  return view;
}

// Returns no value for empty or unreadable text, which lets the caller drop the whole date line
// instead of showing a blank one. The visible form comes from the app settings.
std::optional<QString> BusinessAccountPage::_formatDate(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!when.isValid()) when = QDateTime::fromString(text, Qt::ISODate);
  if (!when.isValid()) return std::nullopt;
  return AppSettings::instance().formatDate(when);
}

// Fetches the followers and their counts, then rebuilds the page. A reply that is refused leaves
// the current list and counts as they were. The request goes out even when no token is stored,
// unlike the removal below.
QCoro::Task<void> BusinessAccountPage::_loadFollowers() {
  QPointer self(this);
  const std::optional<QString> token = co_await _getStoredToken();
  // The page can be destroyed while the coroutine is suspended, so the pointer is tested after
  // each wait before a member is touched.
  if (!self) co_return;
  ApiRequest request;
  request.path = QStringLiteral("/api/business/followers");
  StoredToken::apply(request, token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  // Both the status and a JSON true in "success" are required; the string "true" would not pass.
  if (reply.status != 200 || reply.member("success") != Json(true)) co_return;
  const Json followers = reply.member("followers");
  // Anything but an array becomes an empty one, so the loops and the erase and insert calls
  // further down work on an array after a load.
  _followers = followers.is_array() ? followers : Json::array();
  const Json stats = reply.member("stats");
  _businessStats = stats.is_object() ? stats : Json{{"followers_count", 0}, {"following_count", 0}};
  // The profile data carries the same two counts, so they are copied over to keep both in step. A
  // count absent from the statistics is written as null here.
  if (_userData.is_object()) {
    _userData["followers_count"] = _businessStats.value("followers_count", Json());
    _userData["following_count"] = _businessStats.value("following_count", Json());
  }
  // Comes last, so that what is drawn uses the new list and the new counts together.
  _rebuild();
}

// The statistics win over the profile data, and "0" is the last resort. The order matters during a
// removal: _takeFollowerOut lowers the number in the statistics alone, and it shows because they
// are read first.
QString BusinessAccountPage::followerCount(const char* key) const {
  if (const Json* value = json::first(_businessStats, {key})) return json::textOr(value);
  if (const Json* value = json::first(_userData, {key})) return json::textOr(value);
  return QStringLiteral("0");
}

QWidget* BusinessAccountPage::_buildSocialCommunitySection(bool isLight) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* section = new QWidget();
  section->setObjectName(QStringLiteral("community_section"));
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  // Stays null while the app settings are open, and the header is then given no trailing button.
  QWidget* viewAll = nullptr;
  if (!_isAppSettingsOpen) {
    QPointer self(this);
    auto* button =
        new QuillonButton(QuillonButtonOptions{.label = l10n.viewAll(),
                                               .onPressed =
                                                   [self, isLight] {
                                                     // The button's callback holds a guarded pointer, as
                                                     // the page may be gone when it runs. The light flag
                                                     // is the value from the time the section was built.
                                                     if (self) self->_showFollowersModal(isLight);
                                                   },
                                               .isSecondary = true,
                                               .height = 36});
    button->setObjectName(QStringLiteral("followers_view_all"));
    viewAll = button;
  }
  column->addWidget(new QuillonSectionHeader(
      QuillonSectionHeaderOptions{.title = l10n.community(), .trailing = viewAll}));
  const QColor cardColour =
      QuillonTheme::withAlpha(QuillonTheme::textColor(this), isLight ? 0.04 : 0.08);
  auto* counts = new QWidget();
  auto* countColumn = new QVBoxLayout(counts);
  countColumn->setContentsMargins(0, 4, 0, 4);
  countColumn->setSpacing(0);
  QWidget* followersRow = _buildInfoRow(l10n.followers(), followerCount("followers_count"),
                                        QuillonGlyph::Persons, isLight);
  followersRow->setObjectName(QStringLiteral("followers_count_row"));
  countColumn->addWidget(followersRow);
  countColumn->addWidget(_buildInfoRow(l10n.following(), followerCount("following_count"),
                                       QuillonGlyph::PersonAdd, isLight));
  column->addWidget(new QuillonCard(
      counts, QuillonCardOptions{.padding = QMargins(), .color = cardColour, .borderRadius = 18}));

  // With no followers the whole card is left out, heading included.
  if (_followers.is_array() && !_followers.empty()) {
    auto* recent = new QWidget();
    auto* recentColumn = new QVBoxLayout(recent);
    recentColumn->setContentsMargins(16, 14, 16, 14);
    recentColumn->setSpacing(10);
    recentColumn->addWidget(followerLine(l10n.recentFollowers(), 14, 700, 1.0));
    auto* strip = new QHBoxLayout();
    strip->setSpacing(14);
    int shown = 0;
    for (const Json& follower : _followers) {
      // The counter is compared before it is raised, so five cells are built and the sixth
      // follower ends the loop.
      if (shown++ == 5) break;
      auto* cell = new QWidget();
      cell->setObjectName(QStringLiteral("recent_follower"));
      cell->setFixedWidth(56);
      auto* cellColumn = new QVBoxLayout(cell);
      cellColumn->setContentsMargins(0, 0, 0, 0);
      cellColumn->setSpacing(4);
      cellColumn->addWidget(new FollowerInitialTile(followerInitial(follower), 40, 12), 0,
                            Qt::AlignHCenter);
      const Json* source = json::first(follower, {"name", "username"});
      // A cell is 56 pixels wide, so just the first word is shown: "Ada Lovelace" becomes "Ada". A
      // record with neither name nor user name reads "User".
      const QString name =
          source ? json::textOr(source).section(QLatin1Char(' '), 0, 0) : QStringLiteral("User");
      QuillonTextLine* label = followerLine(name, 11, 500, 0.7);
      label->setAlignment(Qt::AlignCenter);
      cellColumn->addWidget(label);
      strip->addWidget(cell);
    }
    // Takes up the spare width, which keeps a short strip at the left instead of spreading its
    // cells.
    strip->addStretch(1);
    recentColumn->addLayout(strip);
    column->addWidget(new QuillonCard(
        recent,
        QuillonCardOptions{.padding = QMargins(), .color = cardColour, .borderRadius = 18}));
  }
  return section;
}

// The sheet's own copy of the list, redrawn without the page.
class FollowersSheet final : public QWidget {
 public:
  // The drag handle sits outside _body, so it survives a redraw. _body has to exist before redraw
  // is called, since that fills it.
  FollowersSheet(BusinessAccountPage* page, Json followers, bool isLight)
      : _page(page), _followers(std::move(followers)), _isLight(isLight) {
    setObjectName(QStringLiteral("followers_sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 20);
    _body = new QVBoxLayout();
    column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
    column->addLayout(_body, 1);
    redraw();
  }

  [[nodiscard]] const Json& followers() const { return _followers; }

  // Takes the row out of the sheet first and then tells the page, which does the same to its own
  // list and sends the request. The sheet passes itself along so that a failed removal can find
  // its way back to putBack.
  void removeAt(std::size_t index) {
    if (index >= _followers.size()) return;
    // A copy, not a reference: the erase below would leave a reference pointing at another record
    // or past the end, and the record is still needed for the page.
    const Json record = _followers[index];
    _followers.erase(_followers.begin() + std::ptrdiff_t(index));
    redraw();
    if (_page) _page->_takeFollowerOut(record, index, this);
  }

  // The list may have shrunk while the request was running, so the old position is capped at the
  // current size. With index 4 and three followers left, the record goes in at 3, the end; without
  // the cap the iterator would lie beyond the list.
  void putBack(const Json& record, std::size_t index) {
    _followers.insert(_followers.begin() + std::ptrdiff_t(std::min(index, _followers.size())),
                      record);
    redraw();
  }

 private:
  // Rebuilds everything below the handle from _followers. The swipe callbacks hold row numbers, so
  // a change to the list has to be followed by this call, or they would point at the wrong record.
  void redraw() {
    while (QLayoutItem* item = _body->takeAt(0)) {
      // Deletion is deferred because a redraw can start from the swipe callback of a row that is
      // being removed here. The loop deals with widgets and stretches, the two kinds of item put
      // into _body; a nested layout would leave its widgets behind.
      if (item->widget()) item->widget()->deleteLater();
      delete item;
    }
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(_page ? _page.data() : nullptr);
    auto* title = followerLine(l10n.followers(), 20, 700, 1.0);
    _body->addWidget(title);
    auto* panels = new QWidget();
    auto* panelRow = new QHBoxLayout(panels);
    panelRow->setContentsMargins(0, 8, 0, 8);
    panelRow->setSpacing(12);
    // Adds one number card to the panel row; the stretch of 1 gives both cards an equal share of
    // the width.
    const auto panel = [&](const QString& number, const QString& label, const char* name) {
      auto* host = new QWidget();
      auto* hostColumn = new QVBoxLayout(host);
      QuillonTextLine* value = followerLine(number, 22, 800, 1.0);
      value->setObjectName(QString::fromLatin1(name));
      hostColumn->addWidget(value);
      hostColumn->addWidget(followerLine(label, 12, 500, 0.55));
      panelRow->addWidget(new QuillonCard(host, QuillonCardOptions{.color = QuillonTheme::withAlpha(
                                                                       QColor(128, 128, 128), 0.12),
                                                                   .borderRadius = 14}),
                          1);
    };
    // The follower number is the length of the sheet's own list, so it follows a removal at once.
    // The following number comes from the page, or is 0 when the page is gone.
    panel(QString::number(_followers.size()), l10n.followers(), "sheet_followers_count");
    panel(_page ? _page->followerCount("following_count") : QStringLiteral("0"), l10n.following(),
          "sheet_following_count");
    _body->addWidget(panels);
    // The empty state ends here without a scroll area, and its stretch keeps the lines at the top.
    if (_followers.empty()) {
      auto* empty = followerLine(l10n.noFollowersYet(), 16, 600, 0.8);
      empty->setAlignment(Qt::AlignCenter);
      _body->addWidget(empty);
      auto* hint = followerLine(l10n.shareProfileToGetFollowers(), 13, 500, 0.5);
      hint->setAlignment(Qt::AlignCenter);
      _body->addWidget(hint);
      _body->addStretch(1);
      return;
    }
    auto* list = new QWidget();
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(8);
    for (std::size_t i = 0; i < _followers.size(); ++i) {
      const Json& follower = _followers[i];
      QString key = BusinessAccountPage::followerKey(follower);
      // Used for the object name alone: a record without a key in the third row is named
      // follower_2.
      if (key.isEmpty()) key = QString::number(i);
      auto* row = new QuillonSwipeAction(
          buildRow(follower),
          QuillonSwipeActionOptions{
              .trailing = QuillonSwipeSpec{.icon = QuillonIcon{.icon = group_parts::extraIcon(
                                                           group_parts::Extra::PersonMinus,
                                                           QColor(Qt::white))},
                                           .label = QStringLiteral("Remove"),
                                           .onTrigger = [this, i] { removeAt(i); },
                                           .backgroundColor = QColor(0xFF, 0x3B, 0x30),
                                           .foregroundColor = QColor(Qt::white)}});
      row->setObjectName(QStringLiteral("follower_") + key);
      listColumn->addWidget(row);
    }
    // The scroll area stretches the list to its own height, so this takes the surplus and short
    // lists keep their rows together at the top.
    listColumn->addStretch(1);
    auto* scroll = new QScrollArea();
    applyQuillonScrollBars(scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    _body->addWidget(scroll, 1);
  }

  // Lays out avatar, texts and the follower's own count from left to right.
  QWidget* buildRow(const Json& follower) const {
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(_page ? _page.data() : nullptr);
    auto* content = new QWidget();
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(BusinessAccountPage::_buildFollowerAvatar(follower), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    auto* nameRow = new QHBoxLayout();
    nameRow->setSpacing(6);
    const Json* name = json::first(follower, {"name", "username"});
    QuillonTextLine* shownName =
        followerLine(name ? json::textOr(name) : l10n.unknownUser(), 15, 600, 1.0);
    shownName->setObjectName(QStringLiteral("follower_name"));
    nameRow->addWidget(shownName, 1);
    // The lookup comes first because at throws on a missing key. The value has to be a JSON true
    // for the badge to appear.
    if (json::first(follower, {"isBusiness"}) && follower.at("isBusiness") == Json(true)) {
      auto* badge = new group_parts::Pill(l10n.business(), QColor(0x0A, 0x84, 0xFF, 0x26),
                                          QColor(0x0A, 0x84, 0xFF));
      badge->setObjectName(QStringLiteral("follower_business_badge"));
      nameRow->addWidget(badge);
    }
    texts->addLayout(nameRow);
    // Records without a user name, a follow date or counts leave out the lines they would fill.
    const QString username = followerText(follower, "username");
    if (!username.isEmpty()) {
      texts->addWidget(followerLine(QStringLiteral("@") + username, 12, 500, 0.5));
    }
    if (const std::optional<QString> since =
            BusinessAccountPage::_formatDate(followerText(follower, "followedDate"))) {
      auto* sinceRow = new QHBoxLayout();
      sinceRow->setSpacing(5);
      sinceRow->addWidget(new group_parts::SymbolBox(group_parts::Symbol{QuillonGlyph::Calendar},
                                                     14, 12, group_parts::mutedInk(0.45)));
      QuillonTextLine* sinceLine =
          followerLine(l10n.followingSince() + QLatin1Char(' ') + *since, 11, 500, 0.45);
      sinceLine->setObjectName(QStringLiteral("follower_since"));
      sinceRow->addWidget(sinceLine, 1);
      texts->addLayout(sinceRow);
    }
    row->addLayout(texts, 1);
    const Json* stats = json::first(follower, {"stats"});
    // The inner lookup is made just when "stats" is an object; otherwise the count column is left
    // out.
    const Json* own = stats && stats->is_object() ? json::first(*stats, {"followers"}) : nullptr;
    if (own) {
      auto* counts = new QVBoxLayout();
      counts->setSpacing(0);
      QuillonTextLine* count = followerLine(json::textOr(own), 16, 700, 1.0, QColor(0x34, 0xC7, 0x59));
      count->setObjectName(QStringLiteral("follower_own_count"));
      count->setAlignment(Qt::AlignRight);
      counts->addWidget(count);
      QuillonTextLine* word = followerLine(l10n.followers().toLower(), 11, 500, 0.5);
      word->setAlignment(Qt::AlignRight);
      counts->addWidget(word);
      row->addLayout(counts);
    }
    return new QuillonCard(content, QuillonCardOptions{.padding = QMargins(),
                                                       .color = _isLight ? QColor(0xF4, 0xF4, 0xF6)
                                                                         : QColor(0x1C, 0x1C, 0x1E),
                                                       .borderRadius = 14});
  }

  // Guarded because the sheet can outlive the page; uses of it test for null first.
  QPointer<BusinessAccountPage> _page;
  Json _followers;
  bool _isLight;
  QVBoxLayout* _body;
};

// The sheet gets a copy of the list as it is now, so a later load of the page does not change an
// open sheet. The height is an upper limit of 80 percent of the window: 1000 pixels give 800.
void BusinessAccountPage::_showFollowersModal(bool isLight) {
  auto* sheet = new FollowersSheet(this, _followers, isLight);
  const double height = window() ? window()->height() * 0.8 : 640.0;
  (void)QuillonBottomSheet::show(sheet, this, QuillonSheetOptions{.maxHeight = height});
}

// Applies the removal to the page before the backend has answered, so the screen reacts at once.
// The removed records and the counted flag are handed on as what is needed to undo it; the index
// is just passed through for the sheet.
void BusinessAccountPage::_takeFollowerOut(const Json& record, std::size_t index, QWidget* sheet) {
  const QString key = followerKey(record);
  Json kept = Json::array();
  Json removed = Json::array();
  for (const Json& follower : _followers) {
    (followerKey(follower) == key ? removed : kept).push_back(follower);
  }
  _followers = kept;
  // Remembers whether there was a count to lower, so that a failed removal raises it only if it
  // was lowered here. The test also keeps the subscript below from creating the field.
  const bool counted = _businessStats.contains("followers_count");
  if (counted) {
    const qint64 count = json::integer(_businessStats["followers_count"]).value_or(0);
    _businessStats["followers_count"] = count - 1;
  }
  _rebuild();
  // Started without waiting, after the page has been redrawn. The sheet goes along as a guarded
  // pointer since it may be closed before the answer comes.
  _removeFollowerAndRestore(key, record, index, removed, counted, QPointer<QWidget>(sheet));
}

// Parameters are taken by value because the coroutine goes on after the caller's locals are gone.
// References to the key or the records would dangle after the first wait.
QCoro::Task<void> BusinessAccountPage::_removeFollowerAndRestore(QString key, Json record,
                                                                 std::size_t index, Json removed,
                                                                 bool counted,
                                                                 QPointer<QWidget> sheet) {
  QPointer self(this);
  const bool gone = co_await _removeFollower(key);
  // After a success the page already shows the right state, so there is nothing left to do.
  if (!self || gone) co_return;
  // Not removed at the backend: the follower and the count come back.
  for (const Json& follower : removed) _followers.push_back(follower);
  // Adds one to the current number instead of writing back an old one, so overlapping removals add
  // up: two of them take 12 to 10, and if one fails the result is 11.
  if (counted) {
    const qint64 count = json::integer(_businessStats["followers_count"]).value_or(0);
    _businessStats["followers_count"] = count + 1;
  }
  _rebuild();
  // A closed sheet gives a null pointer, the cast passes it on, and the step is skipped. The sheet
  // puts the record back near its old row, while the page has appended it to the end of its list.
  if (auto* followers = dynamic_cast<FollowersSheet*>(sheet.data())) {
    followers->putBack(record, index);
  }
}

// Sends the request and tells the user how it went; undoing the change is left to the caller. True
// means status 200, and a page destroyed in the meantime gives false, which is why the caller
// tests its own pointer first.
QCoro::Task<bool> BusinessAccountPage::_removeFollower(QString key) {
  QPointer self(this);
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self) co_return false;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // Without a token no request is sent. The user sees the same failure message as for a refusal,
  // and the false result makes the caller restore the follower.
  if (!token || token->isEmpty()) {
    _showSafeNotification(l10n.failedRemoveFollower(), true);
    co_return false;
  }
  ApiRequest request;
  request.method = "DELETE";
  request.path = QStringLiteral("/business/followers/") + ApiClient::segment(key);
  StoredToken::apply(request, token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return false;
  // Other statuses count as a refusal, further 2xx codes included, so a 204 would bring the
  // follower back.
  if (reply.status == 200) {
    _showSafeNotification(l10n.followerRemoved());
    co_return true;
  }
  consoleLine(QStringLiteral("⚠️ Follower removal refused (status %1)").arg(reply.status));
  _showSafeNotification(l10n.failedRemoveFollower(), true);
  co_return false;
}

}  // namespace tellumo::app
