// The team group on the Account tab: the current group's load, the role rules over it, and
// the group card with its status panel, action tiles and the square avatar with an initial.
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "modules/business/pages/business_account/account_group_parts.h"
#include "modules/business/pages/business_account/account_group_rules.h"
#include "modules/business/pages/business_account/business_account_page.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/services/stored_token.h"
#include "shared/utils/base64_image.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/network_image_view.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

using group_parts::Extra;
using group_parts::Symbol;

// The initial on a rounded square.
class GroupInitialTile final : public QWidget {
 public:
  // The size is cut to whole pixels here, and paintEvent works from the resulting width, so corner
  // and letter scale with the tile and need no sizes of their own.
  GroupInitialTile(QString initial, double size, QColor ground, QColor ink)
      : _initial(std::move(initial)), _ground(ground), _ink(ink) {
    setFixedSize(int(size), int(size));
  }
  [[nodiscard]] QString initial() const { return _initial; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The corner and the letter both derive from the width: a 56 px tile gets a radius of 19.04
    // and a 17 px letter (17.92 cut down), a 42 px tile 14.28 and 13 px.
    const double radius = width() * 0.34;
    p.setPen(Qt::NoPen);
    p.setBrush(_ground);
    p.drawRoundedRect(QRectF(rect()), radius, radius);
    QFont font = p.font();
    // setPixelSize needs a value above zero. A tile of 3 px would give int(0.96) = 0, which the
    // lower bound lifts to 1.
    font.setPixelSize(std::max(1, int(width() * 0.32)));
    font.setBold(true);
    p.setFont(font);
    p.setPen(_ink);
    p.drawText(rect(), Qt::AlignCenter, _initial);
  }

 private:
  QString _initial;
  QColor _ground;
  QColor _ink;
};

// The person symbol a picture that cannot be shown leaves behind.
QWidget* groupPersonFallback(double size, bool isLight) {
  // The symbol takes 40% of the box, cut to whole pixels: 22 in a 56 px avatar, 16 in a 42 px one.
  // The ink is fixed by the caller's theme flag, black on light and white on dark.
  return new group_parts::SymbolBox(Symbol{QuillonGlyph::Person}, int(size), int(size * 0.4),
                                    group_parts::fixedInk(isLight ? Qt::black : Qt::white));
}

// Reads one field as text. When json::first finds nothing the result is an empty string, so
// callers can join it into a label without a check of their own.
QString groupText(const Json& record, const char* key) {
  const Json* value = json::first(record, {key});
  return value ? json::textOr(value) : QString();
}

}  // namespace

// Zero stands for two cases, no group at all and a group whose id is absent or not readable as an
// integer. Code that has to tell them apart must test _currentGroup or look up "id" itself, as
// _uploadGroupProfileImage does.
qint64 BusinessAccountPage::currentGroupId() const {
  const Json* id = json::first(_currentGroup, {"id"});
  return id ? json::integer(*id).value_or(0) : 0;
}

// Hands out the object that ties the group's sheets together, made on first use and owned by the
// page. _setCurrentGroup deletes it to end those sheets, and the next call here then makes a new
// one. That relies on the member reading as null once its object is gone.
QObject* BusinessAccountPage::_groupSheetsFlow() {
  if (!_groupSheets) _groupSheets = new QObject(this);
  return _groupSheets;
}

// Replaces the record and ends the old group's sheets if the group itself changed. Reloading group
// 7 as group 7 keeps them open; going from 7 to 9, or from 7 to no group, deletes their flow
// object. Going from no group to a first one deletes nothing, because `had` is false. It does not
// redraw, so callers follow it with _rebuild().
void BusinessAccountPage::_setCurrentGroup(Json group) {
  // Both facts about the old record must be taken before the move below overwrites it; read
  // afterwards, the id comparison would compare the new group with itself.
  const qint64 before = currentGroupId();
  const bool had = _currentGroup.is_object();
  _currentGroup = std::move(group);
  // A sheet still offering to leave or manage a group the seller is no longer in would act on
  // nothing (a second leave is refused), or come back after the next group's sheets close.
  if (had && (!_currentGroup.is_object() || currentGroupId() != before)) delete _groupSheets;
}

// The object test has to come first, since value() needs an object and _currentGroup holds null
// while there is no group. A record without a role passes a null role on to the rule.
bool BusinessAccountPage::_isCurrentGroupAdmin() const {
  if (!_currentGroup.is_object()) return false;
  return group_rules::isGroupAdminRole(_currentGroup.value("role", Json()));
}

