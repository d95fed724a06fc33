// The group settings sheet: the group's name, code and members, copying and sharing the code,
// and the host's transfer and delete beside everybody's leave, one request at a time.
#include <QClipboard>
#include <QGuiApplication>
#include <QScrollArea>
#include <QVBoxLayout>

#include "modules/movexa/pages/movexa_account_page/account_group_rules.h"
#include "modules/movexa/pages/movexa_account_page/account_group_sheets.h"
#include "modules/movexa/pages/movexa_account_page/account_sheet_parts.h"
#include "modules/movexa/pages/movexa_account_page/account_ui.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/utils/clock.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_section_header.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

// Builds a sheet for one group from the Json record handed to it and carries out host transfer,
// leaving and deleting. The constructor keeps the record and its member list, and rebuild() draws
// the content from them and from the busy flag. A tap on one of these actions opens a second
// sheet, whose result decides whether the request starts. The three requests differ in path and
// body but share runRequest(), which raises the busy flag, sends, and then either closes this
// sheet and reloads the page's groups or reports the error and redraws.
QString settingsText(const Json& record, const char* key) {
  // A record that is no object, a missing key and a value of another type all end as an empty
  // string, so callers test isEmpty() and choose their own fallback. A number reads as empty too.
  const Json value = record.is_object() ? record.value(key, Json()) : Json();
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// An empty onTap is passed on as it is: rebuild() uses that for the plain information rows and for
// the rows that are blocked during a request.
QuillonListTile* settingsTile(QuillonGlyph glyph, const QString& title, const QString& subtitle,
                              QWidget* trailing, std::function<void()> onTap, bool destructive,
                              const QString& name) {
  QuillonListTileOptions options;
  options.leadingIcon = QuillonIcon{glyph};
  // Only destructive rows override the icon's colour; rebuild() gives their chevrons the same red.
  if (destructive) options.leadingIcon.color = QColor(0xE5, 0x39, 0x35);
  options.title = title;
  options.subtitle = subtitle;
  options.trailing = trailing;
  options.onTap = std::move(onTap);
  options.isDestructive = destructive;
  auto* tile = new QuillonListTile(options);
  tile->setObjectName(name);
  return tile;
}

QWidget* settingsHeader(const QString& title, bool light) {
  QuillonSectionHeaderOptions options;
  options.title = title;
  options.padding = QMargins(4, 14, 4, 2);
  QuillonTextStyle style;
  style.pixelSize = 13;
  style.weight = 700;
  style.letterSpacing = 0.6;
  style.color = ui::tint(light, 0.55);
  options.titleStyle = style;
  return new QuillonSectionHeader(options);
}

QuillonButton* settingsButton(const QString& label, bool secondary, std::function<void()> onPressed,
                              const QString& name) {
  QuillonButtonOptions options;
  options.label = label;
  options.isSecondary = secondary;
  options.height = 48;
  options.onPressed = std::move(onPressed);
  auto* button = new QuillonButton(options);
  button->setObjectName(name);
  return button;
}

// Hands the value to whoever awaits the sheet around `inside`; without a scope the call does
// nothing. The type of the value carries the meaning: a bool from a confirmation, an integer from
// the transfer list, null when the settings sheet itself closes after a request.
void settingsClose(QWidget* inside, Json value) {
  if (auto* scope = QuillonBottomSheetScope::of(inside)) scope->closeSheet(std::move(value));
}

// A confirmation: a header, a centred text, the confirm and a cancel button.
QWidget* settingsConfirmation(QuillonGlyph glyph, const QString& title, const QString& text,
                              const QString& confirm, const QString& cancel, bool light,
                              const QString& name) {
  // Created without a parent: the caller passes the finished widget to QuillonBottomSheet::show().
  auto* sheet = new QWidget();
  sheet->setObjectName(name);
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(16);
  column->addWidget(accountui::sheetTitle(glyph, title, light));
  auto* message = new ui::Text(text, 15, 400, ui::tint(light, 0.6));
  message->setObjectName(QStringLiteral("confirm_text"));
  message->setAlignment(Qt::AlignCenter);
  message->setWordWrap(true);
  column->addWidget(message);
  // Both buttons close with an explicit bool, and the callers go on only when the result equals
  // true. The handlers can hold the bare sheet pointer because the buttons become children of that
  // sheet through its layout.
  column->addWidget(settingsButton(
      confirm, false, [sheet] { settingsClose(sheet, true); }, QStringLiteral("confirm_ok")));
  column->addWidget(settingsButton(
      cancel, true, [sheet] { settingsClose(sheet, false); }, QStringLiteral("confirm_cancel")));
  return sheet;
}

}  // namespace

