// The ways into a group: the explore sheet, joining by code, creating one, the one-group rule
// both enforce, and the sheet that shows a new group's code.
#include <QFile>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

#include "modules/business/pages/business_account/account_group_parts.h"
#include "modules/business/pages/business_account/account_group_rules.h"
#include "modules/business/pages/business_account/business_account_page.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/stored_token.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

using group_parts::Extra;
using group_parts::Symbol;

// The match is case-sensitive, so "TLS alert" is caught but "tls alert" is not. _createGroup runs
// it over the transport error as well as the server's error text, to swap such wording for a
// message about the database.
bool mentionsTls(const QString& text) {
  return text.contains(QLatin1String("TLS")) || text.contains(QLatin1String("servername"));
}

// What the create sheet holds while it is open.
struct CreateSheetState {
  // Stays unset until the image picker reports a path, and a second choice overwrites the first.
  // Unset means _createGroup adds no image part to its request.
  std::optional<QString> imagePath;
  bool nameMissing = false;
};

}  // namespace

// Builds a caption over a text field and returns the widget that holds both. Callers rename that
// outer widget and reach the inner parts by type or by the names "field_label" and "field_input",
// so those names and the single text field per host have to stay.
QWidget* BusinessAccountPage::_buildGroupInputField(const QString& label, const QString& hint,
                                                    bool isLight, bool hasError, int maxLines) {
  auto* host = new QWidget();
  auto* column = new QVBoxLayout(host);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  QuillonTextLine* caption =
      group_parts::line(label, 13, 700, hasError ? 1.0 : 0.7,
                        hasError ? std::optional<QColor>(group_parts::kRed) : std::nullopt);
  caption->setObjectName(QStringLiteral("field_label"));
  column->addWidget(caption);
  QuillonTextFieldOptions options;
  options.hint = hint;
  options.maxLines = maxLines;
  // A field of several lines opens at its full height: with maxLines 3 it is three lines high even
  // while empty.
  if (maxLines > 1) options.minLines = maxLines;
  options.textCapitalization = QuillonCapitalization::None;
  // The fill is worked out once, here. The host has no parent yet, so the theme colour is asked of
  // the page instead.
  if (hasError) options.fillColor = QuillonTheme::withAlpha(group_parts::kRed, 0.08);
  else options.fillColor = QuillonTheme::withAlpha(QuillonTheme::textColor(this), isLight ? 0.05 : 0.1);
  auto* field = new QuillonTextField(options);
  field->setObjectName(QStringLiteral("field_input"));
  column->addWidget(field);
  return host;
}

void BusinessAccountPage::_showExploreGroupsModal(bool) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("explore_groups_sheet"));
  QVBoxLayout* column = group_parts::sheetColumn(sheet, Symbol{QuillonGlyph::None, Extra::Compass},
                                                 l10n.exploreGroups());
  column->addSpacing(12);
  column->addWidget(new group_parts::SymbolBox(Symbol{QuillonGlyph::None, Extra::Compass}, 80, 64,
                                               group_parts::mutedInk(0.5)),
                    0, Qt::AlignHCenter);
  QuillonTextLine* soon = group_parts::line(l10n.comingSoon(), 20, 800, 1.0);
  soon->setAlignment(Qt::AlignCenter);
  column->addWidget(soon);
  column->addWidget(group_parts::paragraph(l10n.groupDiscoveryComingSoon(), 14, 0.6, true, this));
  column->addSpacing(12);
  // Button callbacks hold the sheet through a QPointer, which turns null when the sheet is
  // deleted. closeSheetOf does nothing on null, so a late tap is harmless.
  QPointer<QWidget> guard(sheet);
  column->addWidget(group_parts::button(
      l10n.close(), [guard] { group_parts::closeSheetOf(guard); }, true, "explore_close"));
  // The sheet may take up to seven tenths of the window: a window 800 high gives 560.
  const double height = window() ? window()->height() * 0.7 : 560.0;
  (void)QuillonBottomSheet::show(sheet, this, QuillonSheetOptions{.maxHeight = height});
}

