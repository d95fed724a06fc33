// Changes to the group from inside: leaving, deleting, handing the admin role over and the
// group picture (its source sheet, the pick and the upload).
#include <QFile>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "modules/business/pages/business_account/account_group_parts.h"
#include "modules/business/pages/business_account/account_group_rules.h"
#include "modules/business/pages/business_account/business_account_page.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/image_picker.h"
#include "shared/services/stored_token.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

using group_parts::Extra;
using group_parts::Symbol;

// Built once, on the first call, and handed to tr() as it stands. A change of wording therefore
// also changes the text that tr() is asked for.
const QString& adminSentence() {
  static const QString sentence = QStringLiteral(
      "Admins cannot leave the group. Transfer admin role first or delete the group.");
  return sentence;
}

// The reply's `error`, else its `message`, else `fallback`.
QString changeFailure(const ApiResponse& reply, const QString& fallback) {
  // Only a JSON string counts. For {"error": {"code": 1}, "message": "Busy"} the object under
  // "error" is passed over and "Busy" is returned; with neither key holding a string, the caller's
  // translated fallback is used.
  for (const char* key : {"error", "message"}) {
    const Json value = reply.member(key);
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  }
  return fallback;
}

// Why an answer is no answer at all: no connection, or a body that is not JSON.
std::optional<QString> changeException(const ApiResponse& reply) {
  // An unanswered request is tested first, as it has no body to judge. An empty body is not an
  // exception: a 500 without content gives nullopt, and the caller goes on to changeFailure() and
  // its fallback text.
  if (!reply.answered()) return reply.error;
  if (!reply.body.isEmpty() && !reply.hasJson()) return reply.jsonError;
  return std::nullopt;
}

// The end both confirmations share: the red symbol, what it means, confirm and cancel; then shown.
void finishGroupConfirmation(QWidget* sheet, QVBoxLayout* column, const Symbol& symbol,
                             const QString& consequence, const QString& confirmLabel,
                             const std::string& name, QWidget* page, QObject* flow,
                             std::function<void()> confirm) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(page);
  column->addWidget(
      new group_parts::SymbolBox(symbol, 72, 56, group_parts::fixedInk(group_parts::kRed)), 0,
      Qt::AlignHCenter);
  column->addWidget(group_parts::paragraph(consequence, 14, 0.7, true, page));
  // The button callbacks hold the sheet through a QPointer, so a press that arrives after the
  // sheet has been destroyed sees null and not a dangling address.
  QPointer<QWidget> guard(sheet);
  column->addWidget(group_parts::button(
      confirmLabel,
      [guard, confirm = std::move(confirm)] {
        // The sheet is closed before the action starts, so the notification and the rebuild that
        // may follow do not happen beneath an open confirmation.
        group_parts::closeSheetOf(guard);
        confirm();
      },
      false, (name + "_confirm").c_str(), true));
  // The object name comes from a temporary string that lives until this statement ends, so
  // button() has to copy it and must not keep the pointer.
  column->addWidget(group_parts::button(
      l10n.cancel(), [guard] { group_parts::closeSheetOf(guard); }, true,
      (name + "_cancel").c_str()));
  (void)QuillonBottomSheet::show(sheet, page, QuillonSheetOptions{.flow = flow});
}

}  // namespace

