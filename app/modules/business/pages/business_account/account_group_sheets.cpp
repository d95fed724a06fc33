// The group settings sheet, the members sheet and the member actions sheet, with the members
// load behind them and the option rows every group sheet uses.
#include <QDateTime>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "modules/business/pages/business_account/account_group_parts.h"
#include "modules/business/pages/business_account/account_group_rules.h"
#include "modules/business/pages/business_account/business_account_page.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/stored_token.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/tellumo_loading_indicator.h"

namespace tellumo::app {

namespace {

using group_parts::Extra;
using group_parts::Symbol;

// Reads one field for display; a missing field gives an empty string, so callers need no null
// test.
QString groupField(const Json& record, const char* key) {
  const Json* value = json::first(record, {key});
  return value ? json::textOr(value) : QString();
}

// The date in the user's format, or none when the text is no ISO-8601 date-time.
std::optional<QString> groupFormatDate(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  // A text that does not parse in the first format gets a second try in the other one, and nullopt
  // follows when both fail. The settings sheet then shows its unknown label in place of a date.
  QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!when.isValid()) when = QDateTime::fromString(text, Qt::ISODate);
  if (!when.isValid()) return std::nullopt;
  return AppSettings::instance().formatDate(when);
}

// Sheet heights are a share of the window's height: 0.75 of a window 1000 high gives 750. Without
// a window the height is taken as 720, so the same share gives 540.
double windowShare(const QWidget* page, double share) {
  return page && page->window() ? page->window()->height() * share : 720.0 * share;
}

}  // namespace

// Fetches a group's members and returns them normalised. A failed request, a refused reply and a
// page destroyed while waiting all give an empty vector, so callers see the same result as for a
// group without members.
QCoro::Task<std::vector<Json>> BusinessAccountPage::_loadGroupMembers(qint64 groupId) {
  // The page can be destroyed while the coroutine is suspended. The QPointer turns null then,
  // which is why it is tested after each co_await and before any further use of the page.
  QPointer self(this);
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self) co_return std::vector<Json>();
  ApiRequest request;
  request.path = QStringLiteral("/business_groups/") + ApiClient::segment(groupId) +
                 QStringLiteral("/members");
  StoredToken::apply(request, token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return std::vector<Json>();
  const Json members = reply.member("members");
  // All three conditions must hold: status 200, a `success` that is the JSON value true, and an
  // array of members. The text "true" would not equal Json(true) and counts as a failure.
  if (reply.status != 200 || reply.member("success") != Json(true) || !members.is_array()) {
    consoleLine(QStringLiteral("⚠️ Group members load failed (status %1)").arg(reply.status));
    co_return std::vector<Json>();
  }
  // Members are normalised here once, so the summary and the list rows can read `name`, `username`
  // and `profilePic` without repeating the choice between the alternative keys.
  std::vector<Json> normalised;
  for (const Json& member : members) {
    normalised.push_back(group_rules::normalizeGroupMember(member));
  }
  co_return normalised;
}

