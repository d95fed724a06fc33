// The create-group sheet: a name, an optional picture uploaded at once, and a join code that
// the backend confirms free before the group is founded.
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "config/api_config.h"
#include "modules/movexa/pages/movexa_account_page/account_group_rules.h"
#include "modules/movexa/pages/movexa_account_page/account_group_sheets.h"
#include "modules/movexa/pages/movexa_account_page/account_ui.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/services/image_picker.h"
#include "shared/services/preference_store.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/driver_ui.h"
#include "shared/widgets/network_image_view.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/tellumo_loading_indicator.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

// Builds the lower part that the create and join sheets share and returns the main button without
// label or handler; each sheet keeps the pointer and fills it in through setOptions in its own
// refresh(). The object names come from `name`, so "create_group" yields "create_group_button" and
// "create_group_cancel".
QuillonButton* addGroupSheetFoot(QVBoxLayout* column, QWidget* sheet, const QString& hint,
                                 const QString& cancelLabel, bool light, const QString& name) {
  column->addWidget(new driverui::Text(hint, 13, 500, driverui::tint(light, 0.6)));
  column->addSpacing(6);
  auto* main = new QuillonButton();
  main->setObjectName(name + QStringLiteral("_button"));
  column->addWidget(main);
  QuillonButtonOptions cancel;
  cancel.label = cancelLabel;
  cancel.isSecondary = true;
  cancel.height = 48;
  // The scope is looked up at the tap, not here, because this runs inside the sheet's constructor,
  // before the sheet can sit in a bottom sheet. Cancel closes with a null result.
  cancel.onPressed = [sheet] {
    if (auto* scope = QuillonBottomSheetScope::of(sheet)) scope->closeSheet(Json());
  };
  auto* cancelButton = new QuillonButton(cancel);
  cancelButton->setObjectName(name + QStringLiteral("_cancel"));
  column->addWidget(cancelButton);
  column->addStretch(1);
  return main;
}

// The one-group rule, asked by both sheets before they build a request. A missing page or an empty
// group list lets the driver go on; otherwise the notice appears on the sheet and the caller has
// to stop.
bool groupSheetMayAddGroup(QWidget* sheet, const MovexaAccountPage* page,
                           const AppLocalizations& t) {
  if (!page || page->groups().empty()) return true;
  TopNotification::info(sheet, t.onlyOneGroupLeaveFirst());
  return false;
}

namespace ui = driverui;