// Asks before leaving. The theme flag is unnamed because nothing here depends on it. The actual
// request starts in _leaveGroup once the confirm button is pressed.
void BusinessAccountPage::_showLeaveGroupDialog(bool) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("leave_group_sheet"));
  QVBoxLayout* column =
      group_parts::sheetColumn(sheet, Symbol{QuillonGlyph::None, Extra::Exit}, l10n.leaveGroup());
  // A record without a name still gives a readable question, with the translated "this group" text
  // between the quotes.
  const Json* name = json::first(_currentGroup, {"name"});
  QuillonTextLine* quoted = group_parts::line(
      QLatin1Char('"') + (name ? json::textOr(name) : l10n.thisGroup()) + QLatin1Char('"'), 16,
      700, 0.8);
  quoted->setObjectName(QStringLiteral("leave_group_name"));
  quoted->setAlignment(Qt::AlignCenter);
  column->addWidget(quoted);
  // Passing the shared flow ties the sheet to the present group: when _setCurrentGroup switches or
  // clears the group, it deletes that object and the question does not outlive its subject.
  finishGroupConfirmation(sheet, column, Symbol{QuillonGlyph::None, Extra::Exit},
                          l10n.loseAccessGroupContent(), l10n.leaveGroup(), "leave_group", this,
                          _groupSheetsFlow(), [self = QPointer(this)] {
                            // The returned task is dropped on purpose-free terms: a QCoro task
                            // starts at once and keeps running without its handle, and the result
                            // is not needed because _leaveGroup reports the outcome itself.
                            if (self) self->_leaveGroup();
                          });
}

// Leaves the current group and yields true only after a 200. An admin is turned away before any
// request is made, with a message naming the two ways out. The other failures show either the
// transport or parse error, or the backend's own words.
QCoro::Task<bool> BusinessAccountPage::_leaveGroup() {
  QPointer self(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  if (_isCurrentGroupAdmin()) {
    _showSafeNotification(l10n.tr(adminSentence()), true);
    co_return false;
  }
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self) co_return false;
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/business_groups/leave");
  // The request has no body, so no JSON content type is announced.
  request.jsonContentType = false;
  StoredToken::apply(request, token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return false;
  // Looked up again after the waits, so the messages use the localizations in force now and no
  // reference from before the suspensions is relied on.
  const AppLocalizations& now = AppLocalizations::ofOrEnglish(this);
  if (reply.status == 200) {
    _showSafeNotification(now.successfullyLeftGroup());
    // The group is cleared and the page redrawn before the reload. If that reload fails,
    // _loadCurrentGroup keeps what it finds, which is now "no group" and not the group just left.
    // Clearing also ends the group's open sheets.
    _setCurrentGroup(Json());
    _rebuild();
    co_await _loadCurrentGroup();
    co_return true;
  }
  // Tested after the 200 branch, so a 200 whose body is not JSON still counts as having left.
  if (const std::optional<QString> error = changeException(reply)) {
    _showSafeNotification(now.errorLeavingGroup() + QStringLiteral(": ") + *error, true);
    co_return false;
  }
  _showSafeNotification(changeFailure(reply, now.failedToLeaveGroup()), true);
  co_return false;
}

// The same confirmation as for leaving, with a warning line added before the shared ending. The
// delete_group prefix yields the button names delete_group_confirm and delete_group_cancel.
void BusinessAccountPage::_showDeleteGroupDialog(bool) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("delete_group_sheet"));
  QVBoxLayout* column =
      group_parts::sheetColumn(sheet, Symbol{QuillonGlyph::Trash}, l10n.deleteGroup());
  column->addWidget(group_parts::paragraph(l10n.thisActionCannotBeUndone(), 14, 0.6, true, this));
  finishGroupConfirmation(sheet, column, Symbol{QuillonGlyph::Trash},
                          l10n.allMembersWillBeRemoved(), l10n.deleteGroup(), "delete_group", this,
                          _groupSheetsFlow(), [self = QPointer(this)] {
                            if (self) self->_deleteGroup();
                          });
}

// Deletes the group by id and then follows the steps of _leaveGroup: notify, clear, redraw,
// reload. Failures leave the record and the card unchanged.
QCoro::Task<void> BusinessAccountPage::_deleteGroup() {
  QPointer self(this);
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self) co_return;
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/business_groups/") + ApiClient::segment(currentGroupId()) +
                 QStringLiteral("/delete");
  StoredToken::apply(request, token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  if (reply.status == 200) {
    _showSafeNotification(l10n.groupDeletedSuccessfully());
    // Cleared locally first for the same reason as after leaving: a failed reload must not leave
    // the deleted group on the card.
    _setCurrentGroup(Json());
    _rebuild();
    co_await _loadCurrentGroup();
    co_return;
  }
  if (const std::optional<QString> error = changeException(reply)) {
    _showSafeNotification(l10n.errorDeletingGroup() + QStringLiteral(": ") + *error, true);
    co_return;
  }
  _showSafeNotification(changeFailure(reply, l10n.failedToDeleteGroup()), true);
}