// Fetches the current group and redraws the page. The page can be destroyed during either wait, so
// `self` is tested after each co_await before a member is touched. An object replaces the group,
// null clears it, and other outcomes leave both the record and the widgets as they are.
QCoro::Task<void> BusinessAccountPage::_loadCurrentGroup() {
  QPointer self(this);
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self) co_return;
  ApiRequest request;
  request.path = QStringLiteral("/business_groups/current");
  StoredToken::apply(request, token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  // Counted before the reply is judged, so a failed load counts as finished too; a load whose page
  // has gone does not.
  ++_groupLoadsFinished;
  // Only the backend's word that there is no group clears the one shown; a refused or broken
  // reply keeps it until a later load succeeds.
  if (reply.status != 200 || !reply.isObject() || reply.member("success") != Json(true)) {
    // The success test above compares with JSON true, so the number 1 or the string "true" also
    // ends here, even with status 200.
    consoleLine(QStringLiteral("⚠️ Group load failed (status %1)").arg(reply.status));
    co_return;
  }
  const Json group = reply.member("currentGroup");
  if (group.is_object()) {
    // Normalized before it is stored, so the card, the role rules and the sheets read their keys
    // from one form of the record.
    _setCurrentGroup(group_rules::normalizeGroupPayload(group));
  } else if (group.is_null()) {
    _setCurrentGroup(Json());
  } else {
    consoleLine(QStringLiteral("⚠️ Group load gave no group record"));
    co_return;
  }
  // Reached after an object or null alone; the other branches return early and spare the page a
  // needless rebuild.
  _rebuild();
}

// Picks one of three pictures from the trimmed reference: a tile with the label's initial, an
// image decoded from an inline data URI, or a view given a list of candidate URLs. `highlight` is
// for an avatar on the admin's dark panel and affects the initial tile alone.
QWidget* BusinessAccountPage::_buildGroupAvatar(const QString& reference, bool isLight,
                                                const QString& label, double size,
                                                bool highlight) {
  const QString trimmed = reference.trimmed();
  if (group_rules::groupAvatarShowsInitial(trimmed)) {
    // The highlighted ground equals the dark theme's, because the admin panel is dark in the light
    // theme as well. The ink follows the same split: black is used just for a plain tile in the
    // light theme.
    const QColor ground = highlight ? QColor(0x3A, 0x3A, 0x3C)
                          : isLight ? QColor(0xE5, 0xE5, 0xEA)
                                    : QColor(0x3A, 0x3A, 0x3C);
    const QColor ink = highlight || !isLight ? QColor(Qt::white) : QColor(Qt::black);
    auto* tile = new GroupInitialTile(group_rules::groupInitial(label), size, ground, ink);
    tile->setObjectName(QStringLiteral("group_avatar_initial"));
    return tile;
  }
  // The factor 0.34 is the one GroupInitialTile uses for its corners, so a group keeps the same
  // outline whether it has a picture or an initial. Change both together.
  auto* view = new NetworkImageView(NetworkImageOptions{.cornerRadius = size * 0.34});
  view->setObjectName(QStringLiteral("group_avatar_picture"));
  view->setFixedSize(int(size), int(size));
  // Set before either image source, so the fallback is already in place for inline data that does
  // not decode as well as for URLs.
  view->setFallback(groupPersonFallback(size, isLight));
  // The prefix test is case-sensitive. The payload is the text after the last comma; if strict
  // decoding rejects it, the view is returned without bytes instead of trying the data URI as an
  // address.
  if (trimmed.startsWith(QLatin1String("data:image"))) {
    const std::optional<QByteArray> bytes =
        base64_image::decodeStrict(base64_image::afterLastComma(trimmed));
    if (bytes) view->setImageBytes(*bytes);
    return view;
  }
  view->setCandidates(_buildImageUrlCandidates(trimmed));
  return view;
}

// Builds one tappable tile: symbol, upper-cased title and subtitle. `name` becomes the object name
// and is read as Latin-1, so keep it to plain ASCII. The callback is moved into the card and lives
// as long as the card's options do, which is why callers capture a guarded page pointer.
QWidget* BusinessAccountPage::_buildGroupActionCard(const QString& title, const QString& subtitle,
                                                    const group_parts::Symbol& symbol,
                                                    bool isLight, std::function<void()> onTap,
                                                    const char* name) {
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(6);
  column->addWidget(new group_parts::SymbolBox(
      symbol, 34, 20, group_parts::mutedInk(0.85),
      QuillonTheme::withAlpha(QuillonTheme::textColor(this), isLight ? 0.06 : 0.12), 10));
  column->addWidget(group_parts::line(title.toUpper(), 13, 800, 1.0));
  column->addWidget(group_parts::line(subtitle, 12, 500, 0.55));
  // The card's own padding is zero because the content column already carries its margins of 16
  // and 14; padding here would add to them.
  auto* card = new QuillonCard(
      content, QuillonCardOptions{.padding = QMargins(),
                                  .color = isLight ? QColor(255, 255, 255, 200)
                                                   : QColor(255, 255, 255, 14),
                                  .borderRadius = 18,
                                  .onTap = std::move(onTap)});
  card->setObjectName(QString::fromLatin1(name));
  return card;
}