// Only collects the code. Checking it, asking about a current group and sending the request are
// all left to _joinGroup, so an empty code closes the sheet first and is reported afterwards.
void BusinessAccountPage::_showJoinGroupModal(bool isLight) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("join_group_sheet"));
  QVBoxLayout* column =
      group_parts::sheetColumn(sheet, Symbol{QuillonGlyph::PersonAdd}, l10n.joinGroup());
  QWidget* field = _buildGroupInputField(l10n.groupCode(), l10n.eightDigitCode(), isLight);
  field->setObjectName(QStringLiteral("join_code"));
  column->addWidget(field);
  QPointer self(this);
  QPointer<QWidget> guard(sheet);
  QPointer<QuillonTextField> input = field->findChild<QuillonTextField*>();
  column->addWidget(group_parts::button(
      l10n.joinGroup(),
      [self, guard, input] {
        // The text is copied out before the sheet is closed, because the field lives inside the
        // sheet and may go with it.
        const QString code = input ? input->text().trimmed() : QString();
        group_parts::closeSheetOf(guard);
        // The returned task is not awaited. A QCoro task starts running when called and carries on
        // by itself, so the callback ends here while the join continues.
        if (self) self->_joinGroup(code);
      },
      false, "join_confirm"));
  column->addWidget(group_parts::button(
      l10n.cancel(), [guard] { group_parts::closeSheetOf(guard); }, true, "join_cancel"));
  (void)QuillonBottomSheet::show(sheet, this);
}