// Loads the members, narrows them to those who may take over and shows a sheet with one row for
// each. Tapping a row starts the transfer straight away, without a further question. An empty
// member list and a list with nobody eligible end early with different messages.
QCoro::Task<void> BusinessAccountPage::_showTransferOwnershipDialog(bool isLight) {
  QPointer self(this);
  // The settings sheet is closed before the wait, so it is not left open over the page while the
  // members load.
  if (_groupSettingsSheet) group_parts::closeSheetOf(_groupSettingsSheet);
  const std::vector<Json> members = co_await _loadGroupMembers(currentGroupId());
  if (!self) co_return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  if (members.empty()) {
    _showSafeNotification(l10n.noMembersTransfer(), true);
    co_return;
  }
  // The rule works on one JSON array, while the loader returns a vector, so the members are copied
  // across in their order.
  Json list = Json::array();
  for (const Json& member : members) list.push_back(member);
  const Json eligible =
      group_rules::eligibleSuccessors(list, json::textOr(json::first(_userData, {"username"})));
  if (eligible.empty()) {
    _showSafeNotification(l10n.noEligibleMembers(), true);
    co_return;
  }
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("transfer_sheet"));
  QVBoxLayout* outer =
      group_parts::sheetColumn(sheet, Symbol{QuillonGlyph::Refresh}, l10n.transferOwnership());
  outer->addWidget(group_parts::paragraph(l10n.selectMemberToTransfer(), 14, 0.6, false, this));
  auto* list_ = new QWidget();
  auto* rows = new QVBoxLayout(list_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(8);
  QPointer<QWidget> guard(sheet);
  for (const Json& member : eligible) {
    // The id is the fallback for both texts. A member with userId "42", no name and an empty
    // username is shown as "42", and the handle is formatted from "42" as well.
    const QString userId = json::textOr(json::first(member, {"userId"}));
    const Json* nameValue = json::first(member, {"name"});
    const QString name = nameValue ? json::textOr(nameValue) : userId;
    auto* panel = new group_parts::FilledPanel(
        QuillonTheme::withAlpha(QuillonTheme::textColor(this), isLight ? 0.04 : 0.08), 14);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(
        _buildGroupAvatar(json::textOr(json::first(member, {"profilePic"})), isLight, name, 42));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(group_parts::line(name, 15, 700, 1.0));
    const Json* handleSource = json::first(member, {"username"});
    const QString handle = group_rules::formatUsernameHandle(
        handleSource && !json::textOr(handleSource).isEmpty() ? *handleSource
                                                              : Json(userId.toStdString()));
    // The formatter may return an empty handle; the row then has the name alone instead of a blank
    // second line.
    if (!handle.isEmpty()) texts->addWidget(group_parts::line(handle, 12, 500, 0.55));
    row->addLayout(texts, 1);
    row->addWidget(new group_parts::SymbolBox(Symbol{QuillonGlyph::ChevronRight}, 20, 16,
                                              group_parts::mutedInk(0.4)));
    // The callback keeps its own copy of userId, since the loop's variable is gone when the row is
    // tapped. The sheet is closed through its own guard first, and the page is tested separately
    // because either can disappear without the other.
    auto* tap = new QuillonTap(panel, QuillonTapOptions{.onTap =
                                                            [self, guard, userId] {
                                                              group_parts::closeSheetOf(guard);
                                                              if (self)
                                                                self->_transferOwnership(userId);
                                                            },
                                                        .borderRadius = 14});
    tap->setObjectName(QStringLiteral("transfer_to_") + userId);
    rows->addWidget(tap);
  }
  // Takes up the spare height, so a short list stays at the top instead of spreading its rows
  // apart.
  rows->addStretch(1);
  outer->addWidget(group_parts::scrolling(list_), 1);
  outer->addWidget(group_parts::button(
      l10n.cancel(), [guard] { group_parts::closeSheetOf(guard); }, true, "transfer_cancel"));
  // Caps the sheet at 60% of the window height, so a 900 px window allows 540. The list has the
  // stretch and scrolls within that, while the title and the cancel button stay in view.
  const double height = window() ? window()->height() * 0.6 : 480.0;
  (void)QuillonBottomSheet::show(
      sheet, this, QuillonSheetOptions{.maxHeight = height, .flow = _groupSheetsFlow()});
}