// Builds one tappable row: a tinted symbol, a title over a subtitle and, for rows without a colour
// of their own, a chevron. `color` does two jobs: it tints symbol and title, and it drops the
// chevron. The row comes back without a place in a layout, which the caller has to give it.
QWidget* BusinessAccountPage::_buildGroupSettingsOption(QuillonGlyph icon, const QString& title,
                                                        const QString& subtitle, bool isLight,
                                                        std::function<void()> onTap,
                                                        std::optional<QColor> color) {
  // The text colour is read from the page because the new panel has no parent yet. It is handed
  // over as a finished colour, so the ground keeps the shade it had when the row was built.
  auto* panel = new group_parts::FilledPanel(
      QuillonTheme::withAlpha(QuillonTheme::textColor(this), isLight ? 0.04 : 0.08), 14);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(12);
  const QColor tint = color ? *color : QuillonTheme::textColor(this);
  row->addWidget(new group_parts::SymbolBox(Symbol{icon}, 34, 18, group_parts::fixedInk(tint),
                                            QuillonTheme::withAlpha(tint, 0.12), 10));
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  QuillonTextLine* heading = group_parts::line(title, 15, 700, 1.0, color);
  // Rows share these object names, so a search for them has to start at one row and not at the
  // sheet, where it would find several. _fillMembersSummary searches for the subtitle in this way.
  heading->setObjectName(QStringLiteral("option_title"));
  texts->addWidget(heading);
  QuillonTextLine* below = group_parts::line(subtitle, 12, 500, 0.55);
  below->setObjectName(QStringLiteral("option_subtitle"));
  texts->addWidget(below);
  // The stretch of 1 gives the texts the spare width and pushes the chevron to the right edge.
  row->addLayout(texts, 1);
  if (!color) {
    row->addWidget(new group_parts::SymbolBox(Symbol{QuillonGlyph::ChevronRight}, 20, 16,
                                              group_parts::mutedInk(0.4)));
  }
  // The tap wrapper gives the light haptic before the action.
  return new QuillonTap(panel, QuillonTapOptions{.onTap = std::move(onTap), .borderRadius = 14});
}

// Works like _buildGroupSettingsOption, but takes a Symbol, so it can also show the extra painted
// symbols, and uses muted ink instead of a tint. A `trailing` widget takes the chevron's place and
// becomes a child of the panel through the layout.
QWidget* BusinessAccountPage::_buildGroupModalOption(const group_parts::Symbol& symbol,
                                                     const QString& title,
                                                     const QString& subtitle, bool isLight,
                                                     std::function<void()> onTap,
                                                     QWidget* trailing) {
  auto* panel = new group_parts::FilledPanel(
      QuillonTheme::withAlpha(QuillonTheme::textColor(this), isLight ? 0.04 : 0.08), 14);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(12);
  row->addWidget(new group_parts::SymbolBox(symbol, 28, 22, group_parts::mutedInk(0.6)));
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  texts->addWidget(group_parts::line(title, 15, 700, 1.0));
  QuillonTextLine* below = group_parts::line(subtitle, 12, 500, 0.55);
  below->setObjectName(QStringLiteral("option_subtitle"));
  texts->addWidget(below);
  row->addLayout(texts, 1);
  row->addWidget(trailing ? trailing
                          : new group_parts::SymbolBox(Symbol{QuillonGlyph::ChevronRight}, 20, 16,
                                                       group_parts::mutedInk(0.4)));
  return new QuillonTap(panel, QuillonTapOptions{.onTap = std::move(onTap), .borderRadius = 14});
}

// Stacks ready-made rows under a small heading. Adding the rows to the column makes the section
// their parent, so a row must not be placed in a second layout afterwards.
QWidget* BusinessAccountPage::_buildGroupSettingsSection(const QString& title,
                                                         const std::vector<QWidget*>& rows,
                                                         bool) {
  auto* section = new QWidget();
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 6, 0, 0);
  column->setSpacing(8);
  column->addWidget(group_parts::line(title, 13, 700, 0.5));
  for (QWidget* row : rows) column->addWidget(row);
  return section;
}