// Builds the panel for three states: no group, ordinary member and admin. Without a group it shows
// the invitation texts and omits the pills and the settings button. The admin state swaps the
// colours for white on dark, since theme colours would be dark on dark in the light theme.
QWidget* BusinessAccountPage::_buildCurrentGroupStatus(bool isLight) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const bool inGroup = _currentGroup.is_object();
  const bool admin = _isCurrentGroupAdmin();
  // The record is read under the inGroup test, because value() on the null record would fail.
  const Json role = inGroup ? _currentGroup.value("role", Json()) : Json();
  const QString name = inGroup ? groupText(_currentGroup, "name") : QString();
  const std::optional<QColor> ink = admin ? std::optional<QColor>(Qt::white) : std::nullopt;

  // The admin's panel is dark in both themes; in the dark one an orange edge sets it apart.
  QWidget* panel = admin ? static_cast<QWidget*>(new group_parts::FilledPanel(
                               isLight ? QColor(0x11, 0x11, 0x13) : QColor(0x1C, 0x1C, 0x1E), 18,
                               QColor(0xFF, 0x95, 0x00, isLight ? 0 : 140)))
                         : new group_parts::FilledPanel(
                               QuillonTheme::withAlpha(QuillonTheme::textColor(this),
                                                       isLight ? 0.04 : 0.07),
                               18);
  panel->setObjectName(QString::fromLatin1(admin ? "group_status_highlighted" : "group_status"));
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(14, 14, 14, 14);
  row->setSpacing(14);
  // Without a group the picture reference is empty and the label is the fixed word "Group". Top
  // alignment holds the avatar beside the title when the text column grows taller.
  row->addWidget(_buildGroupAvatar(inGroup ? groupText(_currentGroup, "profileImage") : QString(),
                                   isLight, inGroup ? name : QStringLiteral("Group"), 56, admin),
                 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(4);
  QuillonTextLine* title = group_parts::line(inGroup ? name : l10n.noGroup(), 17, 700, 1.0, ink);
  title->setObjectName(QStringLiteral("group_title"));
  texts->addWidget(title);
  const QString subtitle =
      inGroup ? group_rules::groupRoleHeadline(role) + QStringLiteral(" • Code: ") +
                    groupText(_currentGroup, "code")
              : l10n.joinOrCreateGroup();
  // The cast is unchecked and depends on paragraph() returning a QLabel. The label type is needed
  // for the text colour and height changes below.
  auto* subtitleLabel = static_cast<QLabel*>(group_parts::paragraph(subtitle, 13, 0.6, false, this));
  if (ink) {
    // paragraph() is given no ink here, so the admin's colour goes in through a copy of the
    // palette: white at alpha 170 of 255, about two thirds.
    QPalette palette = subtitleLabel->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 255, 255, 170));
    subtitleLabel->setPalette(palette);
  }
  subtitleLabel->setObjectName(QStringLiteral("group_subtitle"));
  // Limits the subtitle to two lines plus 2 px of slack. With a line spacing of 16 that is 34 px,
  // and a longer text is cut off there instead of stretching the panel.
  subtitleLabel->setMaximumHeight(subtitleLabel->fontMetrics().lineSpacing() * 2 + 2);
  texts->addWidget(subtitleLabel);
  if (inGroup) {
    // A missing count takes the default 0, and a value that cannot be read as an integer also ends
    // as 0, so the pill has a number in either case.
    const qint64 count = json::integer(_currentGroup.value("memberCount", Json(0))).value_or(0);
    auto* pills = new QHBoxLayout();
    pills->setSpacing(6);
    const QColor pillGround =
        admin ? QColor(255, 255, 255, 36)
              : QuillonTheme::withAlpha(QuillonTheme::textColor(this), isLight ? 0.08 : 0.14);
    const QColor pillInk = admin ? QColor(Qt::white) : QuillonTheme::textColor(this);
    auto* badge = new group_parts::Pill(group_rules::groupRoleBadge(role), pillGround, pillInk);
    badge->setObjectName(QStringLiteral("group_status_badge"));
    pills->addWidget(badge);
    auto* members =
        new group_parts::Pill(QString::number(count) + QStringLiteral(" members"), pillGround,
                              pillInk);
    members->setObjectName(QStringLiteral("group_member_count"));
    pills->addWidget(members);
    pills->addStretch(1);
    texts->addSpacing(2);
    texts->addLayout(pills);
  }
  row->addLayout(texts, 1);
  if (inGroup) {
    QPointer self(this);
    QuillonButton* settings = QuillonButton::icon(
        QuillonIcon{QuillonGlyph::Settings},
        [self, isLight] {
          if (self) self->_showGroupSettingsModal(isLight);
        },
        admin ? QuillonIconButtonOptions{.backgroundColor = QColor(255, 255, 255, 38),
                                         .foregroundColor = QColor(Qt::white),
                                         .size = 36}
              : QuillonIconButtonOptions{.isSecondary = true, .size = 36});
    settings->setObjectName(QStringLiteral("group_settings_button"));
    row->addWidget(settings, 0, Qt::AlignVCenter);
  }
  return panel;
}