namespace {

// Limits one check, not the whole search: settleJoinCode may run up to ten checks in a row, each
// with its own five seconds.
constexpr int kCodeCheckTimeoutMs = 5000;
constexpr int kGroupPictureMaxSide = 1024;
constexpr int kGroupPictureQuality = 85;

// One replaceable source for all create sheets. The function-local static is built on first use
// and starts empty, which createDrawCode takes as "draw at random".
std::function<QString()>& createCodeSource() {
  static std::function<QString()> source;
  return source;
}

QString createDrawCode() {
  return createCodeSource() ? createCodeSource()() : account::randomJoinCode();
}

// Whether no group uses `code`; anything but a clear "taken" counts as free, and a real clash
// is caught by the creation's 409.
QCoro::Task<bool> createCodeIsFree(QString code) {
  ApiRequest request;
  request.path = QStringLiteral("/api/movexa-groups/check-code/") + ApiClient::segment(code);
  request.timeoutMs = kCodeCheckTimeoutMs;
  QCoro::Task<ApiResponse> call = ApiClient::send(std::move(request));
  const ApiResponse reply = co_await std::move(call);
  if (!reply.answered() || !reply.hasJson()) {
    consoleLine(QStringLiteral("⚠️ Join code check failed: ") +
                (reply.answered() ? reply.jsonError : reply.error));
    co_return true;
  }
  if (reply.status != 200) co_return true;
  // With status 200 the comparison is by JSON value: the boolean true frees the code, while false
  // or the text "true" makes settleJoinCode draw again.
  co_return reply.member("available") == Json(true);
}

// Asks where the picture comes from. The sheet's result is the text "camera" or "gallery", or null
// from the cancel button, and _pickGroupImage relies on exactly these values.
QWidget* createSourceSheet(bool light, const AppLocalizations& t) {
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("image_source_sheet"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(10);
  column->addWidget(accountui::sheetTitle(QuillonGlyph::Plus, t.chooseImageSource(), light));
  // Makes one tap handler per result. The inner lambda copies the sheet pointer and the value, so
  // it stays usable after this function has returned.
  const auto close = [sheet](Json value) {
    return [sheet, value] {
      if (auto* scope = QuillonBottomSheetScope::of(sheet)) scope->closeSheet(value);
    };
  };
  auto* camera = QuillonListTile::navigation(QuillonIcon{QuillonGlyph::PersonCircle, 22},
                                             t.camera(), close("camera"), t.takeANewPhoto());
  camera->setObjectName(QStringLiteral("source_camera"));
  column->addWidget(camera);
  auto* gallery = QuillonListTile::navigation(QuillonIcon{QuillonGlyph::Grid, 22}, t.gallery(),
                                              close("gallery"), t.chooseFromYourPhotos());
  gallery->setObjectName(QStringLiteral("source_gallery"));
  column->addWidget(gallery);
  QuillonButtonOptions cancel;
  cancel.label = t.cancel();
  cancel.height = 48;
  cancel.onPressed = close(Json());
  column->addWidget(new QuillonButton(cancel));
  return sheet;
}

}  // namespace

// The source stays in force for every later draw, in this sheet and the next ones, until it is
// replaced; passing an empty function brings the random draw back.
void CreateGroupSheet::setCodeSourceForTesting(std::function<QString()> source) {
  createCodeSource() = std::move(source);
}

// Builds the widgets first and fills them last: refresh() and refreshTile() reach through
// _codeText, _codeButtonBox, _name, _create and _tileBox, so these must exist before either runs.
// The first code draw starts at the very end for the same reason, as it calls refresh() at once.
CreateGroupSheet::CreateGroupSheet(MovexaAccountPage* page, bool light)
    : _page(page), _light(light) {
  setObjectName(QStringLiteral("create_group_sheet"));
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(page);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(12);

  _tileBox = new QWidget();
  _tileBox->setFixedSize(88, 88);
  // Installs an empty stacked layout on the box, which owns it from here on. refreshTile() casts
  // the box's layout back to this type, so the two must change together.
  new QStackedLayout(_tileBox);
  QuillonTapOptions tap;
  tap.borderRadius = 20;
  // Taps during an upload are ignored, so two uploads cannot run at once and overwrite each
  // other's state. The dropped task keeps running by itself, which is why the coroutine guards
  // `this` with a QPointer.
  tap.onTap = [this] {
    if (!_uploading) (void)_pickGroupImage();
  };
  auto* tile = new QuillonTap(_tileBox, std::move(tap));
  tile->setObjectName(QStringLiteral("group_picture_tile"));
  tile->setCursor(Qt::PointingHandCursor);
  column->addWidget(tile, 0, Qt::AlignHCenter);

  auto* titleRow = ui::row(10);
  titleRow->addStretch(1);
  titleRow->addWidget(
      new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Persons, ui::foreground(light), 24}));
  titleRow->addWidget(ui::wrapped(new ui::Text(t.createGroup(), 22, 700, ui::foreground(light))));
  titleRow->addStretch(1);
  column->addLayout(titleRow);
  auto* subtitle = new ui::Text(t.createOrJoinGroupToGetStarted(), 14, 400, ui::tint(light, 0.6));
  subtitle->setAlignment(Qt::AlignCenter);
  column->addWidget(subtitle);
  column->addSpacing(6);

  column->addWidget(new ui::Text(t.groupName(), 14, 600, ui::foreground(light)));
  QuillonTextFieldOptions name;
  name.hint = t.enterGroupName();
  name.autofocus = true;
  // Each keystroke goes through refresh(), because the name decides whether the create button gets
  // a handler.
  name.onChanged = [this](const QString&) { refresh(); };
  _name = new QuillonTextField(name);
  _name->setObjectName(QStringLiteral("group_name_field"));
  column->addWidget(_name);

  column->addWidget(new ui::Text(t.joinCode(), 14, 600, ui::foreground(light)));
  auto* codePanel =
      new ui::Panel(ui::PanelStyle{ui::tint(light, 0.05), 14, {}, 1, {16, 10, 10, 10}});
  auto* codeRow = ui::row(10);
  _codeText = new ui::Text(QString(), 22, 700, ui::foreground(light));
  _codeText->setObjectName(QStringLiteral("group_code_text"));
  // font() hands out a copy, so the changed font takes effect only through setFont below.
  QFont codeFont = _codeText->font();
  codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 5);
  codeFont.setStyleHint(QFont::Monospace);
  _codeText->setFont(codeFont);
  codeRow->addWidget(_codeText, 1);
  _codeButtonBox = new QWidget();
  _codeButtonBox->setFixedSize(36, 36);
  new QVBoxLayout(_codeButtonBox);
  _codeButtonBox->layout()->setContentsMargins(0, 0, 0, 0);
  codeRow->addWidget(_codeButtonBox);
  codePanel->column()->addLayout(codeRow);
  column->addWidget(codePanel);
  // The button comes back bare; the refresh() that follows gives it its label and, once name and
  // code are ready, its handler.
  _create = addGroupSheetFoot(column, this, t.shareThisCodeWithOthersToJoin(), t.cancel(), light,
                              QStringLiteral("create_group"));
  refresh();
  refreshTile();
  (void)_generateRandomCode();
}