// Builds the top of the settings sheet from _currentGroup: avatar, name with an optional role
// badge, and a line with code and member count. It reads keys of _currentGroup directly and relies
// on the object test that _showGroupSettingsModal makes first.
QWidget* BusinessAccountPage::_buildGroupSettingsHeader(bool isLight) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const bool admin = _isCurrentGroupAdmin();
  const Json* nameValue = json::first(_currentGroup, {"name"});
  const QString name = nameValue ? json::textOr(nameValue) : l10n.unknownGroup();
  auto* header = new QWidget();
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(0, 8, 0, 8);
  column->setSpacing(8);
  column->addWidget(
      _buildGroupAvatar(groupField(_currentGroup, "profileImage"), isLight, name, 70, admin), 0,
      Qt::AlignHCenter);
  auto* nameRow = new QHBoxLayout();
  nameRow->setSpacing(8);
  // Equal stretches before and after keep the name centred together with its badge, or alone when
  // there is none.
  nameRow->addStretch(1);
  QuillonTextLine* title = group_parts::line(name, 18, 800, 1.0);
  title->setObjectName(QStringLiteral("group_settings_name"));
  nameRow->addWidget(title);
  if (admin) {
    nameRow->addWidget(
        new group_parts::Pill(group_rules::groupRoleBadge(_currentGroup.value("role", Json())),
                              group_parts::kOrange, Qt::white));
  }
  nameRow->addStretch(1);
  column->addLayout(nameRow);
  // A missing count, or one that does not convert to an integer, is shown as 0.
  const qint64 count = json::integer(_currentGroup.value("memberCount", Json(0))).value_or(0);
  // With code "K7" and a count of 1 the line reads as the code label, then ": K7 • 1 " and the
  // singular word. A count of 0 or 2 takes the plural word.
  QuillonTextLine* details = group_parts::line(
      l10n.codeLabel() + QStringLiteral(": ") + groupField(_currentGroup, "code") +
          QStringLiteral(" • ") + QString::number(count) + QLatin1Char(' ') +
          group_rules::memberCountWord(count, l10n.memberWord(), l10n.membersWord()),
      13, 500, 0.6);
  details->setObjectName(QStringLiteral("group_settings_details"));
  details->setAlignment(Qt::AlignCenter);
  column->addWidget(details);
  return header;
}

// Replaces the loading text in the members row once the members have arrived. The parameters are
// taken by value because the coroutine outlives the call that started it, and the row is a
// QPointer because its sheet may be closed in the meantime.
QCoro::Task<void> BusinessAccountPage::_fillMembersSummary(QPointer<QWidget> row,
                                                           qint64 groupId) {
  QPointer self(this);
  const std::vector<Json> members = co_await _loadGroupMembers(groupId);
  if (!self || !row) co_return;
  // membersSummary takes a JSON array, so the vector is packed back into one.
  Json list = Json::array();
  for (const Json& member : members) list.push_back(member);
  const QString summary = group_rules::membersSummary(list);
  if (auto* subtitle = row->findChild<QuillonTextLine*>(QStringLiteral("option_subtitle"))) {
    // An empty summary also follows from a failed load, since _loadGroupMembers returns an empty
    // vector then; the row shows the same text for both.
    subtitle->setText(summary.isEmpty() ? AppLocalizations::ofOrEnglish(this).noMembersFound()
                                        : summary);
  }
}

// Builds the members row with a loading text and starts the load that will replace it.
QWidget* BusinessAccountPage::_buildGroupMembersOption(bool isLight) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  QPointer self(this);
  QWidget* row = _buildGroupSettingsOption(QuillonGlyph::Persons, l10n.viewAllMembers(),
                                           l10n.loadingMembers(), isLight, [self, isLight] {
                                             if (self) self->_showGroupMembersModal(isLight, true);
                                           });
  row->setObjectName(QStringLiteral("group_members_row"));
  // The task is not awaited. QCoro starts it right away, and it goes on by itself while the row is
  // returned and put into the sheet.
  _fillMembersSummary(QPointer<QWidget>(row), currentGroupId());
  return row;
}