// The sheet works on its own copy of the record, so it keeps showing the group as it was on
// opening even if the page loads its list again. _members is made an array in every case, empty
// when the record has none, so that rebuild() and the transfer list can count and walk it without
// a type check.
GroupSettingsSheet::GroupSettingsSheet(MovexaAccountPage* page, Json group, bool light)
    : _page(page), _group(std::move(group)), _light(light) {
  setObjectName(QStringLiteral("group_settings_sheet"));
  const Json members = _group.is_object() ? _group.value("members", Json()) : Json();
  _members = members.is_array() ? members : Json::array();
  // This layout stays for the life of the sheet and holds one child, _content, which rebuild()
  // swaps; the margins belong to that child.
  _layout = new QVBoxLayout(this);
  _layout->setContentsMargins(0, 0, 0, 0);
  rebuild();
}

// The width is fixed and the height is 85 percent of the page's window: a window 1000 high gives
// 850. Without a page the height is taken from 900, which gives 765.
QSize GroupSettingsSheet::sizeHint() const {
  const QWidget* window = _page ? _page->window() : nullptr;
  return {520, int((window ? window->height() : 900) * 0.85)};
}

// The first of the two keys that is present and not null decides, whatever its type. With userId
// null and id "7" the result is "7"; with userId 7 as a number it is empty and id is not tried.
QString GroupSettingsSheet::ownId() const {
  // Holding the shared pointer keeps the map alive while it is read, even if the page takes up
  // another one.
  const std::shared_ptr<Json> map = _page ? _page->accountMap() : nullptr;
  if (!map || !map->is_object()) return {};
  for (const char* key : {"userId", "id"}) {
    const auto it = map->find(key);
    if (it != map->end() && !it->is_null()) return settingsText(*map, key);
  }
  return {};
}

// Only a JSON true counts. A missing key, the number 1 and the text "true" all mean that the
// driver is not the host.
bool GroupSettingsSheet::isHost() const {
  return _group.is_object() && _group.value("isHost", Json()) == Json(true);
}