// Answers whether the caller may go on. Without a current group it is true at once, with no sheet;
// an admin gets a notification and false; any other member is asked. It does not leave the group
// itself: _joinGroup passes that on as forceLeave, and _createGroup calls _leaveGroup.
QCoro::Task<bool> BusinessAccountPage::_confirmLeavingForOtherGroup(bool forJoin) {
  QPointer self(this);
  if (!_currentGroup.is_object()) co_return true;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  if (_isCurrentGroupAdmin()) {
    _showSafeNotification(
        l10n.tr(QStringLiteral(
            "Admins cannot leave the group. Transfer admin role first or delete the group.")),
        true);
    co_return false;
  }
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("already_in_group_sheet"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(20, 24, 20, 20);
  column->setSpacing(12);
  column->addWidget(new group_parts::SymbolBox(Symbol{QuillonGlyph::Warning}, 64, 48,
                                               group_parts::fixedInk(QColor(0xFF, 0x95, 0x00))),
                    0, Qt::AlignHCenter);
  QuillonTextLine* title = group_parts::line(l10n.alreadyInGroupLeaveFirst(), 20, 800, 1.0);
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  column->addWidget(group_parts::paragraph(
      forJoin ? l10n.leaveCurrentGroupAndJoin() : l10n.leaveCurrentGroupAndCreate(), 14, 0.7, true,
      this));
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(12);
  QPointer<QWidget> guard(sheet);
  // Both buttons close the sheet with a value, which becomes the answer awaited below: false here,
  // true from the confirming button.
  buttons->addWidget(group_parts::button(
      l10n.cancel(), [guard] { group_parts::closeSheetWith(guard, false); }, true,
      "already_in_group_cancel"));
  buttons->addWidget(group_parts::button(
      forJoin ? l10n.leaveAndJoin() : l10n.leaveAndCreate(),
      [guard] { group_parts::closeSheetWith(guard, true); }, false, "already_in_group_confirm"));
  column->addLayout(buttons);
  QCoro::Task<Json> shown = QuillonBottomSheet::show(sheet, this);
  const Json answer = co_await shown;
  // The page may have been destroyed while the sheet was open; the caller then gets a no and
  // stops.
  if (!self) co_return false;
  // Only a JSON true counts as consent. Any other answer, null included, reads as a refusal.
  co_return answer == Json(true);
}

// Takes the code by value, since the coroutine outlives the call that started it and a reference
// could dangle after the first wait. The steps run in a fixed order: check the code, ask about
// leaving, fetch the token, send, then reload the group.
QCoro::Task<void> BusinessAccountPage::_joinGroup(QString code) {
  QPointer self(this);
  // Tested before anything else, so a blank code never brings up the question about leaving the
  // current group.
  if (code.trimmed().isEmpty()) {
    _showSafeNotification(AppLocalizations::ofOrEnglish(this).pleaseEnterGroupCode(), true);
    co_return;
  }
  // A member moves in one step: the backend leaves the old group only once the code is known,
  // so a wrong code keeps the seller where they were.
  const bool moving = _currentGroup.is_object();
  // The flag above is read before this wait, so the request carries the same membership state that
  // decided whether the user was asked.
  const bool confirmed = co_await _confirmLeavingForOtherGroup(true);
  // The page can be deleted while the coroutine is suspended, so self is tested after a wait and
  // before members are used again.
  if (!self || !confirmed) co_return;
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self) co_return;
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/business_groups/join");
  // A member entering " 12345678 " sends code "12345678" with forceLeave true; a seller without a
  // group sends the same code with false.
  request.body = Json{{"code", code.trimmed().toStdString()}, {"forceLeave", moving}};
  StoredToken::apply(request, token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const Json error = reply.member("error");
  // Three cases count as a broken reply: no answer, a body that is not JSON, and an error that is
  // neither null nor text on a status other than 200. So a 400 whose error is an object ends here,
  // while a 200 with the same body still counts as joined.
  if (!reply.answered() || !reply.hasJson() || (!error.is_null() && !error.is_string() &&
                                                reply.status != 200)) {
    // The earliest cause wins: a transport failure is named before a parse failure, and the wrong
    // type of error comes last.
    const QString why = !reply.answered() ? reply.error
                        : !reply.hasJson() ? reply.jsonError
                                           : QStringLiteral("error is not a text");
    _showSafeNotification(l10n.errorJoiningGroup() + QStringLiteral(": ") + why, true);
    co_return;
  }
  if (reply.status == 200) {
    const Json name = reply.member("groupName");
    // A groupName that is missing or not text leaves this empty, which selects the message without
    // a name.
    const QString shown =
        name.is_string() ? QString::fromStdString(name.get<std::string>()) : QString();
    _showSafeNotification(shown.isEmpty()
                              ? QStringLiteral("Successfully joined the group!")
                              : QStringLiteral("Successfully joined group \"") + shown +
                                    QStringLiteral("\"!"));
    // Nothing of the page is touched after this wait, so self needs no further test.
    co_await _loadCurrentGroup();
    co_return;
  }
  // Any other status is a refusal. The server's own text is shown if it sent one; an absent or
  // null error falls back to the general message.
  _showSafeNotification(error.is_string() ? QString::fromStdString(error.get<std::string>())
                                          : l10n.failedToJoinGroup(),
                        true);
}

// Builds the form for a new group. The name is checked in the sheet, which stays open until there
// is one; the rest is handed to _createGroup once the sheet has been closed.
void BusinessAccountPage::_showCreateGroupModal(bool isLight) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // Shared ownership, because the image callback and the confirm button both use the state long
  // after this method has returned.
  auto state = std::make_shared<CreateSheetState>();
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("create_group_sheet"));
  QVBoxLayout* outer =
      group_parts::sheetColumn(sheet, Symbol{QuillonGlyph::Plus}, l10n.createGroup());
  auto* body = new QWidget();
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  QPointer self(this);
  QPointer<QWidget> guard(sheet);
  // The tile's end: the chevron until an image is chosen, then a green check mark.
  auto* trailing = new QWidget();
  auto* ends = new QHBoxLayout(trailing);
  ends->setContentsMargins(0, 0, 0, 0);
  auto* chevron = new group_parts::SymbolBox(Symbol{QuillonGlyph::ChevronRight}, 22, 16,
                                             group_parts::mutedInk(0.4));
  chevron->setObjectName(QStringLiteral("create_image_chevron"));
  ends->addWidget(chevron);
  auto* check = new group_parts::SymbolBox(Symbol{QuillonGlyph::CheckCircleFilled}, 22, 20,
                                           group_parts::fixedInk(group_parts::kGreen));
  check->setObjectName(QStringLiteral("create_image_check"));
  // Chevron and check mark sit in the same row from the start, and the visible one is switched by
  // hiding and showing.
  check->hide();
  ends->addWidget(check);
  // The tap handler is left empty at first, because it needs pointers to the tile and the check
  // mark, and the tile does not exist until this call returns.
  QWidget* imageTile = _buildGroupModalOption(
      Symbol{QuillonGlyph::None, Extra::Camera}, l10n.groupImage(), l10n.optional(), isLight,
      {}, trailing);
  imageTile->setObjectName(QStringLiteral("create_image"));
  QPointer<QWidget> tileGuard(imageTile);
  QPointer<QWidget> checkGuard(check);
  // The cast is unchecked and relies on _buildGroupModalOption returning a QuillonTap. If that
  // method ever returns another widget type, this line has to change with it.
  static_cast<QuillonTap*>(imageTile)->setOptions(QuillonTapOptions{
      .onTap =
          [self, state, tileGuard, checkGuard, isLight] {
            if (!self) return;
            self->_showGroupProfileImageOptions(
                isLight, [state, tileGuard, checkGuard, self](const QString& path) {
                  // Stored before the widget guards are tested, so the choice is kept even if the
                  // tile is already gone.
                  state->imagePath = path;
                  if (!tileGuard || !checkGuard) return;
                  if (auto* subtitle = tileGuard->findChild<QuillonTextLine*>(
                          QStringLiteral("option_subtitle"))) {
                    subtitle->setText(AppLocalizations::ofOrEnglish(self).selected());
                  }
                  // The check mark takes the chevron's place.
                  for (QWidget* sibling : checkGuard->parentWidget()->findChildren<QWidget*>(
                           QString(), Qt::FindDirectChildrenOnly)) {
                    // The chevron is found by the object name given to it above; renaming one
                    // without the other would leave both symbols showing.
                    if (sibling->objectName() == QLatin1String("create_image_chevron")) {
                      sibling->hide();
                    }
                  }
                  checkGuard->show();
                });
          },
      .borderRadius = 14});
  column->addWidget(imageTile);

  QWidget* name = _buildGroupInputField(l10n.groupName(), l10n.requiredField(), isLight);
  name->setObjectName(QStringLiteral("create_name"));
  column->addWidget(name);
  QWidget* description =
      _buildGroupInputField(l10n.description(), l10n.optional(), isLight, false, 3);
  description->setObjectName(QStringLiteral("create_description"));
  column->addWidget(description);
  QWidget* website = _buildGroupInputField(l10n.website(), l10n.optional(), isLight);
  website->setObjectName(QStringLiteral("create_website"));
  column->addWidget(website);

  // Gives the trimmed text of the field inside a host, or an empty string if the host or its field
  // is gone. A name made only of spaces therefore counts as missing.
  const auto textOf = [](QWidget* host) {
    auto* field = host ? host->findChild<QuillonTextField*>() : nullptr;
    return field ? field->text().trimmed() : QString();
  };
  QPointer<QWidget> nameGuard(name);
  QPointer<QWidget> descriptionGuard(description);
  QPointer<QWidget> websiteGuard(website);
  column->addWidget(group_parts::button(
      l10n.createGroup(),
      [self, guard, state, nameGuard, descriptionGuard, websiteGuard, textOf, isLight] {
        state->nameMissing = false;
        const QString groupName = textOf(nameGuard);
        if (!groupName.isEmpty()) {
          // All three texts are read before the sheet closes, since their fields belong to it.
          const QString about = textOf(descriptionGuard);
          const QString site = textOf(websiteGuard);
          group_parts::closeSheetOf(guard);
          if (self) self->_createGroup(groupName, about, site, state->imagePath);
          return;
        }
        state->nameMissing = true;
        // The error look: a red label over a faintly red field; typing keeps it.
        if (nameGuard) {
          if (auto* caption = nameGuard->findChild<QuillonTextLine*>(QStringLiteral("field_label"))) {
            // line() fixes a label's colour choice when the label is made, so the caption is
            // exchanged for a new red one with the same text.
            const QString text = caption->text();
            auto* layout = static_cast<QVBoxLayout*>(nameGuard->layout());
            auto* red = group_parts::line(text, 13, 700, 1.0, group_parts::kRed);
            // The new name differs from "field_label", so a second press with an empty name finds
            // no caption to replace and leaves the red one in place.
            red->setObjectName(QStringLiteral("field_label_error"));
            // replaceWidget hands back the old layout item, which the caller owns. Deleting the
            // item does not delete the caption, so that is released separately, once control is
            // back in the event loop.
            delete layout->replaceWidget(caption, red);
            caption->deleteLater();
          }
          if (auto* field = nameGuard->findChild<QuillonTextField*>()) {
            // Works on a copy of the field's current options, so the hint and line counts survive
            // and only the fill changes.
            QuillonTextFieldOptions options = field->options();
            options.fillColor = QuillonTheme::withAlpha(group_parts::kRed, 0.08);
            field->setOptions(options);
          }
        }
        Q_UNUSED(isLight);
        if (self) {
          self->_showSafeNotification(AppLocalizations::ofOrEnglish(self).pleaseEnterGroupName(),
                                      true);
        }
      },
      false, "create_confirm"));
  column->addWidget(group_parts::button(
      l10n.cancel(), [guard] { group_parts::closeSheetOf(guard); }, true, "create_cancel"));
  column->addStretch(1);
  // The stretch of 1 gives the form the height left under the title, so the title row stays put
  // while the form scrolls.
  outer->addWidget(group_parts::scrolling(body), 1);
  // Eight window heights: only the sheet entry point's own bound is left.
  const double height = window() ? window()->height() * 8.0 : 7200.0;
  (void)QuillonBottomSheet::show(sheet, this, QuillonSheetOptions{.maxHeight = height});
}