// Builds and shows the settings sheet for _currentGroup, and does nothing when no group object is
// loaded. Details and members come first, then the actions, which depend on whether the user is
// the group's admin. Rows, actions and the close button sit in one scrolling body below the fixed
// title.
void BusinessAccountPage::_showGroupSettingsModal(bool isLight) {
  if (!_currentGroup.is_object()) return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  QPointer self(this);
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("group_settings_sheet"));
  QVBoxLayout* outer = group_parts::sheetColumn(sheet, Symbol{QuillonGlyph::Settings},
                                                l10n.groupSettings());
  auto* body = new QWidget();
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  column->addWidget(_buildGroupSettingsHeader(isLight));

  // Description and website get a row when they have text and are left out otherwise. The creation
  // date gets its row in either case, so this section is not empty.
  std::vector<QWidget*> details;
  for (const auto& [key, label] :
       {std::pair{"description", l10n.description()}, std::pair{"website", l10n.website()}}) {
    const Json* value = json::first(_currentGroup, {key});
    if (value && !json::textOr(value).isEmpty()) {
      // `key` is a plain character pointer. Wrapping it in a string_view compares the text, where
      // a bare == would compare addresses.
      details.push_back(
          _buildGroupSettingsOption(std::string_view(key) == "website" ? QuillonGlyph::Globe
                                                                        : QuillonGlyph::Document,
                                    label, json::textOr(value), isLight, [] {}));
      details.back()->setObjectName(QStringLiteral("group_detail_") + QString::fromLatin1(key));
    }
  }
  const std::optional<QString> created = groupFormatDate(groupField(_currentGroup, "createdAt"));
  details.push_back(_buildGroupSettingsOption(QuillonGlyph::Calendar, l10n.created(),
                                              created.value_or(l10n.unknownLabel()), isLight,
                                              [] {}));
  details.back()->setObjectName(QStringLiteral("group_detail_created"));
  column->addWidget(_buildGroupSettingsSection(l10n.groupDetails(), details, isLight));
  // Building this row already starts the members request, before the sheet is on screen.
  column->addWidget(
      _buildGroupSettingsSection(l10n.members(), {_buildGroupMembersOption(isLight)}, isLight));

  // The actions below are stored in widgets inside this sheet and may need to close it. A QPointer
  // lets them hold the sheet without keeping a stale address once it is deleted.
  QPointer<QWidget> sheetGuard(sheet);
  // An admin can change the image, transfer the group or delete it; other members get the single
  // action of leaving.
  if (_isCurrentGroupAdmin()) {
    QWidget* image = _buildGroupSettingsOption(
        QuillonGlyph::Pencil, l10n.tr(QStringLiteral("Update Group Image")),
        l10n.tr(QStringLiteral("Upload a new profile image for this group")), isLight,
        [self, isLight] {
          if (!self) return;
          // The callback gets its own guarded pointer because it runs later, when a picture has
          // been chosen, and the page may be gone by then. An empty path starts no upload.
          QPointer page = self;
          self->_showGroupProfileImageOptions(isLight, [page](const QString& path) {
            if (page && !path.isEmpty()) page->_uploadGroupProfileImage(path);
          });
        },
        group_parts::kBlue);
    image->setObjectName(QStringLiteral("group_update_image"));
    QWidget* transfer = _buildGroupSettingsOption(
        QuillonGlyph::Refresh, l10n.transferOwnership(), l10n.transferOwnershipDesc(), isLight,
        [self, sheetGuard, isLight] {
          // Transfer and deletion close the settings sheet before their dialog opens, while the
          // image and leave actions do not close it here.
          group_parts::closeSheetOf(sheetGuard);
          if (self) self->_showTransferOwnershipDialog(isLight);
        },
        group_parts::kOrange);
    transfer->setObjectName(QStringLiteral("group_transfer"));
    QWidget* remove = _buildGroupSettingsOption(
        QuillonGlyph::Trash, l10n.deleteGroup(), l10n.deleteGroupDesc(), isLight,
        [self, sheetGuard, isLight] {
          group_parts::closeSheetOf(sheetGuard);
          if (self) self->_showDeleteGroupDialog(isLight);
        },
        group_parts::kRed);
    remove->setObjectName(QStringLiteral("group_delete"));
    column->addWidget(
        _buildGroupSettingsSection(l10n.ownerActions(), {image, transfer, remove}, isLight));
  } else {
    QWidget* leave = _buildGroupSettingsOption(
        QuillonGlyph::ArrowRight, l10n.leaveGroup(), l10n.leaveThisGroup(), isLight,
        [self, isLight] {
          if (self) self->_showLeaveGroupDialog(isLight);
        },
        group_parts::kRed);
    leave->setObjectName(QStringLiteral("group_leave"));
    column->addWidget(_buildGroupSettingsSection(l10n.actions(), {leave}, isLight));
  }
  column->addWidget(group_parts::button(
      l10n.close(), [sheetGuard] { group_parts::closeSheetOf(sheetGuard); }, true,
      "group_settings_close"));
  // Takes up spare height, so the rows stay together at the top when the sheet is taller than its
  // content.
  column->addStretch(1);
  outer->addWidget(group_parts::scrolling(body), 1);
  // Remembered so that _showGroupMembersModal can close this sheet when the members row is tapped.
  _groupSettingsSheet = sheet;
  (void)QuillonBottomSheet::show(
      sheet, this,
      QuillonSheetOptions{.maxHeight = windowShare(this, 0.75), .flow = _groupSheetsFlow()});
}

