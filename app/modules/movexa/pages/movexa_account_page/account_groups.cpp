// The Account tab's groups: the load, the section with its Create and Join row, the group card,
// and leaving the group.
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "config/api_config.h"
#include "modules/movexa/pages/movexa_account_page/account_group_sheets.h"
#include "modules/movexa/pages/movexa_account_page/account_record.h"
#include "modules/movexa/pages/movexa_account_page/account_ui.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "shared/widgets/driver_ui.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/network_image_view.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

// Loads the driver's groups into _groups, draws them as a section of the account page and carries
// out leaving the current one. A load that finishes while the page lives stores an array, empty on
// failure, and schedules a rebuild, so the section only has to ask whether the list is empty. Each
// object in the list gets a card that opens the chat and settings sheets. Leaving asks in a sheet,
// posts the request and loads the list again. Create and Join are turned away while a group is
// listed, which holds the driver to one at a time.
const Json* groupsFirstOf(const Json& record, std::initializer_list<const char*> keys) {
  // The order of the keys is the order of preference, and null counts as missing: with userId null
  // and id "7", the keys userId, id give "7". The result points into `record`, so it is valid only
  // as long as that record lives unchanged.
  if (!record.is_object()) return nullptr;
  for (const char* key : keys) {
    const auto it = record.find(key);
    if (it != record.end() && !it->is_null()) return &*it;
  }
  return nullptr;
}

QuillonButton* groupsButton(const QString& label, bool secondary, double height,
                            std::function<void()> onPressed, const QString& name) {
  QuillonButtonOptions options;
  options.label = label;
  options.isSecondary = secondary;
  options.height = height;
  options.onPressed = std::move(onPressed);
  auto* button = new QuillonButton(options);
  button->setObjectName(name);
  return button;
}

// Hidden while a sheet is open, but keeping its room: what lies below does not move under the
// pointer when the sheet opens or closes.
QWidget* groupsHideInPlace(QWidget* controls, bool hidden) {
  // sizePolicy() returns a copy, so the changed policy has to be set back. Without the retained
  // size the layout would close the gap as soon as the controls are hidden.
  QSizePolicy policy = controls->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  controls->setSizePolicy(policy);
  controls->setVisible(!hidden);
  return controls;
}

}  // namespace

// Replaces _groups with the server's list. Without a usable id the list is emptied and no request
// is sent. A reply counts only with status 200, success() and an array under "groups"; anything
// else empties the list too, so groups from an earlier load do not stay on show after a failure.
// The driver gets no notice, only the console a line.
QCoro::Task<void> MovexaAccountPage::_loadUserGroups() {
  QPointer self(this);
  const Json* id = _userData ? groupsFirstOf(*_userData, {"userId", "id", "user_id"}) : nullptr;
  if (!id) {
    _groups = Json::array();
    scheduleRebuild();
    co_return;
  }
  // The id becomes part of the path and must be text; get<std::string>() would throw on a number.
  if (!id->is_string()) {
    _groups = Json::array();
    scheduleRebuild();
    co_return;
  }
  ApiRequest request;
  // `id` points into the account record, so it is used up before the wait; a record replaced in
  // the meantime cannot leave it dangling.
  request.path = QStringLiteral("/api/movexa-groups/user/") +
                 ApiClient::segment(QString::fromStdString(id->get<std::string>()));
  request.timeoutMs = loadTimeoutMs();
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  // The page may have been destroyed during the wait, and everything below writes to its members.
  if (!self) co_return;
  const Json groups = reply.member("groups");
  if (reply.status == 200 && reply.success() && groups.is_array()) {
    _groups = groups;
  } else {
    // Names the status if the server answered and the transport's error if not. "HTTP 200" in this
    // line means that the answer came without success or without a groups array.
    consoleLine(QStringLiteral("⚠️ Groups not loaded: ") +
                (reply.answered() ? QStringLiteral("HTTP %1").arg(reply.status) : reply.error));
    _groups = Json::array();
  }
  scheduleRebuild();
}