// Creates the group from values copied out of the sheet. Unlike _joinGroup, which moves with one
// request, leaving is a step of its own here and has to succeed before the create request is
// built. The arguments are held by value because they are used after several waits.
QCoro::Task<void> BusinessAccountPage::_createGroup(QString name, QString description,
                                                    QString website,
                                                    std::optional<QString> imagePath) {
  QPointer self(this);
  const bool confirmed = co_await _confirmLeavingForOtherGroup(false);
  if (!self || !confirmed) co_return;
  // The group is looked at again, because it may have changed while the question was open; with no
  // group left there is nothing to leave.
  if (_currentGroup.is_object()) {
    const bool left = co_await _leaveGroup();
    if (!self || !left) co_return;
  }
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self) co_return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/business_groups/create");
  // The body is sent as multipart parts, so the JSON content type is switched off.
  request.jsonContentType = false;
  StoredToken::apply(request, token);
  request.parts = {MultipartPart::field(QStringLiteral("groupName"), name)};
  // Empty optional texts are left out altogether, so the server sees no such part instead of a
  // blank one.
  if (!description.isEmpty()) {
    request.parts.append(MultipartPart::field(QStringLiteral("description"), description));
  }
  if (!website.isEmpty()) {
    request.parts.append(MultipartPart::field(QStringLiteral("website"), website));
  }
  if (imagePath && !imagePath->isEmpty()) {
    QFile file(*imagePath);
    // A chosen image that cannot be opened ends the method before the create request is sent; the
    // group is not created without it.
    if (!file.open(QIODevice::ReadOnly)) {
      _showSafeNotification(l10n.networkError(), true);
      co_return;
    }
    // The part carries only the last piece of the path: "/home/a/logo.png" is sent as "logo.png".
    request.parts.append(MultipartPart::file(
        QStringLiteral("profileImage"), imagePath->section(QLatin1Char('/'), -1), file.readAll(),
        QStringLiteral("image/") + _getImageExtension(*imagePath)));
  }
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  const AppLocalizations& now = AppLocalizations::ofOrEnglish(this);
  if (!reply.answered()) {
    _showSafeNotification(mentionsTls(reply.error) ? now.databaseContactSupport()
                                                   : now.networkError(),
                          true);
    co_return;
  }
  if (reply.status == 201 || reply.status == 200) {
    // The group exists whatever the body says; without a code the sheet names none.
    const Json group = reply.member("group");
    const Json code = group.is_object() ? group.value("code", Json()) : Json();
    // Only a non-empty text is shown as the code. A body with the number 12345678 in place of
    // "12345678", or with no group object, gives the unknown label.
    const QString shown = code.is_string() && !code.get<std::string>().empty()
                              ? QString::fromStdString(code.get<std::string>())
                              : now.unknownLabel();
    _showSafeNotification(now.groupCreatedSuccessfully());
    // Shown without waiting for it to close, so the reload below starts while the sheet is still
    // up.
    _showGroupCreatedSuccessModal(shown);
    co_await _loadCurrentGroup();
    co_return;
  }
  const Json error = reply.member("error");
  // Past this point the body is an object whose error is text, null or absent. A 500 with an HTML
  // page, for example, stops here with the general server message.
  if (!reply.isObject() || (!error.is_null() && !error.is_string())) {
    _showSafeNotification(now.serverError(), true);
    co_return;
  }
  QString message =
      error.is_string() ? QString::fromStdString(error.get<std::string>()) : now.failedToCreateGroup();
  if (mentionsTls(message)) message = now.databaseConnectionError();
  // A conflict can mean the seller is already in a group, which the page may not know yet. The
  // group is reloaded to find out: if there is one, the message says to leave it first, otherwise
  // the text chosen above stands.
  if (reply.status == 409) {
    co_await _loadCurrentGroup();
    if (!self) co_return;
    if (_currentGroup.is_object()) message = now.alreadyInGroupPleaseLeave();
  }
  _showSafeNotification(message, true);
}