// Draws everything anew from _group, _members and _busy instead of updating single rows. The
// constructor calls it once, runRequest() before sending and again after a failure. Whoever
// changes the state must do so before the call, since the rows take their values and handlers
// while they are built.
void GroupSettingsSheet::rebuild() {
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(_page);
  const bool light = _light;
  const bool host = isHost();
  const QString code = settingsText(_group, "joinCode");
  const QString own = ownId();
  // deleteLater() keeps the old widgets alive until control is back in the event loop, so an event
  // handler of theirs that is still on the stack does not lose its object. Until then they must be
  // out of the layout and hidden, or they would show beside the new content.
  if (_content) {
    _layout->removeWidget(_content);
    _content->hide();
    _content->deleteLater();
  }
  _content = new QWidget();
  auto* outer = new QVBoxLayout(_content);
  outer->setContentsMargins(20, 20, 20, 20);
  outer->setSpacing(12);
  outer->addWidget(accountui::sheetTitle(QuillonGlyph::Settings, t.groupSettings(), light));
  auto* scroll = accountsheet::scrollArea();
  auto* list = new QWidget();
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);

  column->addWidget(settingsHeader(t.groupInformation(), light));
  const QString name = settingsText(_group, "name");
  column->addWidget(settingsTile(QuillonGlyph::Persons, name.isEmpty() ? t.unknownGroup() : name,
                                 t.groupName(), nullptr, {}, false,
                                 QStringLiteral("settings_group_name")));
  auto* copyGlyph = new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Document, ui::tint(light, 0.6), 18});
  // The handler captures the code by value, because the local string is gone by the time the row
  // is tapped.
  column->addWidget(settingsTile(
      QuillonGlyph::Lock, code.isEmpty() ? t.naValue() : code, t.groupCodeTapToCopy(), copyGlyph,
      [this, code] {
        QGuiApplication::clipboard()->setText(code);
        // The localized title is looked up at the tap, so the handler needs no reference to the
        // texts used while drawing.
        TopNotification::success(this, QStringLiteral("Group code copied to clipboard!"),
                                 AppLocalizations::ofOrEnglish(_page).copied());
      },
      false, QStringLiteral("settings_group_code")));
  // Counts the entries of the member array, so the number matches the cards drawn below, one for
  // each entry.
  column->addWidget(settingsTile(
      QuillonGlyph::Persons, account::memberCountText(qint64(_members.size())),
      t.totalGroupMembers(), nullptr, {}, false, QStringLiteral("settings_member_count")));
  if (host) {
    column->addWidget(settingsTile(
        QuillonGlyph::ShieldCheck, t.host(), t.youAreTheGroupHost(),
        ui::pill(t.adminLabel(), light ? Qt::white : Qt::black, ui::foreground(light), 10, 700), {},
        false, QStringLiteral("settings_host_row")));
  }

  column->addWidget(settingsHeader(t.groupMembers(), light));
  // One moment serves the whole list, so the join dates are all worded against the same time.
  const QDateTime now = Clock::now();
  // An entry that is no object still gets a card: settingsText() returns empty strings for it and
  // the name falls back to t.unknown().
  for (const Json& member : _members) {
    auto* card = new ui::Panel(ui::PanelStyle{ui::tint(light, 0.04), 14, {}, 1, {12, 10, 12, 10}});
    card->setObjectName(QStringLiteral("settings_member"));
    auto* line = ui::row(10);
    line->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Person, ui::foreground(light), 18,
                                                 ui::tint(light, 0.08), 36, 18}));
    auto* texts = ui::column(2);
    auto* title = ui::row(6);
    const QString memberName = settingsText(member, "userName");
    auto* nameText = new ui::Text(memberName.isEmpty() ? t.unknown() : memberName, 15, 600,
                                  ui::foreground(light));
    nameText->setObjectName(QStringLiteral("member_name"));
    title->addWidget(nameText);
    const QString memberId = settingsText(member, "userId");
    // The test for an empty own id is needed because a member without a userId reads as empty too;
    // two empty strings would otherwise mark that member as the driver.
    if (!own.isEmpty() && memberId == own) {
      auto* you = ui::pill(t.youLabel(), ui::foreground(light), ui::tint(light, 0.08), 10, 700);
      you->setObjectName(QStringLiteral("member_you"));
      title->addWidget(you);
    }
    // value() throws on a Json that is no object, so the type is checked first; settingsText()
    // brings the same check with it.
    if (member.is_object() && member.value("isHost", Json()) == Json(true)) {
      auto* badge =
          ui::pill(t.host(), light ? Qt::white : Qt::black, ui::foreground(light), 10, 700);
      badge->setObjectName(QStringLiteral("member_host"));
      title->addWidget(badge);
    }
    // The stretch takes up the spare width, which keeps the pills next to the name.
    title->addStretch(1);
    texts->addLayout(title);
    auto* joined = new ui::Text(
        t.joinedDate() + u' ' +
            account::joinDateText(settingsText(member, "joinedAt"), now, AppSettings::instance()),
        12, 500, ui::tint(light, 0.55));
    joined->setObjectName(QStringLiteral("member_joined"));
    texts->addWidget(joined);
    line->addLayout(texts, 1);
    card->column()->addLayout(line);
    column->addWidget(card);
  }

  column->addWidget(settingsHeader(t.groupActions(), light));
  auto* chevron =
      new ui::Glyph(ui::GlyphStyle{QuillonGlyph::ChevronRight, ui::tint(light, 0.4), 16});
  // Sharing here means the same clipboard copy as the code row above, except that the notice
  // repeats the code.
  column->addWidget(settingsTile(
      QuillonGlyph::ArrowUpRight, t.shareGroupCode(), t.inviteOtherDriversToJoin(), chevron,
      [this, code] {
        QGuiApplication::clipboard()->setText(code);
        TopNotification::success(
            this, QStringLiteral("Group code ") + code + QStringLiteral(" copied to clipboard!"),
            AppLocalizations::ofOrEnglish(_page).codeCopied());
      },
      false, QStringLiteral("settings_share")));
  // A host who is alone has nobody to hand the role to, so the row appears from two members on.
  // The count only governs the row; _showTransferHostModal() works out the candidates itself.
  if (host && _members.size() >= 2) {
    column->addWidget(settingsTile(
        QuillonGlyph::Persons, t.transferHostRole(), t.makeAnotherMemberTheHost(),
        new ui::Glyph(ui::GlyphStyle{QuillonGlyph::ChevronRight, ui::tint(light, 0.4), 16}),
        [this] { (void)_showTransferHostModal(); }, false, QStringLiteral("settings_transfer")));
  }

  column->addWidget(settingsHeader(t.dangerZone(), light));
  const QColor red(0xE5, 0x39, 0x35);
  // While a request runs the two rows take no taps.
  column->addWidget(settingsTile(
      QuillonGlyph::ChevronLeft, t.leaveGroup(),
      host ? t.transferOwnershipAndLeave() : t.removeYourselfFromGroup(),
      new ui::Glyph(ui::GlyphStyle{QuillonGlyph::ChevronRight, red, 16}),
      _busy ? std::function<void()>() : [this] { (void)_showLeaveConfirmation(); }, true,
      QStringLiteral("settings_leave")));
  if (host) {
    column->addWidget(settingsTile(
        QuillonGlyph::Trash, t.deleteGroup(), t.permanentlyDeleteThisGroup(),
        new ui::Glyph(ui::GlyphStyle{QuillonGlyph::ChevronRight, red, 16}),
        _busy ? std::function<void()>() : [this] { (void)_showDeleteGroupConfirmation(); }, true,
        QStringLiteral("settings_delete")));
  }
  // Keeps a short list packed at the top instead of spread over the height.
  column->addStretch(1);
  accountsheet::setScrollContent(scroll, list);
  // setWidget fills the content with the window colour; the sheet's own colour shows through.
  list->setAutoFillBackground(false);
  outer->addWidget(scroll, 1);
  _layout->addWidget(_content);
}