// Assembles the whole card from _currentGroup as it stands now: header, status panel and two
// tiles. Nothing here updates later; a changed group shows after the page is rebuilt. The header
// badge and the Members and Manage tiles belong to a group, the plus button and the Join and
// Explore tiles to having none.
QWidget* BusinessAccountPage::_buildGroupOverviewDashboard(bool isLight) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const bool inGroup = _currentGroup.is_object();
  auto* card = new group_parts::FrostPanel(isLight);
  card->setObjectName(QString::fromLatin1(inGroup ? "group_card_in_group" : "group_card_no_group"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(18, 16, 18, 18);
  column->setSpacing(14);

  auto* header = new QHBoxLayout();
  header->addWidget(group_parts::line(l10n.group(), 13, 800, 0.6), 1);
  // Copied into the callbacks below, which test it before opening a sheet on the page.
  QPointer self(this);
  if (inGroup) {
    // An admin's badge is white on orange. A member's is inverted text: the theme's text colour as
    // ground, with white letters in the light theme and black ones in the dark.
    auto* badge = new group_parts::Pill(
        group_rules::groupRoleBadge(_currentGroup.value("role", Json())),
        _isCurrentGroupAdmin() ? QColor(0xFF, 0x95, 0x00) : QuillonTheme::textColor(this),
        _isCurrentGroupAdmin() ? QColor(Qt::white) : (isLight ? QColor(Qt::white) : QColor(Qt::black)));
    badge->setObjectName(QStringLiteral("group_role_badge"));
    header->addWidget(badge);
  } else {
    QuillonButton* add = QuillonButton::icon(
        QuillonIcon{QuillonGlyph::Plus},
        [self, isLight] {
          if (self) self->_showCreateGroupModal(isLight);
        },
        QuillonIconButtonOptions{.size = 32});
    add->setObjectName(QStringLiteral("group_add_button"));
    header->addWidget(add);
  }
  column->addLayout(header);
  column->addWidget(_buildCurrentGroupStatus(isLight));

  auto* tiles = new QHBoxLayout();
  tiles->setSpacing(12);
  if (inGroup) {
    tiles->addWidget(_buildGroupActionCard(
                         QStringLiteral("Members"), QStringLiteral("See everyone in your group"),
                         Symbol{QuillonGlyph::Persons}, isLight,
                         [self, isLight] {
                           if (self) self->_showGroupMembersModal(isLight, false);
                         },
                         "group_tile_members"),
                     1);
    // Opens the same settings sheet as the gear button in the status panel, so a change to how
    // that sheet is opened has to be made in both places. The equal stretch of 1 gives the two
    // tiles the same share of the row.
    tiles->addWidget(_buildGroupActionCard(
                         QStringLiteral("Manage"), QStringLiteral("Open group settings"),
                         Symbol{QuillonGlyph::Settings}, isLight,
                         [self, isLight] {
                           if (self) self->_showGroupSettingsModal(isLight);
                         },
                         "group_tile_manage"),
                     1);
  } else {
    tiles->addWidget(_buildGroupActionCard(l10n.join(), l10n.findGroups(),
                                           Symbol{QuillonGlyph::PersonAdd}, isLight,
                                           [self, isLight] {
                                             if (self) self->_showJoinGroupModal(isLight);
                                           },
                                           "group_tile_join"),
                     1);
    // The compass is not a QuillonGlyph, so the glyph slot is None and the Extra slot names the
    // drawing.
    tiles->addWidget(_buildGroupActionCard(l10n.explore(), l10n.browse(),
                                           Symbol{QuillonGlyph::None, Extra::Compass}, isLight,
                                           [self, isLight] {
                                             if (self) self->_showExploreGroupsModal(isLight);
                                           },
                                           "group_tile_explore"),
                     1);
  }
  column->addLayout(tiles);
  return card;
}

}  // namespace tellumo::app