// Draws from _groups and from whether a bottom sheet is open at this moment. The notifier is read
// once, so a sheet that opens or closes later shows only with the next build.
QWidget* MovexaAccountPage::_buildGroupsSection(bool light) {
  const AppLocalizations& t = l10n();
  const bool sheetOpen = bottomSheetOpenNotifier().value();
  auto* column = ui::column(12);
  {
    auto* actions = ui::row(12);
    // Makes the handler for either button: guarded(true) creates, guarded(false) joins. The test
    // for an existing group sits inside the returned handler, so it runs at the tap and sees the
    // list as it is then, not as it was when the buttons were drawn.
    const auto guarded = [this](bool create) {
      return [this, create] {
        QuillonHaptics::lightImpact();
        if (!_groups.empty()) {
          TopNotification::info(this, l10n().onlyOneGroupAtATime());
          return;
        }
        (void)(create ? _showCreateGroupModal() : _showJoinGroupModal());
      };
    };
    actions->addWidget(
        groupsButton(t.createGroup(), false, 48, guarded(true), QStringLiteral("groups_create")),
        1);
    actions->addWidget(
        groupsButton(t.joinGroup(), true, 48, guarded(false), QStringLiteral("groups_join")), 1);
    column->addWidget(groupsHideInPlace(ui::box(actions), sheetOpen));
  }
  if (_groups.empty()) {
    auto* panel = new ui::Panel(ui::PanelStyle{ui::tint(light, 0.04), 20});
    panel->setObjectName(QStringLiteral("groups_none"));
    panel->column()->setAlignment(Qt::AlignHCenter);
    panel->column()->addWidget(
        new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Persons, ui::tint(light, 0.5), 32}), 0,
        Qt::AlignHCenter);
    auto* none = new ui::Text(t.noGroup(), 16, 700, ui::foreground(light));
    none->setAlignment(Qt::AlignCenter);
    panel->column()->addWidget(none);
    auto* hint = new ui::Text(t.createOrJoinGroupToGetStarted(), 13, 500, ui::tint(light, 0.6));
    hint->setAlignment(Qt::AlignCenter);
    panel->column()->addWidget(hint);
    column->addWidget(panel);
  } else {
    auto* head = ui::row(12);
    head->addWidget(new ui::Text(t.yourGroup(), 15, 700, ui::foreground(light)), 1);
    // The button carries no group of its own; the confirmation takes the first one in _groups when
    // it is tapped.
    head->addWidget(groupsButton(
        t.leave(), true, 36,
        [this] {
          QuillonHaptics::lightImpact();
          (void)_showLeaveGroupConfirmation();
        },
        QStringLiteral("groups_leave")));
    column->addLayout(head);
    for (const Json& group : _groups) {
      // A list item that is no object names no group: it gets no card.
      if (group.is_object()) column->addWidget(_buildGroupCard(group, light, sheetOpen));
    }
  }
  return accountui::section(t.groups(), ui::box(column), light);
}

