// Starting a chat with any user: the search, its hit rows, the sheet and the page it opens.
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "config/api_config.h"
#include "modules/movexa/pages/movexa_messages_page/messages_rules.h"
#include "modules/movexa/pages/movexa_messages_page/messages_ui.h"
#include "modules/movexa/pages/movexa_messages_page/messages_widgets.h"
#include "modules/movexa/pages/movexa_messages_page/movexa_messages_page.h"
#include "modules/movexa/pages/movexa_messages_page/new_chat.h"
#include "shared/navigation/navigator.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/widgets/network_image_view.h"
#include "shared/widgets/pushed_page_route.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_list_tile.h"

namespace tellumo::app {

namespace dm = driver_messages;
using namespace messages_ui;

namespace {

// A hit's 42 x 42 avatar: the picture clipped to radius 14, else the type icon.
class HitAvatar final : public QWidget {
 public:
  HitAvatar(const dm::UserHit& hit, bool isLight, QWidget* parent)
      : QWidget(parent), _isLight(isLight) {
    setObjectName(QStringLiteral("hit_avatar"));
    setFixedSize(42, 42);
    // Sellers and drivers have a glyph of their own; any other kind gets the person.
    const QuillonGlyph glyph = hit.kind == dm::UserHit::Kind::seller   ? QuillonGlyph::Buildings
                               : hit.kind == dm::UserHit::Kind::driver ? QuillonGlyph::CubeBox
                                                                       : QuillonGlyph::Person;
    // The glyph sits in a plain widget whose layout centres it, because the fallback takes the
    // place of the whole 42 x 42 picture.
    auto* icon = new QWidget(this);
    auto* iconLayout = new QVBoxLayout(icon);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->addWidget(new GlyphView(glyph, 22, ink(isLight), icon), 0, Qt::AlignCenter);
    NetworkImageOptions options;
    options.cornerRadius = 14;
    options.spinner = false;
    _image = new NetworkImageView(options, this);
    _image->setGeometry(rect());
    _image->setFallback(icon);
    // Returning here leaves the icon showing, since the fallback was set above. Keep setFallback()
    // ahead of this line, or a hit without a picture would show just the tinted square.
    if (hit.picture.isEmpty()) return;
    const dm::AvatarSource source = dm::avatarSource(ApiConfig::getImageUrl(hit.picture));
    // A picture may arrive as image bytes or as an address to load. Any other kind of source sets
    // nothing, and the icon stays.
    if (source.kind == dm::AvatarSource::Kind::bytes) {
      _image->setImageBytes(source.bytes);
    } else if (source.kind == dm::AvatarSource::Kind::network) {
      _image->setUrl(source.url);
    }
  }
  [[nodiscard]] bool showsPicture() const {
    return _image->state() == NetworkImageView::State::Loaded;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // A faint tint of the ink forms the ground. Qt paints a parent before its children, so the
    // picture or icon lies on top. The radius of 14 matches options.cornerRadius; change both
    // together, or the corners of the ground show around the picture.
    p.setBrush(ink(_isLight, 0.12));
    p.drawRoundedRect(QRectF(rect()), 14, 14);
  }