// Builds one row of the members list from a normalised member. Two separate questions shape it:
// whether the member is the user, which adds the "you" mark, and whether the member is an admin,
// which adds the badge.
QWidget* BusinessAccountPage::_buildMemberListItem(const Json& member, bool isLight) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const QString id = group_rules::memberIdText(member);
  const QString own = json::textOr(json::first(_userData, {"username"}));
  // The user's username is compared with the member's id text, which prefers `userId`. Without the
  // empty test, a member with no id would match a user whose username is not loaded.
  const bool isOwn = !own.isEmpty() && id == own;
  const bool memberAdmin = group_rules::isGroupAdminRole(member.value("role", Json()));
  const Json* nameValue = json::first(member, {"name"});
  const QString name = nameValue ? json::textOr(nameValue) : id;

  auto* panel = new group_parts::FilledPanel(
      QuillonTheme::withAlpha(QuillonTheme::textColor(this), isLight ? 0.04 : 0.08), 16);
  panel->setObjectName(QStringLiteral("member_row_") + id);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(12);
  row->addWidget(
      _buildGroupAvatar(groupField(member, "profilePic"), isLight, name, 44, memberAdmin));
  auto* texts = new QVBoxLayout();
  texts->setSpacing(3);
  auto* first = new QHBoxLayout();
  first->setSpacing(6);
  QuillonTextLine* nameLine = group_parts::line(name, 15, 700, 1.0);
  nameLine->setObjectName(QStringLiteral("member_name"));
  first->addWidget(nameLine, 0);
  if (isOwn) {
    QuillonTextLine* you = group_parts::line(l10n.youLabel(), 13, 700, 1.0, group_parts::kBlue);
    you->setObjectName(QStringLiteral("member_you"));
    first->addWidget(you);
  }
  if (memberAdmin) {
    first->addWidget(
        new group_parts::Pill(group_rules::groupRoleBadge(member.value("role", Json())),
                              group_parts::kOrange, Qt::white));
  }
  first->addStretch(1);
  texts->addLayout(first);
  const QString detail = group_rules::memberDetailLine(member);
  // The second line is left out altogether when there is nothing to say, instead of leaving an
  // empty line in the row.
  if (!detail.isEmpty()) {
    QuillonTextLine* second = group_parts::line(detail, 12, 500, 0.55);
    second->setObjectName(QStringLiteral("member_detail"));
    texts->addWidget(second);
  }
  row->addLayout(texts, 1);
  // The actions button depends on the viewer's role and not on the role of the member shown. The
  // viewer's own row does not get one.
  if (_isCurrentGroupAdmin() && !isOwn) {
    QPointer self(this);
    QuillonButton* more = QuillonButton::icon(
        QuillonIcon{.icon = group_parts::extraIcon(Extra::Dots, QuillonTheme::textColor(this))},
        [self, isLight] {
          if (self) self->_showMemberActionsDialog(isLight);
        },
        QuillonIconButtonOptions{.isSecondary = true, .size = 32});
    more->setObjectName(QStringLiteral("member_more"));
    row->addWidget(more, 0, Qt::AlignVCenter);
  }
  return panel;
}