// `group` must be an object, because value() throws on anything else; _buildGroupsSection() checks
// that before the call.
QWidget* MovexaAccountPage::_buildGroupCard(const Json& group, bool light, bool sheetOpen) {
  const AppLocalizations& t = l10n();
  auto* card = new ui::Panel(ui::PanelStyle{ui::tint(light, 0.04), 18});
  card->setObjectName(QStringLiteral("group_card"));
  auto* line = ui::row(12);
  auto* picture = new NetworkImageView(NetworkImageOptions{.cornerRadius = 12});
  picture->setFixedSize(48, 48);
  picture->setFallback(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Persons, ui::foreground(light),
                                                    22, ui::tint(light, 0.08), 48, 12}));
  // A URL is set only for a text that is not empty, so a group without a picture keeps the
  // fallback glyph.
  if (const std::optional<QString> image = account::rowValue(group, "groupImage");
      image && !image->isEmpty()) {
    picture->setUrl(ApiConfig::getImageUrl(*image));
  }
  line->addWidget(picture);
  auto* texts = ui::column(4);
  auto* title = ui::row(8);
  auto* name = new ui::Text(account::rowValue(group, "name").value_or(t.unknownGroup()), 16, 700,
                            ui::foreground(light));
  name->setObjectName(QStringLiteral("group_name"));
  name->setElided(true);
  title->addWidget(name);
  if (json::flag(group.value("isHost", Json()), json::FlagTrue)) {
    auto* badge =
        ui::pill(t.hostLabel(), light ? Qt::white : Qt::black, ui::foreground(light), 10, 700);
    badge->setObjectName(QStringLiteral("group_host_badge"));
    title->addWidget(badge);
  }
  // The badge sits beside the name, not at the far end of the row.
  title->addStretch(1);
  texts->addLayout(title);
  // The number comes from the record's memberCount and is 0 when the key is missing; the settings
  // sheet counts the members array instead.
  const Json count = group.value("memberCount", Json(0));
  auto* details =
      new ui::Text(json::textOr(&count, QStringLiteral("0")) + QStringLiteral(" members  •  ") +
                       account::rowValue(group, "joinCode").value_or(QString()),
                   13, 500, ui::tint(light, 0.6));
  details->setObjectName(QStringLiteral("group_details"));
  texts->addWidget(details);
  line->addLayout(texts, 1);
  {
    QuillonIconButtonOptions round;
    round.isSecondary = true;
    // Both handlers keep a copy of the record. `group` refers to an entry of _groups, which the
    // next load replaces, so a captured reference would dangle.
    auto* chat = QuillonButton::icon(
        {QuillonGlyph::ChatBubble},
        [this, group] {
          QuillonHaptics::lightImpact();
          (void)_showGroupChatModal(group);
        },
        round);
    chat->setObjectName(QStringLiteral("group_chat_button"));
    auto* settings = QuillonButton::icon(
        {QuillonGlyph::Settings},
        [this, group] {
          QuillonHaptics::lightImpact();
          (void)_showGroupSettingsModal(group);
        },
        round);
    settings->setObjectName(QStringLiteral("group_settings_button"));
    auto* buttons = ui::row(12);
    buttons->addWidget(chat);
    buttons->addWidget(settings);
    line->addWidget(groupsHideInPlace(ui::box(buttons), sheetOpen));
  }
  card->column()->addLayout(line);
  return card;
}