// The id is taken by value because a coroutine keeps its parameters in its frame; a reference
// could dangle once the tap callback has returned and the token wait is still running.
QCoro::Task<void> BusinessAccountPage::_transferOwnership(QString targetUserId) {
  QPointer self(this);
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self) co_return;
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/business_groups/") + ApiClient::segment(currentGroupId()) +
                 QStringLiteral("/transfer-admin");
  // The id goes out as a JSON string even when it consists of digits.
  request.body = Json{{"targetUserId", targetUserId.toStdString()}};
  StoredToken::apply(request, token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  if (reply.status == 200) {
    _showSafeNotification(l10n.ownershipTransferredSuccessfully());
    // Unlike leaving or deleting, the seller is still in the group, so the record is not cleared.
    // The reload brings the new role, and its rebuild redraws the badge and panel. Since the group
    // id stays the same, the group's sheets are not ended by it.
    co_await _loadCurrentGroup();
    co_return;
  }
  if (const std::optional<QString> error = changeException(reply)) {
    _showSafeNotification(l10n.errorTransferringOwnership() + QStringLiteral(": ") + *error, true);
    co_return;
  }
  _showSafeNotification(changeFailure(reply, l10n.failedToTransferOwnership()), true);
}

// Offers camera or gallery and hands the chosen path to onPicked; it uploads nothing itself. The
// sheet is shown without the group flow, so a change of the current group does not close it.
void BusinessAccountPage::_showGroupProfileImageOptions(bool isLight,
                                                        GroupImageCallback onPicked) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("group_image_sheet"));
  QVBoxLayout* column = group_parts::sheetColumn(sheet, Symbol{QuillonGlyph::None, Extra::Camera},
                                                 l10n.groupProfileImage());
  QPointer self(this);
  QPointer<QWidget> guard(sheet);
  QWidget* camera = _buildGroupModalOption(
      Symbol{QuillonGlyph::None, Extra::Camera}, l10n.takePhoto(), l10n.useCamera(), isLight,
      [self, guard, onPicked] {
        // Closed before the picker starts, so the source sheet is not still open when the picker
        // returns.
        group_parts::closeSheetOf(guard);
        if (self) self->_selectGroupImage(ImageSource::camera, onPicked);
      });
  camera->setObjectName(QStringLiteral("group_image_camera"));
  column->addWidget(camera);
  QWidget* gallery = _buildGroupModalOption(
      Symbol{QuillonGlyph::Grid}, l10n.chooseFromGallery(), l10n.selectExistingPhoto(), isLight,
      [self, guard, onPicked] {
        group_parts::closeSheetOf(guard);
        if (self) self->_selectGroupImage(ImageSource::gallery, onPicked);
      });
  gallery->setObjectName(QStringLiteral("group_image_gallery"));
  column->addWidget(gallery);
  column->addWidget(group_parts::button(
      l10n.cancel(), [guard] { group_parts::closeSheetOf(guard); }, true, "group_image_cancel"));
  (void)QuillonBottomSheet::show(sheet, this);
}