// Keeps the sheet at least 460 wide, while the height follows the layout.
QSize CreateGroupSheet::sizeHint() const {
  return {std::max(QWidget::sizeHint().width(), 460), QWidget::sizeHint().height()};
}

// Redraws the code row and the create button from _code, _generating and the name field. It holds
// no state of its own, so whoever changes one of these calls it afterwards.
void CreateGroupSheet::refresh() {
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(_page);
  _codeText->setText(_code.isEmpty() ? t.generatingLabel() : _code);

  QLayout* buttonLayout = _codeButtonBox->layout();
  // takeAt hands over the layout item but not the widget, so both need their own cleanup. The
  // widget goes through deleteLater because this may run inside the tap handler of the very button
  // being removed; hiding it keeps it from showing until the event loop deletes it.
  while (QLayoutItem* item = buttonLayout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  QuillonIconButtonOptions round;
  round.size = 36;
  round.isSecondary = true;
  // While a code is being settled the spinner stands in for the refresh button, so a tap cannot
  // start a second draw that would compete for _code.
  if (_generating) {
    auto* spinner = new TellumoLoadingIndicator(18);
    spinner->setObjectName(QStringLiteral("group_code_spinner"));
    buttonLayout->addWidget(spinner);
  } else {
    auto* again = QuillonButton::icon(
        {QuillonGlyph::Refresh},
        [this] {
          QuillonHaptics::lightImpact();
          (void)_generateRandomCode();
        },
        round);
    again->setObjectName(QStringLiteral("group_code_refresh"));
    buttonLayout->addWidget(again);
  }

  QuillonButtonOptions create;
  create.label = t.createGroup();
  create.height = 48;
  // A name of blanks does not count, and the code must have its eight characters. The first
  // candidate already meets that, so creation is possible while the checks still run; if that code
  // turns out to be taken, the 409 branch of _createGroup deals with it.
  if (!_name->text().trimmed().isEmpty() && _code.size() == 8) {
    create.onPressed = [this] { (void)_createGroup(); };
  }
  _create->setOptions(create);
}

// Rebuilds the picture tile with one of three faces, in this order: the spinner during an upload,
// then the picture, then the plus sign with its prompt. An upload therefore hides an earlier
// picture until its reply is in.
void CreateGroupSheet::refreshTile() {
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(_page);
  const bool light = _light;
  auto* tiles = static_cast<QStackedLayout*>(_tileBox->layout());
  // The old face has to leave the stack first: a QStackedLayout makes a widget current by itself
  // only when it is added to an empty stack, so a new face behind an old one would stay hidden.
  while (QLayoutItem* item = tiles->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  auto* face = new ui::Panel(ui::PanelStyle{ui::tint(light, 0.06), 20, {}, 1, {0, 0, 0, 0}});
  face->setObjectName(QStringLiteral("group_picture_face"));
  if (_uploading) {
    auto* spinner = new TellumoLoadingIndicator(24);
    spinner->setObjectName(QStringLiteral("group_picture_spinner"));
    face->column()->addWidget(spinner, 0, Qt::AlignCenter);
  } else if (!_pickedPicture.isEmpty() || _uploadedPicture) {
    auto* picture = new NetworkImageView(NetworkImageOptions{.cornerRadius = 20});
    picture->setObjectName(QStringLiteral("group_picture_image"));
    picture->setFixedSize(88, 88);
    // Stands in when neither the picked file nor an uploaded address gives an image to show.
    picture->setFallback(
        new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Persons, ui::foreground(light), 30}));
    // The local file comes first, which spares a download of the picture just sent. After a failed
    // upload _pickedPicture is empty, so the tile goes back to the earlier uploaded picture if
    // there is one.
    QFile file(_pickedPicture);
    if (!_pickedPicture.isEmpty() && file.open(QIODevice::ReadOnly)) {
      // read(n) sets aside n bytes before it reads: ask for no more than the file holds.
      picture->setImageBytes(file.read(std::min(file.size(), qint64(8) * 1024 * 1024)));
    } else if (_uploadedPicture) {
      picture->setUrl(ApiConfig::getImageUrl(*_uploadedPicture));
    }
    face->column()->addWidget(picture);
  } else {
    face->column()->addStretch(1);
    face->column()->addWidget(
        new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Plus, ui::tint(light, 0.6), 26}), 0,
        Qt::AlignHCenter);
    auto* add = new ui::Text(t.addGroupPhoto(), 10, 600, ui::tint(light, 0.6));
    add->setAlignment(Qt::AlignCenter);
    add->setWordWrap(true);
    add->setContentsMargins(6, 0, 6, 0);
    face->column()->addWidget(add);
    face->column()->addStretch(1);
  }
  tiles->addWidget(face);
}