// Shows the new code, or the unknown label passed in its place. The sheet is opened as not
// dismissible, so the user leaves it through its button.
void BusinessAccountPage::_showGroupCreatedSuccessModal(const QString& code) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("group_created_sheet"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(24, 28, 24, 24);
  column->setSpacing(12);
  column->addWidget(new group_parts::SymbolBox(Symbol{QuillonGlyph::CheckCircleFilled}, 72, 60,
                                               group_parts::fixedInk(group_parts::kGreen)),
                    0, Qt::AlignHCenter);
  QuillonTextLine* title = group_parts::line(l10n.groupCreatedMessage(), 22, 800, 1.0);
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  column->addWidget(group_parts::paragraph(l10n.groupCreatedDesc(), 14, 0.6, true, this));
  column->addSpacing(8);
  QuillonTextLine* label = group_parts::line(l10n.groupCode(), 13, 700, 0.55);
  label->setAlignment(Qt::AlignCenter);
  column->addWidget(label);
  // Built directly instead of through line(), which leaves the third style value unset; the code
  // needs it at 6.0.
  auto* shown = new QuillonTextLine(code, [](const QWidget*) {
    return QuillonTextStyle{34, 800, 6.0, group_parts::kGreen};
  });
  shown->setObjectName(QStringLiteral("group_created_code"));
  shown->setAlignment(Qt::AlignCenter);
  column->addWidget(shown);
  column->addWidget(group_parts::paragraph(l10n.shareCodeToInvite(), 13, 0.55, true, this));
  column->addSpacing(8);
  QPointer<QWidget> guard(sheet);
  column->addWidget(group_parts::button(
      l10n.gotIt(), [guard] { group_parts::closeSheetOf(guard); }, false, "group_created_ok"));
  (void)QuillonBottomSheet::show(sheet, this, QuillonSheetOptions{.isDismissible = false});
}

}  // namespace tellumo::app