 private:
  bool _isLight;
  NetworkImageView* _image = nullptr;
};

}  // namespace

// Any failure ends as an empty array, so the caller sees the same as for a search without hits. No
// member is used after the co_await, so no guard is needed if the page closes meanwhile.
QCoro::Task<Json> MovexaMessagesPage::_searchUsers(QString query) {
  ApiRequest request;
  request.path = QStringLiteral("/api/search/all-users");
  request.query.addQueryItem(QStringLiteral("q"), query);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  Json users = Json::array();
  if (reply.status == 200 && reply.isObject() &&
      reply.json.value("success", Json(false)) == Json(true)) {
    const Json list = reply.member("users");
    if (list.is_array()) {
      for (const Json& hit : list) {
        // Entries that are not objects are dropped, as each hit is later read by its members. The
        // logged count is taken after this: five entries with one null among them are logged as 4
        // hits.
        if (hit.is_object()) users.push_back(hit);
      }
    }
  }
  consoleLine(QStringLiteral("🔎 Search %1: status %2, %3 hits")
                  .arg(query)
                  .arg(reply.status)
                  .arg(users.size()));
  co_return users;
}

// Builds one row of the search result. A tap does not open the chat itself: it closes the sheet
// with the chosen user, and _showNewChatModal() goes on from there.
QWidget* MovexaMessagesPage::_buildUserSearchResult(const Json& hit, bool isLight, QWidget* sheet) {
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
  const dm::UserHit shown = dm::userHit(hit, t.sellerLabel(), t.driverLabel(), t.buyerLabel());
  QuillonListTileOptions options;
  options.title = shown.title;
  options.subtitle = shown.subtitle;
  options.leading = new HitAvatar(shown, isLight, nullptr);
  options.trailing = new GlyphView(QuillonGlyph::ChevronRight, 16, ink(isLight, 0.3));
  options.padding = QMargins(12, 12, 12, 12);
  QPointer<QWidget> sheetGuard(sheet);
  // shown is captured by value, so the row does not depend on the search result it was built from.
  // The sheet is held by QPointer and may already be gone at the tap.
  options.onTap = [sheetGuard, shown] {
    QuillonHaptics::lightImpact();
    if (!sheetGuard) return;
    // The keys id, name and type are read again in _showNewChatModal(), so a change to one must be
    // made in both places.
    closeSheetOf(sheetGuard, Json{{"id", shown.id.toStdString()},
                                  {"name", shown.title.toStdString()},
                                  {"type", shown.userType.toStdString()}});
  };
  auto* row = new QuillonListTile(options);
  row->setObjectName(QStringLiteral("hit_") + shown.id);
  QuillonCardOptions card;
  // The card's colour is set for the light theme only; in the dark one QuillonCardOptions keeps
  // its default.
  if (isLight) card.color = cardColor(isLight);
  card.borderRadius = 16;
  card.padding = QMargins(0, 0, 0, 0);
  return new QuillonCard(row, card);
}

// Covers the whole course from search to closed chat: it waits for the sheet's result, then for
// the chat page that follows.
QCoro::Task<void> MovexaMessagesPage::_showNewChatModal(bool isLight) {
  QPointer<MovexaMessagesPage> self(this);
  auto* sheet = new NewChatSheet(this, isLight);
  emit newChatSheetShown(sheet);
  const QuillonSheetOptions options = heightShare(this, 0.82);
  // 82 % is the sheet's height, not only its limit: an empty result list would leave it short.
  if (options.maxHeight) sheet->setMinimumHeight(int(*options.maxHeight));
  const Json picked = co_await QuillonBottomSheet::show(sheet, this, options);
  // A sheet closed without a choice gives no object, and the course ends here. The test of self
  // covers a page destroyed while the sheet was open.
  if (!self || !picked.is_object()) co_return;
  const QString partner = QString::fromStdString(picked.value("id", ""));
  const QString name = QString::fromStdString(picked.value("name", ""));
  // The defaults stand in for missing members; a hit without a type is treated as "user".
  const QString type = QString::fromStdString(picked.value("type", "user"));
  QCoro::Task<void> chat = _startNewChat(partner, name, type, isLight);
  co_await chat;
}

// Opens the chat page by partner name, with no order and no read mark, as there may be no
// conversation yet. The strings are taken by value so that they outlive the suspension while the
// page is shown.
QCoro::Task<void> MovexaMessagesPage::_startNewChat(QString partner, QString displayName,
                                                    QString userType, bool isLight) {
  QPointer<MovexaMessagesPage> self(this);
  // The tab is marked as having an open chat, and its header hidden, before the page is pushed.
  // The lines after the wait undo each of these steps, so a step added here needs its counterpart
  // there.
  _isChatOpen = true;
  _header->setButtonsShown(false);
  _hideHeader();
  auto* page = new NewChatPage(this, partner, displayName, userType, isLight);
  emit newChatOpened(page);
  if (Navigator* navigator = Navigator::rootOf(this)) {
    connect(page, &NewChatPage::closeRequested, navigator, [navigator] { navigator->pop(); });
    co_await navigator->push(page, {QStringLiteral("new_chat"), nullptr});
  } else {
    QPointer<PushedPageRoute> route = PushedPageRoute::push(page, this);
    // A null route means nothing was pushed, so there is nothing to wait for and the header comes
    // straight back.
    if (route) {
      connect(page, &NewChatPage::closeRequested, route, &PushedPageRoute::pop);
      co_await PushedPageRoute::waitClosed(route);
    }
  }
  // The page may have been closed for good while the chat was open; its header and flags must not
  // be touched then.
  if (!self) co_return;
  _showHeader();
  _isChatOpen = false;
  _header->setButtonsShown(true);
  // A conversation that was started is listed now.
  co_await _fetchOrders();
}

}  // namespace tellumo::app