// Draws a code and has it confirmed, started by the constructor, by the refresh button and after a
// 409. _generating is set before the first wait and cleared after it, so the spinner covers the
// whole search.
QCoro::Task<void> CreateGroupSheet::_generateRandomCode() {
  QPointer self(this);
  const QString first = createDrawCode();
  // The box shows the first candidate while the checks run.
  _code = first;
  _generating = true;
  refresh();
  // settleJoinCode gets the drawing and the checking as functions and knows neither the network
  // nor the test source. It checks `first` before it draws again, so a free first candidate stays
  // on screen unchanged.
  QCoro::Task<QString> settling =
      account::settleJoinCode(first, &createDrawCode, &createCodeIsFree);
  const QString settled = co_await std::move(settling);
  // The sheet may have been closed and deleted during the checks; no member may be touched before
  // this test.
  if (!self) co_return;
  _generating = false;
  _code = settled;
  refresh();
}

// Leads from the tile tap through the source sheet and the picker to the upload. Each wait can
// outlast the sheet, so `self` is tested after the source sheet and again after the picker.
QCoro::Task<void> CreateGroupSheet::_pickGroupImage() {
  QPointer self(this);
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(_page);
  const Json source = co_await QuillonBottomSheet::show(createSourceSheet(_light, t), this);
  // Cancel yields null, which is no string, and ends the flow without a message.
  if (!self || !source.is_string()) co_return;
  ImagePickOptions options;
  // Both sides are limited to 1024, so the picker is asked for a reduced picture before anything
  // is uploaded.
  options.maxWidth = kGroupPictureMaxSide;
  options.maxHeight = kGroupPictureMaxSide;
  options.quality = kGroupPictureQuality;
  QCoro::Task<ImagePickResult> picking = ImagePicker::pickImage(
      source == Json("camera") ? ImageSource::camera : ImageSource::gallery, options);
  const ImagePickResult picked = co_await std::move(picking);
  if (!self) co_return;
  // A picker error is reported, whereas leaving the picker without a choice, tested further down,
  // ends silently.
  if (picked.failed()) {
    TopNotification::error(this, t.failedToPickImageTryAgain(), t.error());
    co_return;
  }
  if (!picked.picked()) co_return;
  QCoro::Task<void> upload = _uploadGroupImageToServer(picked.path);
  co_await std::move(upload);
}