// Asks first and leaves only on a clear yes. The host reads a different text, but both cases go on
// to the same _leaveGroup().
QCoro::Task<void> GroupSettingsSheet::_showLeaveConfirmation() {
  // The sheet can be destroyed while the question is open; this pointer then turns null, which
  // `this` would not.
  QPointer self(this);
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(_page);
  QWidget* sheet =
      settingsConfirmation(QuillonGlyph::ChevronLeft, t.leaveGroup(),
                           isHost() ? t.leaveGroupAsHost() : t.rejoinGroupLater(), t.leaveGroup(),
                           t.cancel(), _light, QStringLiteral("settings_leave_confirm"));
  const Json confirmed = co_await QuillonBottomSheet::show(sheet, this);
  // The guard comes first, as nothing of the sheet may be touched once it is gone. Any result
  // other than true, such as the false from Cancel, ends here without a request.
  if (!self || confirmed != Json(true)) co_return;
  co_await _leaveGroup();
}

// Expects a host: rebuild() offers the row only to one, and the question is put without asking
// isHost() again.
QCoro::Task<void> GroupSettingsSheet::_showDeleteGroupConfirmation() {
  QPointer self(this);
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(_page);
  QWidget* sheet = settingsConfirmation(QuillonGlyph::Trash, t.deleteGroup(),
                                        t.deleteGroupConfirm(), t.deleteForever(), t.cancel(),
                                        _light, QStringLiteral("settings_delete_confirm"));
  const Json confirmed = co_await QuillonBottomSheet::show(sheet, this);
  if (!self || confirmed != Json(true)) co_return;
  co_await _deleteGroup();
}