// Swaps the loading indicator for the list of members. Like _fillMembersSummary it takes its
// parameters by value and checks both page and body after the wait, since either can be gone.
QCoro::Task<void> BusinessAccountPage::_fillMembersList(QPointer<QWidget> body, qint64 groupId,
                                                        bool isLight) {
  QPointer self(this);
  const std::vector<Json> members = co_await _loadGroupMembers(groupId);
  if (!self || !body) co_return;
  // The cast is unchecked and relies on _showGroupMembersModal giving the body a QVBoxLayout. A
  // different layout there would need a change here too.
  auto* column = static_cast<QVBoxLayout*>(body->layout());
  // takeAt hands the item over to the caller, and deleting a layout item does not delete its
  // widget, so the two are released separately. deleteLater leaves the widget alive until control
  // returns to the event loop.
  while (QLayoutItem* item = column->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  auto* list = new QWidget();
  list->setObjectName(QStringLiteral("group_members_list"));
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(8);
  for (const Json& member : members) rows->addWidget(_buildMemberListItem(member, isLight));
  // Keeps a short list at the top instead of spreading its rows over the height.
  rows->addStretch(1);
  column->addWidget(group_parts::scrolling(list), 1);
}

// Shows the members sheet at once with a loading indicator and lets _fillMembersList replace it
// when the reply is in.
void BusinessAccountPage::_showGroupMembersModal(bool isLight, bool fromSettings) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // Coming from the settings sheet, that sheet is closed first, so the two are not stacked.
  if (fromSettings && _groupSettingsSheet) group_parts::closeSheetOf(_groupSettingsSheet);
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("group_members_sheet"));
  QVBoxLayout* outer =
      group_parts::sheetColumn(sheet, Symbol{QuillonGlyph::Persons}, l10n.groupMembers());
  auto* body = new QWidget();
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new TellumoLoadingIndicator(80), 0, Qt::AlignCenter);
  outer->addWidget(body, 1);
  // Started without waiting for it. The body goes along as a QPointer, so closing the sheet early
  // makes the fill stop after the load.
  _fillMembersList(QPointer<QWidget>(body), currentGroupId(), isLight);
  (void)QuillonBottomSheet::show(
      sheet, this,
      QuillonSheetOptions{.maxHeight = windowShare(this, 0.8), .flow = _groupSheetsFlow()});
}

void BusinessAccountPage::_showMemberActionsDialog(bool) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("member_actions_sheet"));
  // The symbol is an extra one, so its glyph is set to None and the Extra value names what to
  // paint.
  QVBoxLayout* column = group_parts::sheetColumn(
      sheet, Symbol{QuillonGlyph::None, Extra::Dots}, l10n.memberActions());
  QPointer self(this);
  QPointer<QWidget> guard(sheet);
  // Removing a member has no request behind it yet: the row says so and sends nothing.
  QuillonListTile* remove = QuillonListTile::destructive(
      QuillonIcon{.icon = group_parts::extraIcon(Extra::PersonMinus, group_parts::kRed)},
      l10n.removeFromGroup(), [self, guard] {
        // The sheet is closed before the notice is shown. The notice needs the page, so it is
        // skipped when the page is gone.
        group_parts::closeSheetOf(guard);
        if (self) {
          self->_showSafeNotification(AppLocalizations::ofOrEnglish(self).comingSoon(), false,
                                      true);
        }
      });
  remove->setObjectName(QStringLiteral("member_remove"));
  column->addWidget(remove);
  column->addStretch(1);
  (void)QuillonBottomSheet::show(
      sheet, this,
      QuillonSheetOptions{.maxHeight = windowShare(this, 0.55), .flow = _groupSheetsFlow()});
}

}  // namespace tellumo::app