// Sends the picture as soon as it is picked, so the group request later carries just the address
// in _uploadedPicture. The flag and the tile change before the wait, which shows the spinner and
// blocks further taps at once.
QCoro::Task<void> CreateGroupSheet::_uploadGroupImageToServer(QString file) {
  QPointer self(this);
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(_page);
  _pickedPicture = file;
  _uploading = true;
  refreshTile();
  QFile picture(file);
  QByteArray bytes;
  if (picture.open(QIODevice::ReadOnly)) bytes = picture.readAll();
  const PreferenceStore& prefs = PreferenceStore::instance();
  // Falls back from the stored "user_id" to "username" and then to an empty text, so the form
  // field is sent in every case.
  const QString userId =
      prefs.getString(QStringLiteral("user_id"))
          .value_or(prefs.getString(QStringLiteral("username")).value_or(QString()));
  QCoro::Task<ApiResponse> call = ApiClient::upload(
      QStringLiteral("/api/movexa/group-image"),
      {MultipartPart::field(QStringLiteral("userId"), userId),
       MultipartPart::file(QStringLiteral("groupImage"), QStringLiteral("group.jpg"), bytes,
                           QStringLiteral("image/jpeg"))});
  const ApiResponse reply = co_await std::move(call);
  if (!self) co_return;
  // Cleared ahead of both outcomes, since refreshTile() would otherwise draw the spinner again and
  // the tile would go on ignoring taps.
  _uploading = false;
  const Json url = reply.member("imageUrl");
  // Success takes all four signs: status 200, a JSON body, `success` as the boolean true and a
  // text in `imageUrl`. The type test also protects the get<std::string>() below, which throws on
  // any other type.
  if (reply.status == 200 && reply.hasJson() && reply.member("success") == Json(true) &&
      url.is_string()) {
    _uploadedPicture = QString::fromStdString(url.get<std::string>());
    refreshTile();
    TopNotification::success(this, QStringLiteral("Group image uploaded successfully!"),
                             t.success());
    co_return;
  }
  // A failed upload keeps an earlier good one.
  _pickedPicture.clear();
  refreshTile();
  // A JSON answer means the backend turned the picture down; no answer, or one without JSON, is
  // reported as a network problem.
  TopNotification::error(this,
                         reply.answered() && reply.hasJson() ? t.failedToUploadGroupImage()
                                                             : t.networkErrorUploadingImage(),
                         t.error());
}