// Runs the picker and reports one of three outcomes: a failure shows an error, a cancelled pick
// ends silently, and a picked file goes to the callback. Both parameters are held by value so that
// they survive the wait.
QCoro::Task<void> BusinessAccountPage::_selectGroupImage(ImageSource source,
                                                         GroupImageCallback onPicked) {
  QPointer self(this);
  ImagePickOptions options;
  // The picker is asked for at most 1024 by 1024 at quality 85, which limits what
  // _uploadGroupProfileImage later reads into memory when given such a file.
  options.maxWidth = 1024;
  options.maxHeight = 1024;
  options.quality = 85;
  const ImagePickResult picked = co_await ImagePicker::pickImage(source, options);
  if (!self) co_return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  if (picked.failed()) {
    _showSafeNotification(l10n.failedSelectImage(), true);
    co_return;
  }
  if (!picked.picked()) co_return;
  if (onPicked) onPicked(picked.path);
  // The callback runs code from outside this method and could end in the page's destruction, so
  // the page is tested once more before the notification.
  if (!self) co_return;
  _showSafeNotification(l10n.imageSelectedSuccess());
}

// Sends the picture at `path` as a multipart form and reloads the group on success. Role, group id
// and path are checked before the first wait, so a refusal costs no request.
QCoro::Task<void> BusinessAccountPage::_uploadGroupProfileImage(QString path) {
  QPointer self(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  if (!_isCurrentGroupAdmin()) {
    _showSafeNotification(l10n.tr(QStringLiteral("Only admins can update the group image.")),
                          true);
    co_return;
  }
  // The id is taken before the token wait and used in the path afterwards, so a group change in
  // between cannot send the picture to another group.
  const qint64 groupId = currentGroupId();
  // Looks for the id itself, because currentGroupId() returns 0 for a missing id and that would
  // pass as a number.
  if (!json::first(_currentGroup, {"id"}) || path.isEmpty()) {
    _showSafeNotification(l10n.tr(QStringLiteral("No group image selected.")), true);
    co_return;
  }
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self) co_return;
  // Built once for both later failures, a file that cannot be opened and an answer that is no
  // answer.
  const QString failurePrefix =
      AppLocalizations::ofOrEnglish(this).tr(QStringLiteral("Error updating group image")) +
      QStringLiteral(": ");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    _showSafeNotification(failurePrefix + file.errorString(), true);
    co_return;
  }
  // The whole file is held in memory, as the multipart part takes its bytes and not an open file.
  const QByteArray bytes = file.readAll();
  file.close();
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/business_groups/") + ApiClient::segment(groupId) +
                 QStringLiteral("/profile-image");
  // The body is a form, whose content type has to carry the part boundary; a JSON content type
  // would misdescribe it.
  request.jsonContentType = false;
  StoredToken::apply(request, token);
  // section() with index -1 keeps the text after the last slash: "/tmp/a/pic.png" is sent under
  // the name "pic.png". The media type is "image/" joined with whatever _getImageExtension returns
  // for the path.
  request.parts = {MultipartPart::file(QStringLiteral("profileImage"),
                                       path.section(QLatin1Char('/'), -1), bytes,
                                       QStringLiteral("image/") + _getImageExtension(path))};
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  const AppLocalizations& now = AppLocalizations::ofOrEnglish(this);
  // Here the exception test comes before the status test, the reverse of leaving, deleting and
  // transferring: a 200 with a body that is not JSON is reported as an error.
  if (const std::optional<QString> error = changeException(reply)) {
    _showSafeNotification(failurePrefix + *error, true);
    co_return;
  }
  if (reply.status == 200) {
    _showSafeNotification(now.tr(QStringLiteral("Group image updated successfully")));
    // The new picture reference comes from the backend, so the record is fetched anew; the avatar
    // changes when that load rebuilds the page.
    co_await _loadCurrentGroup();
    co_return;
  }
  _showSafeNotification(
      changeFailure(reply, now.tr(QStringLiteral("Failed to update group image"))), true);
}

}  // namespace tellumo::app