// Shows one row for each candidate and receives the index of the tapped one. The candidates stay
// in the coroutine's frame during the wait, so the index still refers to the same list afterwards,
// whatever happens to the page's groups.
QCoro::Task<void> GroupSettingsSheet::_showTransferHostModal() {
  QPointer self(this);
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(_page);
  const Json candidates = account::transferCandidates(_members, ownId());
  // Two members are enough for the row to appear, but what counts here is the list of candidates;
  // when it is empty a notice replaces the sheet.
  if (candidates.empty()) {
    TopNotification::error(this,
                           QStringLiteral("No other members available to transfer host role to."),
                           t.transferNotPossible());
    co_return;
  }
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("transfer_host_sheet"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(10);
  column->addWidget(accountui::sheetTitle(QuillonGlyph::Persons, t.transferHostRole(), _light));
  column->addWidget(new ui::Text(t.chooseNewHostForGroup(), 14, 500, ui::tint(_light, 0.6)));
  const QDateTime now = Clock::now();
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Json& member = candidates[i];
    const QString name = settingsText(member, "userName");
    // The row closes the sheet with its own position, captured by value: a tap on the third row
    // returns 2.
    auto* row = QuillonListTile::navigation(
        QuillonIcon{QuillonGlyph::Person}, name.isEmpty() ? t.unknown() : name,
        [sheet, i] { settingsClose(sheet, Json(int(i))); },
        t.joinedDate() + u' ' +
            account::joinDateText(settingsText(member, "joinedAt"), now, AppSettings::instance()));
    row->setObjectName(QStringLiteral("transfer_candidate"));
    column->addWidget(row);
  }
  column->addStretch(1);
  QuillonSheetOptions options;
  // The list may take up to 60 percent of the window's height, 600 of 1000. When the page is gone,
  // this sheet's own window is measured instead.
  const QWidget* window = _page ? _page->window() : this->window();
  options.maxHeight = (window ? window->height() : 900) * 0.6;
  const Json chosen = co_await QuillonBottomSheet::show(sheet, this, options);
  // Only the candidate rows close with an integer, so any other result means that nobody was
  // chosen.
  if (!self || !chosen.is_number_integer()) co_return;
  const Json& member = candidates[chosen.get<std::size_t>()];
  co_await _transferHost(settingsText(member, "userId"), settingsText(member, "userName"));
}

// The ids go into the request, while the name serves only the success notice. Both are taken by
// value, since the coroutine can outlast the strings of its caller. The group's id is passed on as
// the Json value it has in the record, null when missing.
QCoro::Task<void> GroupSettingsSheet::_transferHost(QString userId, QString name) {
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(_page);
  Json body = Json::object();
  body["groupId"] = _group.value("groupId", Json());
  body["currentHostId"] = ownId().toStdString();
  body["newHostId"] = userId.toStdString();
  QCoro::Task<void> request = runRequest(
      "POST", QStringLiteral("/api/groups/transfer-host"), std::move(body),
      Outcome{QStringLiteral("Host role transferred to ") + name + QStringLiteral(" successfully!"),
              t.hostTransferred(), t.failedToTransferHostRole(), t.transferFailed()});
  co_await std::move(request);
}