// Founds the group with the driver as host and sole member. On success the sheet closes and the
// page takes over; on a failure it stays open with name and picture kept, so the driver can try
// again.
QCoro::Task<void> CreateGroupSheet::_createGroup() {
  QPointer self(this);
  QPointer page(_page);
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(_page);
  if (!groupSheetMayAddGroup(this, page, t)) co_return;
  // Holding the shared pointer keeps the account map alive, and `hostId` and `fullName` point into
  // it.
  const std::shared_ptr<Json> map = page ? page->accountMap() : nullptr;
  const Json* hostId = map ? json::first(*map, {"userId", "id", "user_id"}) : nullptr;
  // An id that is present but no text, such as the number 17, stops here. An absent id passes and
  // is sent as null.
  if (hostId && !hostId->is_string()) {
    TopNotification::error(this, t.networkErrorCheckConnection(), t.connectionError());
    co_return;
  }
  const Json* fullName = map ? json::first(*map, {"fullName", "firstName"}) : nullptr;
  const Json hostName = fullName ? *fullName : Json(t.unknownUser().toStdString());
  const Json host = hostId ? *hostId : Json();
  // UTC with its zone: every member's clock reads the same instant.
  const std::string now = Clock::now().toUTC().toString(Qt::ISODateWithMs).toStdString();
  const QString name = _name->text().trimmed();
  Json body = Json::object();
  body["name"] = name.toStdString();
  body["joinCode"] = _code.toStdString();
  body["hostName"] = hostName;
  body["hostUserId"] = host;
  body["createdAt"] = now;
  // Null when no upload has succeeded; the picture is optional and does not hold up the creation.
  body["groupImage"] = _uploadedPicture ? Json(_uploadedPicture->toStdString()) : Json();
  body["memberCount"] = 1;
  // The founder's entry has to agree with the fields above: it is the one member that
  // `memberCount` announces, and it repeats the same host id, name and instant.
  body["members"] = Json::array(
      {Json{{"userId", host}, {"userName", hostName}, {"joinedAt", now}, {"isHost", true}}});
  QCoro::Task<ApiResponse> call =
      ApiClient::post(QStringLiteral("/api/movexa-groups/movexa/create"), std::move(body));
  const ApiResponse reply = co_await std::move(call);
  if (!self) co_return;
  // A 201 without JSON is treated like no answer, because the group's id would be missing. Other
  // statuses are judged by their number alone, so a 409 needs no body.
  if (!reply.answered() || (reply.status == 201 && !reply.hasJson())) {
    TopNotification::error(this, t.networkErrorCheckConnection(), t.connectionError());
    co_return;
  }
  if (reply.status == 201) {
    const Json group = reply.member("group");
    // value() throws on anything but an object, hence the test first. Without a text id the group
    // still counts as created, but no chat is noted for opening.
    const Json id = group.is_object() ? group.value("groupId", Json()) : Json();
    // Read before the sheet closes, as closing may end the life of the field. After closeSheet the
    // code uses just locals and `page`.
    const QString typed = _name->text();
    if (auto* scope = QuillonBottomSheetScope::of(this)) scope->closeSheet(Json());
    // The messages page opens this group's chat at its next start.
    if (id.is_string()) {
      PreferenceStore::instance().setString(QStringLiteral("new_group_to_open"),
                                            QString::fromStdString(id.get<std::string>()));
    }
    // The page has its own guard, since it can vanish during the request too. The list is reloaded
    // in the background and the notice goes to the page, because the sheet is closing.
    if (page) {
      (void)page->_loadUserGroups();
      TopNotification::success(page,
                               QStringLiteral("Group \"") + typed +
                                   QStringLiteral("\" created successfully! Opening chat..."),
                               t.groupCreated());
    }
    co_return;
  }
  // Someone else holds the code. The sheet stays open and settles a new one by itself, so the
  // driver just has to press create again.
  if (reply.status == 409) {
    TopNotification::error(
        this, QStringLiteral("Code conflict detected. Please generate a new code and try again."),
        t.codeConflict());
    co_await _generateRandomCode();
    co_return;
  }
  TopNotification::error(this, t.failedToCreateGroup(), t.error());
}

}  // namespace tellumo::app