// Asks about the first group in the list. A host reads the delete wording with the group's name
// and size, others the leave wording; a yes leads to _leaveCurrentGroup() in both cases.
QCoro::Task<void> MovexaAccountPage::_showLeaveGroupConfirmation() {
  QPointer self(this);
  // The list can have been emptied since the button was drawn, and front() on an empty array is
  // undefined.
  if (_groups.empty()) co_return;
  const bool isLight = light();
  const AppLocalizations& t = l10n();
  const Json group = _groups.front();
  const bool host = json::flag(group.value("isHost", Json()), json::FlagTrue);
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("leave_group_sheet"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(16);
  column->addWidget(
      accountui::sheetTitle(QuillonGlyph::Trash, host ? t.deleteGroup() : t.leaveGroup(), isLight));
  // A missing count reads as 1 here, where the card shows 0. Only the host's text uses it.
  const Json count = group.value("memberCount", Json(1));
  const QString text = host ? t.deleteGroupDesc() + QStringLiteral(" (") +
                                  account::rowValue(group, "name").value_or(QString()) +
                                  QStringLiteral(", ") + json::textOr(&count, QStringLiteral("1")) +
                                  u')'
                            : t.rejoinGroupLater();
  auto* message = new ui::Text(text, 15, 400, ui::tint(isLight, 0.6));
  message->setObjectName(QStringLiteral("leave_group_text"));
  message->setAlignment(Qt::AlignCenter);
  message->setWordWrap(true);
  column->addWidget(message);
  column->addWidget(groupsButton(
      host ? t.deleteGroup() : t.leaveGroup(), false, 48,
      [sheet] {
        QuillonHaptics::heavyImpact();
        // The value passed here is what the co_await below returns; Cancel passes false in the
        // same way.
        if (auto* scope = QuillonBottomSheetScope::of(sheet)) scope->closeSheet(true);
      },
      QStringLiteral("leave_group_confirm")));
  column->addWidget(groupsButton(
      t.cancel(), true, 48,
      [sheet] {
        if (auto* scope = QuillonBottomSheetScope::of(sheet)) scope->closeSheet(false);
      },
      QStringLiteral("leave_group_cancel")));
  const Json confirmed = co_await QuillonBottomSheet::show(sheet, this);
  // The page may be gone once the sheet closes, so the guard is tested before the answer.
  if (!self || confirmed != Json(true)) co_return;
  // The group is not handed over: _leaveCurrentGroup() takes the front of _groups again and so
  // works on the list as it stands after the wait.
  co_await _leaveCurrentGroup();
}

// Posts the request for the first group and reports the outcome on the page. On success the list
// is loaded again before the notice appears, so _groups is already up to date by then; after a
// failure the list stays as it was.
QCoro::Task<void> MovexaAccountPage::_leaveCurrentGroup() {
  QPointer self(this);
  if (_groups.empty()) co_return;
  const AppLocalizations& t = l10n();
  // The pointer refers to the entry in _groups, and its value is copied into the body before the
  // wait. It goes out with the type it has in the record, a number as a number.
  const Json* groupId = groupsFirstOf(_groups.front(), {"group_id", "groupId", "id"});
  if (!groupId) {
    TopNotification::error(this, t.groupIdNotFound());
    co_return;
  }
  // The load needs a text for its path, but the body takes an id of any type; a missing one is
  // sent as null.
  const Json* userId = _userData ? groupsFirstOf(*_userData, {"user_id", "userId", "id"}) : nullptr;
  Json body = Json::object();
  body["groupId"] = *groupId;
  body["userId"] = userId ? *userId : Json();
  const ApiResponse reply =
      co_await ApiClient::post(QStringLiteral("/api/movexa-groups/movexa/leave"), body);
  if (!self) co_return;
  if (reply.status == 200) {
    co_await _loadUserGroups();
    // The reload waits for the network as well, so the page has to be checked a second time.
    if (!self) co_return;
    TopNotification::show(this, t.successfullyLeftGroup() + u'!', NotificationType::success,
                          TopNotification::kDefaultDuration, t.groupLeft());
    co_return;
  }
  // In these two cases there is no message from the server to show: without an answer the
  // transport's error is appended, and with an answer that is not JSON the parser's.
  if (!reply.answered() || !reply.hasJson()) {
    TopNotification::show(this,
                          t.errorLeavingGroup() + QStringLiteral(": ") +
                              (reply.answered() ? reply.jsonError : reply.error),
                          NotificationType::error, TopNotification::kDefaultDuration, t.error());
    co_return;
  }
  // The server's own text is preferred; if "error" is missing or is no string, the general message
  // takes its place.
  const Json error = reply.member("error");
  TopNotification::show(
      this,
      error.is_string() ? QString::fromStdString(error.get<std::string>()) : t.failedToLeaveGroup(),
      NotificationType::error, TopNotification::kDefaultDuration, t.error());
}

// Does not look for an existing group; the handler built in _buildGroupsSection() has done so
// before the call. The same holds for _showJoinGroupModal().
QCoro::Task<void> MovexaAccountPage::_showCreateGroupModal() {
  co_await presentSheet(new CreateGroupSheet(this, light()), Frame::groupEntry);
}

QCoro::Task<void> MovexaAccountPage::_showJoinGroupModal() {
  co_await presentSheet(new JoinGroupSheet(this, light()), Frame::groupEntry);
}

}  // namespace tellumo::app