// Uses the same path and keys as the page's _leaveCurrentGroup(). Here the driver's id comes from
// ownId() and is sent as text in every case.
QCoro::Task<void> GroupSettingsSheet::_leaveGroup() {
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(_page);
  Json body = Json::object();
  body["groupId"] = _group.value("groupId", Json());
  body["userId"] = ownId().toStdString();
  // The notices are composed before sending, so the success text is ready as a plain string when
  // the sheet is already closing.
  QCoro::Task<void> request = runRequest(
      "POST", QStringLiteral("/api/movexa-groups/movexa/leave"), std::move(body),
      Outcome{QStringLiteral("You have left the group \"") + settingsText(_group, "name") + u'"',
              t.leftGroup(), t.failedToLeaveGroup(), t.error()});
  co_await std::move(request);
}

// Unlike the other two requests, this one names the group in the path, where ApiClient::segment()
// prepares the id; the body carries only the host's id.
QCoro::Task<void> GroupSettingsSheet::_deleteGroup() {
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(_page);
  Json body = Json::object();
  body["hostId"] = ownId().toStdString();
  QCoro::Task<void> request = runRequest(
      "DELETE",
      QStringLiteral("/api/movexa-groups/") + ApiClient::segment(settingsText(_group, "groupId")),
      std::move(body),
      Outcome{QStringLiteral("Group \"") + settingsText(_group, "name") +
                  QStringLiteral("\" has been deleted successfully."),
              t.groupDeleted(), t.failedToDeleteGroup(), t.deleteFailed()});
  co_await std::move(request);
}

// Has three ends. Status 200 closes the sheet and has the page load its groups again, another
// answer shows the caller's failure text, and no answer shows the connection text. Both failures
// clear _busy and redraw, so the driver can try again; after a success the flag stays set, as the
// sheet is closing.
QCoro::Task<void> GroupSettingsSheet::runRequest(QByteArray method, QString path, Json body,
                                                 Outcome outcome) {
  QPointer self(this);
  // A copy in the coroutine's frame: it can still be read after settingsClose(), even if the sheet
  // and its _page are gone by then.
  QPointer page(_page);
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(_page);
  // Has to be set before rebuild(), which then draws the leave and delete rows without handlers.
  _busy = true;
  rebuild();
  ApiRequest request;
  request.method = std::move(method);
  request.path = std::move(path);
  request.body = std::move(body);
  QCoro::Task<ApiResponse> call = ApiClient::send(std::move(request));
  const ApiResponse reply = co_await std::move(call);
  // A sheet that was destroyed during the wait ends the coroutine here, before a member is
  // touched.
  if (!self) co_return;
  // The status alone decides and the body is not read; a 204, for example, would take the failure
  // path.
  if (reply.status == 200) {
    settingsClose(this, Json());
    // The reload is started but not awaited, so the notice does not wait for the new list. It is
    // shown on the page because this sheet is closing.
    if (page) {
      (void)page->_loadUserGroups();
      TopNotification::success(page, outcome.success, outcome.successTitle);
    }
    co_return;
  }
  if (reply.answered()) {
    TopNotification::error(this, outcome.failure, outcome.failureTitle);
  } else {
    TopNotification::error(this, t.networkErrorCheckConnection(), t.connectionError());
  }
  _busy = false;
  rebuild();
}

// The record is moved into the sheet, which is created without a Qt parent and handed to
// presentSheet(). Nothing of the page is used after the wait, so no guard is needed here.
QCoro::Task<void> MovexaAccountPage::_showGroupSettingsModal(Json group) {
  QCoro::Task<Json> shown =
      presentSheet(new GroupSettingsSheet(this, std::move(group), light()), Frame::none);
  co_await std::move(shown);
}

}  // namespace tellumo::app
