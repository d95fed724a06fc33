// The join-group sheet: eight characters as typed, the one-group rule, and the reply's status.
#include <QVBoxLayout>

#include "modules/movexa/pages/movexa_account_page/account_group_sheets.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/driver_ui.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

// Shared by the field's length limit and the test in refresh(), so a full field and a ready button
// always mean the same number of characters.
constexpr int kJoinCodeLength = 8;

}  // namespace

// Builds the sheet from top to bottom and calls refresh() last, because that reads _code and sets
// the options of _join, which exist only by then.
JoinGroupSheet::JoinGroupSheet(MovexaAccountPage* page, bool light) : _page(page), _light(light) {
  setObjectName(QStringLiteral("join_group_sheet"));
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(page);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(14);
  column->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::PersonAdd, ui::foreground(light), 30,
                                                 ui::tint(light, 0.08), 64, 18}),
                    0, Qt::AlignHCenter);
  auto* title = ui::wrapped(new ui::Text(t.joinAGroup(), 22, 700, ui::foreground(light)));
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  auto* explanation = new ui::Text(t.groupCodeExplanation(), 14, 400, ui::tint(light, 0.6));
  explanation->setAlignment(Qt::AlignCenter);
  explanation->setWordWrap(true);
  column->addWidget(explanation);
  column->addSpacing(6);
  column->addWidget(new ui::Text(t.enterGroupCode(), 14, 600, ui::foreground(light)));
  QuillonTextFieldOptions options;
  options.hint = QStringLiteral("00000000");
  options.keyboardType = QuillonKeyboardType::Number;
  options.textAlign = Qt::AlignCenter;
  // No character filter: the code is sent as typed and the backend decides.
  options.inputFormatters = {quillonLengthLimit(kJoinCodeLength)};
  QuillonTextStyle style;
  style.pixelSize = 24;
  style.weight = 700;
  style.letterSpacing = 6;
  options.style = style;
  options.onChanged = [this](const QString&) { refresh(); };
  _code = new QuillonTextField(options);
  _code->setObjectName(QStringLiteral("join_code_field"));
  column->addWidget(_code);
  // Uses the same foot as the create sheet; the returned button has no label or handler until
  // refresh() gives it both.
  _join = addGroupSheetFoot(column, this, t.howToGetGroupCode(), t.cancel(), light,
                            QStringLiteral("join_group"));
  refresh();
}

QSize JoinGroupSheet::sizeHint() const {
  return {std::max(QWidget::sizeHint().width(), 460), QWidget::sizeHint().height()};
}

// Turns the typed length into the button's state. With seven characters the label asks for the
// eight-digit code and no handler is set; the eighth brings the join label and the handler, and
// deleting one takes both away again.
void JoinGroupSheet::refresh() {
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(_page);
  // Counts characters as typed, blanks and letters included, in line with sending the code
  // unchanged.
  const bool ready = _code->text().size() == kJoinCodeLength;
  QuillonButtonOptions options;
  options.label = ready ? t.joinGroup() : t.enter8DigitCode();
  options.height = 48;
  if (ready) {
    options.onPressed = [this] {
      QuillonHaptics::mediumImpact();
      (void)_joinGroup();
    };
  }
  _join->setOptions(options);
}

// Sends the typed code with the driver's id and name and lets the reply's status choose the
// message. Closing the sheet belongs to success alone; after an error the typed code stays in the
// field to be corrected.
QCoro::Task<void> JoinGroupSheet::_joinGroup() {
  QPointer self(this);
  QPointer page(_page);
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(_page);
  if (!groupSheetMayAddGroup(this, page, t)) co_return;
  // The shared pointer keeps the account map alive while `userId` and `name` point into it.
  const std::shared_ptr<Json> map = page ? page->accountMap() : nullptr;
  const Json* userId = map ? json::first(*map, {"userId", "id"}) : nullptr;
  // Unlike the creation, joining stops without an id. An id of any JSON type is passed on as it
  // is, so a number stays a number.
  if (!userId) {
    TopNotification::error(this, QStringLiteral("User ID not available. Please reload the page."),
                           t.error());
    co_return;
  }
  const Json* name = map ? json::first(*map, {"fullName", "firstName"}) : nullptr;
  Json body = Json::object();
  body["joinCode"] = _code->text().toStdString();
  body["userId"] = *userId;
  body["userName"] = name ? *name : Json(t.unknownUser().toStdString());
  // In UTC with its zone, so the backend and other members read the same instant.
  body["joinedAt"] = Clock::now().toUTC().toString(Qt::ISODateWithMs).toStdString();
  QCoro::Task<ApiResponse> call =
      ApiClient::post(QStringLiteral("/api/movexa-groups/movexa/join"), std::move(body));
  const ApiResponse reply = co_await std::move(call);
  // The sheet may be gone once the reply arrives, and the error messages below need it.
  if (!self) co_return;
  // Only a 200 needs a JSON body, as the group's name is read from it. A 404 or 409 without one
  // still reaches its own case in the switch.
  if (!reply.answered() || (reply.status == 200 && !reply.hasJson())) {
    TopNotification::error(this, t.networkErrorCheckConnection(), t.connectionError());
    co_return;
  }
  switch (reply.status) {
    case 200: {
      const Json groupName = reply.member("groupName");
      // The name serves the notice alone: if it is missing or no text, the join still counts and
      // the quotes stay empty.
      const QString shown =
          groupName.is_string() ? QString::fromStdString(groupName.get<std::string>()) : QString();
      if (auto* scope = QuillonBottomSheetScope::of(this)) scope->closeSheet(Json());
      // `page` is guarded separately from the sheet. It reloads its groups and shows the notice,
      // which could not stay on a closing sheet.
      if (page) {
        (void)page->_loadUserGroups();
        TopNotification::success(
            page,
            t.successfullyJoinedGroup() + QStringLiteral(" \"") + shown + QStringLiteral("\"!"),
            t.joinedGroup());
      }
      co_return;
    }
    case 404:
      TopNotification::error(this, QStringLiteral("Group not found. Please check the code."),
                             t.invalidCode());
      co_return;
    case 409:
      TopNotification::error(this, QStringLiteral("You are already a member of this group."),
                             t.alreadyJoined());
      co_return;
    // Every other status ends here with a general message, and the sheet stays open.
    default:
      TopNotification::error(this, t.failedToJoinGroup(), t.error());
  }
}

}  // namespace tellumo::app
