// Cleaning certificates on the Orders tab: the card and details sections, the scope and picker
// sheets, the upload and the viewer.
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <qcoro/qcorotask.h>

#include "config/api_config.h"
#include "shared/widgets/driver_ui.h"
#include "modules/movexa/pages/movexa_orders_page/movexa_orders_page.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/image_picker.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/network_image_view.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/tellumo_loading_indicator.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// The colours carry a meaning that the card and the details sheet share: green for an uploaded
// certificate, orange for one that is required and still absent, blue for an optional one. The
// leading FF is the alpha byte that fromRgba reads.
constexpr QRgb kCertGreen = 0xFF34C759;
constexpr QRgb kCertOrange = 0xFFFF9800;
constexpr QRgb kCertBlue = 0xFF007AFF;

// Looks up the sheet from a widget inside it, so the caller needs no pointer to the sheet. On a
// widget outside a sheet it does nothing. It passes no answer to closeSheet, unlike the option
// tiles below, which hand over a text.
void certClose(QWidget* content) {
  if (auto* scope = QuillonBottomSheetScope::of(content)) scope->closeSheet();
}

// An empty result is how the sections recognise that nothing has been uploaded. The upload writes
// this same key into the record, and that is what switches a rebuilt section to its uploaded form.
QString certUrl(const Json& record) {
  return json::firstText(record, {"cleaning_certificate_url"}).value_or(QString());
}

// A record without a scope is shown as the entire truck, matching the default the upload starts
// from. Another value is taken as a section name and shown as it is: "Tank 2" gives the section
// prefix, a space and "Tank 2".
QString certScopeLabel(const Json& record, const AppLocalizations& l10n) {
  const QString scope = json::firstText(record, {"cleaning_scope"}).value_or(QString());
  if (scope.isEmpty() || scope == QStringLiteral("full_truck")) {
    return l10n.tr(QStringLiteral("entireTruck"));
  }
  return l10n.tr(QStringLiteral("sectionColon")) + QLatin1Char(' ') + scope;
}

QWidget* certTile(QuillonGlyph glyph, const QColor& fill, const QColor& symbol) {
  return new driverui::Glyph({.glyph = glyph,
                              .color = symbol,
                              .size = 20,
                              .tile = fill,
                              .tileSize = 40,
                              .tileRadius = 12});
}

// The certificate picture: fitted whole, with wheel or pinch zoom between 0.5 and 4 times and
// drag to pan.
class CertificateZoomView final : public QWidget {
 public:
  explicit CertificateZoomView(QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("certificate_zoom"));
    // A plain widget without a layout has no size hint of its own, so this floor keeps the picture
    // area from collapsing inside the sheet's column.
    setMinimumHeight(260);
  }
  // The zoom and pan are left as they are, so a new picture appears in the current view position.
  // A null image is allowed and leaves the area blank.
  void setImage(const QImage& image) {
    _image = image;
    update();
  }
  [[nodiscard]] double zoom() const { return _zoom; }
  void setZoom(double zoom) {
    // The limits are enforced here and the wheel goes through this method as well, so the factor
    // used for painting stays within range: asking for 10 gives 4, and asking for 0 gives 0.5,
    // which also keeps the picture from vanishing.
    _zoom = std::clamp(zoom, 0.5, 4.0);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (_image.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is first fitted to the view and then zoomed around its centre. A 1920 x 1080
    // image in a 400 x 300 view is fitted to 400 x 225. At zoom 2 it is 800 x 450 and starts at
    // (-200, -75), to which the pan is added. Since this is worked out at each paint, resizing the
    // view needs no extra handling.
    const QSizeF fitted = QSizeF(_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QSizeF shown = fitted * _zoom;
    const QRectF target(
        QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2) + _pan, shown);
    // The rounded clip follows the picture, not the widget, so the corners move with zoom and pan.
    // The radius is in widget pixels and doesn't grow with the zoom.
    QPainterPath clip;
    clip.addRoundedRect(target, 14, 14);
    painter.setClipPath(clip);
    painter.drawImage(target, _image);
  }
  void wheelEvent(QWheelEvent* event) override {
    // The two factors are reciprocal, so one step in and one step out return to the same zoom: 1
    // goes to 1.15 and back to 1. This doesn't hold across a limit, where the step is cut short.
    // Only the direction counts, not how far the wheel turned.
    setZoom(_zoom * (event->angleDelta().y() > 0 ? 1.15 : 1 / 1.15));
  }
  // The start point has to be stored before the first move, or the picture would jump by the
  // distance from where the last drag ended. The base class isn't called because it would ignore
  // the event and pass the press on to the parent.
  void mousePressEvent(QMouseEvent* event) override { _last = event->position(); }
  // Mouse tracking is off by default, so moves arrive only while a button is held, and that makes
  // this a drag. Each move adds the distance since the previous one.
  void mouseMoveEvent(QMouseEvent* event) override {
    _pan += event->position() - _last;
    _last = event->position();
    update();
  }

 private:
  QImage _image;
  double _zoom = 1;
  // The offset is in widget pixels and is applied after the zoom, so the picture keeps pace with
  // the pointer at each zoom level.
  QPointF _pan;
  QPointF _last;
};

}  // namespace

// One method builds two layouts from the same two facts, required and uploaded. On the card, an
// uploaded certificate decides the look whether or not it was required. In the details sheet the
// heading follows the requirement first, and the message below it reports the upload. An optional
// certificate that was uploaded therefore shows "not required" in the heading and the success text
// underneath. Check all four combinations in both layouts after a change here.
QWidget* MovexaOrdersPage::buildCleaningCertificateSection(const OrderRecord& order, bool inModal) {
  const bool light = AppSettings::instance().isLightMode(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const QColor fg = driverui::foreground(light);
  const bool required = orderboard::requiresCleaningCertificate(*order);
  const QString url = certUrl(*order);
  const bool uploaded = !url.isEmpty();
  QPointer self(this);
  auto* column = driverui::column(10);
  auto* head = driverui::row(10);
  QuillonButton* upload = nullptr;
  // The helper captures by reference, which is fine because it runs only within this method. The
  // press handler it installs lives longer and so captures by value.
  const auto uploadButton = [&](const QColor& fill) {
    auto* button = new QuillonButton({.label = l10n.tr(QStringLiteral("uploadCertificate")),
                                      .backgroundColor = fill,
                                      .foregroundColor = QColor(Qt::white),
                                      .leadingIcon = {.glyph = QuillonGlyph::ArrowUpRight},
                                      .width = std::numeric_limits<double>::infinity(),
                                      .height = 48});
    button->setObjectName(QStringLiteral("certificate_upload"));
    // The handler needs a guard on its own button, which doesn't exist while the options are first
    // being filled in. So the button is made without a handler, its options are read back and
    // extended, and then they are set again.
    QPointer<QuillonButton> guard(button);
    QuillonButtonOptions options = button->options();
    options.onPressed = [self, order, guard, inModal] {
      // From the details sheet the sheet closes first; the flow goes on over the board.
      if (inModal && guard) certClose(guard);
      // The returned task is dropped on purpose: a QCoro task starts at once and carries on
      // without its handle, and the flow reports its result by itself.
      if (self) (void)self->_uploadCleaningCertificate(order);
    };
    button->setOptions(options);
    return button;
  };
  if (!inModal) {
    if (uploaded) {
      head->addWidget(certTile(QuillonGlyph::ShieldCheck, QColor::fromRgba(kCertGreen), Qt::white));
      auto* texts = driverui::column(4);
      texts->addWidget(
          new driverui::Text(l10n.tr(QStringLiteral("certificateUploaded")), 14, 700, fg));
      texts->addWidget(new driverui::Text(l10n.tr(QStringLiteral("successfullyVerified")), 12, 500,
                                          driverui::tint(light, 0.6)));
      QWidget* scope = driverui::pill(certScopeLabel(*order, l10n), Qt::white,
                                      QColor::fromRgba(kCertGreen), 11, 600);
      scope->setObjectName(QStringLiteral("certificate_scope"));
      texts->addWidget(scope, 0, Qt::AlignLeft);
      head->addLayout(texts, 1);
      // The handler keeps the URL as it was when the section was built. After a new upload the
      // section has to be rebuilt before this button opens the new picture.
      auto* view = new QuillonButton({.label = l10n.tr(QStringLiteral("view")),
                                      .onPressed =
                                          [self, url] {
                                            QuillonHaptics::lightImpact();
                                            if (self) self->_viewCleaningCertificate(url);
                                          },
                                      .backgroundColor = QColor::fromRgba(kCertGreen),
                                      .foregroundColor = QColor(Qt::white),
                                      .height = 36});
      view->setObjectName(QStringLiteral("certificate_view"));
      head->addWidget(view);
      column->addLayout(head);
    } else {
      head->addWidget(certTile(QuillonGlyph::Sparkle,
                               QColor::fromRgba(required ? kCertOrange : kCertBlue), Qt::white));
      auto* title =
          new driverui::Text(l10n.tr(required ? QStringLiteral("cleaningCertificateRequired")
                                              : QStringLiteral("cleaningCertificate")),
                             14, 700, fg);
      title->setObjectName(QStringLiteral("certificate_title"));
      head->addWidget(title, 1);
      // The pill marks the optional case only, because the title already says so when the
      // certificate is required.
      if (!required) {
        head->addWidget(driverui::pill(l10n.tr(QStringLiteral("optional")),
                                       QColor::fromRgba(kCertBlue),
                                       driverui::withAlpha(QColor::fromRgba(kCertBlue), 0.12), 11));
      }
      column->addLayout(head);
      auto* note = new driverui::Text(
          required ? l10n.tr(QStringLiteral("The buyer requires a cleaning certificate for this "
                                            "delivery. Please upload a photo."))
                   : QStringLiteral(
                         "You can optionally upload a cleaning certificate for this delivery."),
          12, 400, driverui::tint(light, 0.65));
      note->setWordWrap(true);
      column->addWidget(note);
      upload = uploadButton(QColor::fromRgba(required ? kCertOrange : kCertBlue));
      column->addWidget(upload);
    }
    auto* card = new QuillonCard(driverui::box(column),
                                 {.color = driverui::tint(light, 0.03), .borderRadius = 16});
    card->setObjectName(QStringLiteral("certificate_section"));
    return card;
  }

  // The details sheet's section: the columns follow the requirement.
  if (required) {
    head->addWidget(
        uploaded ? certTile(QuillonGlyph::ShieldCheck, QColor::fromRgba(kCertGreen), Qt::white)
                 : certTile(QuillonGlyph::Document, QColor::fromRgba(kCertOrange), Qt::white));
  } else {
    head->addWidget(certTile(QuillonGlyph::CheckCircle,
                             light ? QColor(Qt::black) : QColor(Qt::white),
                             light ? QColor(Qt::white) : QColor(Qt::black)));
  }
  auto* texts = driverui::column(2);
  texts->addWidget(new driverui::Text(l10n.tr(QStringLiteral("cleaningCertificate")), 15, 700, fg));
  // The text, its colour and the pill further down are chosen from the same three cases: required
  // and uploaded, required, not required. Keep both chains in step, or the heading will contradict
  // its own pill.
  QString state;
  QColor stateColor = driverui::tint(light, 0.6);
  if (required && uploaded) {
    state = l10n.tr(QStringLiteral("certificateUploaded")) + QStringLiteral(" ✓");
    stateColor = QColor(0xFF388E3C);
  } else if (required) {
    state = l10n.tr(QStringLiteral("requiredByBuyer"));
    stateColor = QColor(0xFFF57C00);
  } else {
    state = l10n.tr(QStringLiteral("notRequiredForThisOrder"));
  }
  texts->addWidget(new driverui::Text(state, 12, 500, stateColor));
  head->addLayout(texts, 1);
  QWidget* pill = nullptr;
  if (required && uploaded) {
    pill = driverui::pill(l10n.tr(QStringLiteral("done")), Qt::white, QColor::fromRgba(kCertGreen),
                          11);
  } else if (required) {
    pill = driverui::pill(QStringLiteral("Required"), Qt::white, QColor::fromRgba(kCertOrange), 11);
  } else {
    pill = driverui::pill(l10n.tr(QStringLiteral("optional")), light ? Qt::white : Qt::black,
                          light ? QColor(Qt::black) : QColor(Qt::white), 11);
  }
  pill->setObjectName(QStringLiteral("certificate_state_pill"));
  head->addWidget(pill);
  column->addLayout(head);
  auto* message = driverui::row(8);
  QuillonGlyph glyph = QuillonGlyph::Info;
  QColor glyphColor = fg;
  QString text = QStringLiteral("You can optionally upload a cleaning certificate for this order.");
  QColor textColor = fg;
  // Here the upload is tested first, the reverse of the heading. A successful upload is confirmed
  // even for an order that didn't ask for one, and the warning is left to a required certificate
  // that is absent.
  if (uploaded) {
    glyph = QuillonGlyph::CheckCircleFilled;
    glyphColor = QColor(0xFF43A047);
    text = l10n.tr(QStringLiteral("certificateUploadedSuccess"));
    textColor = QColor(0xFF2E7D32);
  } else if (required) {
    glyph = QuillonGlyph::Warning;
    glyphColor = QColor(0xFFFB8C00);
    text = l10n.tr(QStringLiteral("pleaseUploadCleaningCertificate"));
    textColor = QColor(0xFFEF6C00);
  }
  message->addWidget(new driverui::Glyph({.glyph = glyph, .color = glyphColor, .size = 18}));
  auto* messageText = new driverui::Text(text, 12, 500, textColor);
  messageText->setObjectName(QStringLiteral("certificate_message"));
  messageText->setWordWrap(true);
  message->addWidget(messageText, 1);
  column->addWidget(new QuillonCard(
      driverui::box(message), {.color = light ? QColor(Qt::transparent) : QColor(Qt::black)}));
  // The button disappears as soon as the record has a URL, so the sheet offers no second upload
  // for that order.
  if (!uploaded) {
    column->addWidget(uploadButton(QColor::fromRgba(required ? kCertOrange : kCertBlue)));
  }
  auto* card =
      new QuillonCard(driverui::box(column),
                      {.color = light ? QColor(Qt::white) : QColor(Qt::black), .borderRadius = 16});
  card->setObjectName(QStringLiteral("certificate_section_modal"));
  return card;
}

namespace {

// The action is expected to close the enclosing sheet with an answer, and that answer is how a
// choice reaches the waiting upload coroutine. The name becomes the tile's object name, by which
// it can be found among the widgets.
QWidget* certOption(QuillonGlyph glyph, const QString& title, const QString& subtitle,
                    std::function<void()> action, const QString& name) {
  auto* tile = QuillonListTile::navigation(
      {.glyph = glyph, .size = 20, .color = QColor::fromRgba(kCertBlue)}, title, std::move(action),
      subtitle);
  tile->setObjectName(name);
  return tile;
}

// Builds the frame shared by the scope and picker sheets and hands its column back through
// optionsOut, so that options added by the caller land below the note. The pointer is written
// without a test and must not be null. The sheet has no parent yet, and the caller has to pass it
// on to be shown.
QWidget* certSheet(const QString& name, QuillonGlyph glyph, const QString& title,
                   const QString& subtitle, bool light, QVBoxLayout** optionsOut) {
  auto* sheet = new QWidget;
  sheet->setObjectName(name);
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(20, 8, 20, 20);
  column->setSpacing(12);
  column->addWidget(new DragHandle, 0, Qt::AlignHCenter);
  auto* head = driverui::row(10);
  head->addWidget(
      new driverui::Glyph({.glyph = glyph, .color = driverui::foreground(light), .size = 24}));
  head->addWidget(new driverui::Text(title, 20, 700, driverui::foreground(light)), 1);
  column->addLayout(head);
  auto* note = new driverui::Text(subtitle, 13, 400, driverui::tint(light, 0.6));
  note->setWordWrap(true);
  column->addWidget(note);
  *optionsOut = column;
  return sheet;
}

}  // namespace

// Runs the questions before an upload in order: what was cleaned, then camera or gallery, then the
// transfer. The first is skipped when the order has no section name, as the answer can only be the
// entire truck. Closing either sheet without a choice ends the flow with no message and no
// request. The order is taken by value because the coroutine goes on after its caller's arguments
// are gone.
QCoro::Task<void> MovexaOrdersPage::_uploadCleaningCertificate(OrderRecord order) {
  // The page may be destroyed while a sheet is open, so this guard is tested after each wait below
  // and before another member is used.
  QPointer self(this);
  const bool light = AppSettings::instance().isLightMode(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  QString scope = QStringLiteral("full_truck");
  const QString section = json::firstText(*order, {"section_name"}).value_or(QString());
  if (!section.isEmpty()) {
    QVBoxLayout* options = nullptr;
    QWidget* sheet = certSheet(QStringLiteral("certificate_scope_sheet"), QuillonGlyph::Sparkle,
                               QStringLiteral("Reinigungsbereich"),
                               l10n.tr(QStringLiteral("whatWasCleaned")), light, &options);
    options->addWidget(certOption(
        QuillonGlyph::Box, l10n.tr(QStringLiteral("entireTruck")),
        l10n.tr(QStringLiteral("fullTruckCleaned")),
        [sheet] {
          // The sheet pointer is held raw because the handler belongs to a tile inside that sheet
          // and can't outlive it. The scope is looked up at the press, since the sheet isn't being
          // shown yet when the tile is built.
          QuillonHaptics::lightImpact();
          if (auto* s = QuillonBottomSheetScope::of(sheet)) {
            s->closeSheet(Json("full_truck"));
          }
        },
        QStringLiteral("certificate_scope_full")));
    options->addWidget(certOption(
        QuillonGlyph::SplitRect,
        l10n.tr(QStringLiteral("sectionOnly")) + QStringLiteral(": ") + section,
        l10n.tr(QStringLiteral("sectionCleaned")),
        [sheet, section] {
          QuillonHaptics::lightImpact();
          if (auto* s = QuillonBottomSheetScope::of(sheet)) {
            // The answer is the section name itself, so a section literally named "full_truck"
            // would be read as the whole truck. The name travels as UTF-8 and is turned back
            // below, so umlauts survive.
            s->closeSheet(Json(section.toStdString()));
          }
        },
        QStringLiteral("certificate_scope_section")));
    options->addStretch(1);
    const Json chosen = co_await QuillonBottomSheet::show(sheet, this);
    // The guard is tested first because the page may have gone during the wait. An answer that
    // isn't a text means that no option was chosen, and nothing may be uploaded then.
    if (!self || !chosen.is_string()) co_return;
    scope = QString::fromStdString(chosen.get<std::string>());
  }
  QVBoxLayout* options = nullptr;
  QWidget* picker =
      certSheet(QStringLiteral("certificate_picker_sheet"), QuillonGlyph::Document,
                l10n.tr(QStringLiteral("uploadCleaningCertificate")),
                l10n.tr(QStringLiteral("takePhotoOrSelectCleaningCert")), light, &options);
  options->addWidget(certOption(
      QuillonGlyph::Sparkle, l10n.tr(QStringLiteral("takePhoto")),
      l10n.tr(QStringLiteral("useCameraToCaptureCertificate")),
      [picker] {
        QuillonHaptics::lightImpact();
        if (auto* s = QuillonBottomSheetScope::of(picker)) s->closeSheet(Json("camera"));
      },
      QStringLiteral("certificate_camera")));
  options->addWidget(certOption(
      QuillonGlyph::Document, l10n.tr(QStringLiteral("chooseFromGallery")),
      l10n.tr(QStringLiteral("selectAnExistingImage")),
      [picker] {
        QuillonHaptics::lightImpact();
        if (auto* s = QuillonBottomSheetScope::of(picker)) s->closeSheet(Json("gallery"));
      },
      QStringLiteral("certificate_gallery")));
  options->addStretch(1);
  const Json source = co_await QuillonBottomSheet::show(picker, this);
  if (!self || !source.is_string()) co_return;
  // "camera" is the only answer compared. The gallery is what remains, so a third source would
  // need a test of its own here.
  const bool camera = source == Json("camera");
  co_await _pickAndUploadCertificate(order, scope, camera);
}

// Picks the picture, sends it and writes the server's answer into the order. Failures go through
// the one helper below, while a cancelled pick ends silently. Both success and failure end with
// loadFinished("certificate"). A cancelled pick or a destroyed page gives no signal, so a listener
// can't count on one for each call.
QCoro::Task<void> MovexaOrdersPage::_pickAndUploadCertificate(OrderRecord order, QString scope,
                                                              bool camera) {
  QPointer self(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const QString orderId = orderboard::idText(orderboard::orderId(*order));
  const QString driverId = _getDriverIdForSettings();
  const ImageSource source = camera ? ImageSource::camera : ImageSource::gallery;
  // The limits keep the upload small, as the picture is later held in memory whole. JPEG is
  // requested because the part is sent under a .jpg name, so the two have to change together.
  const ImagePickOptions options{.maxWidth = 1920, .maxHeight = 1920, .quality = 85, .jpeg = true};
  const ImagePickResult picked = co_await ImagePicker::pickImage(source, options);
  if (!self) co_return;
  // The lambda uses the page directly, without the guard. It may therefore be called only after
  // self has been tested since the last wait, as the calls below do.
  const auto fail = [this, &l10n](const QString& error) {
    consoleLine(QStringLiteral("❌ Error uploading certificate: ") + error);
    TopNotification::error(
        this, l10n.tr(QStringLiteral("failedToUploadCertificate")) + QStringLiteral(": ") + error);
    emit loadFinished(QStringLiteral("certificate"));
  };
  // A failure is tested before the cancelled case. In the reverse order, a failed pick that
  // brought no picture would end silently and the driver would see no error.
  if (picked.failed()) {
    fail(picked.error);
    co_return;
  }
  if (!picked.picked()) co_return;
  TopNotification::show(this, l10n.tr(QStringLiteral("uploadingCertificate")),
                        NotificationType::info, std::chrono::milliseconds(10000));
  QFile file(picked.path);
  if (!file.open(QIODevice::ReadOnly)) {
    fail(file.errorString());
    co_return;
  }
  // The bytes are read and the file closed before the request waits for the network, so the upload
  // doesn't depend on the picked file staying there.
  const QByteArray bytes = file.readAll();
  file.close();
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/movexa/cleaning-certificate/upload");
  request.parts.append(MultipartPart::field(QStringLiteral("orderId"), orderId));
  request.parts.append(MultipartPart::field(QStringLiteral("driverId"), driverId));
  request.parts.append(MultipartPart::field(QStringLiteral("cleaningScope"), scope));
  request.parts.append(MultipartPart::file(
      QStringLiteral("certificate"),
      QStringLiteral("cleaning_cert_") + orderId + QStringLiteral(".jpg"), bytes, QString()));
  // The request is moved into the call and must not be read afterwards. The page may be gone when
  // the reply arrives, hence the test that follows.
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  // The checks run from the outside in: no answer at all, an answer that isn't a JSON object, then
  // a refusal by the server. The last one reads members and so needs an object. An HTML error page
  // with status 502 therefore reports the JSON problem, not a refused upload.
  if (!reply.answered()) {
    fail(reply.error);
    co_return;
  }
  if (!reply.isObject()) {
    fail(reply.jsonError.isEmpty() ? QStringLiteral("The reply is not JSON") : reply.jsonError);
    co_return;
  }
  // Status 200 alone isn't enough: success must be there and be the boolean true. A missing field
  // reads as null and counts as a failure.
  if (reply.status != 200 || reply.json.value("success", Json()) != Json(true)) {
    const Json message = reply.member("message");
    fail(message.is_string() ? QString::fromStdString(message.get<std::string>())
                             : l10n.tr(QStringLiteral("Upload failed")));
    co_return;
  }
  (*order)["cleaning_certificate_url"] = reply.member("certificateUrl");
  (*order)["cleaning_scope"] = reply.member("cleaningScope");
  // The record got its URL and scope from the server's reply just before this, so the rebuilt
  // cards find the new values. All pages are marked because the same order can be listed under
  // more than one tab, and an unmarked page could keep its old upload button.
  std::fill(_pageDirty.begin(), _pageDirty.end(), true);
  scheduleRebuild();
  TopNotification::success(this, l10n.tr(QStringLiteral("certificateUploadedSuccess")));
  emit loadFinished(QStringLiteral("certificate"));
}

// Opens the viewer sheet and returns without waiting for it. The loader fetches the picture in the
// background, and its state decides between the loading row, the failure block and the zoom view.
// The pieces are all children of the sheet and go away with it.
void MovexaOrdersPage::_viewCleaningCertificate(QString reference) {
  const bool light = AppSettings::instance().isLightMode(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const QColor fg = driverui::foreground(light);
  auto* sheet = new QWidget;
  sheet->setObjectName(QStringLiteral("certificate_viewer"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(20, 8, 20, 20);
  column->setSpacing(12);
  column->addWidget(new DragHandle, 0, Qt::AlignHCenter);
  auto* head = driverui::row(10);
  head->addWidget(new driverui::Glyph({.glyph = QuillonGlyph::Document, .color = fg, .size = 24}));
  auto* titles = driverui::column(2);
  titles->addWidget(
      new driverui::Text(l10n.tr(QStringLiteral("cleaningCertificate")), 18, 700, fg));
  titles->addWidget(new driverui::Text(l10n.tr(QStringLiteral("vehicleHygieneDocumentation")), 12,
                                       400, driverui::tint(light, 0.6)));
  head->addLayout(titles, 1);
  column->addLayout(head);
  auto* zoom = new CertificateZoomView;
  auto* loading = driverui::row(8);
  loading->addStretch(1);
  loading->addWidget(new TellumoLoadingIndicator(24));
  loading->addWidget(new driverui::Text(l10n.tr(QStringLiteral("loadingCertificate")), 13, 500,
                                        driverui::tint(light, 0.6)));
  loading->addStretch(1);
  QWidget* loadingBox = driverui::box(loading);
  loadingBox->setObjectName(QStringLiteral("certificate_loading"));
  auto* failed = driverui::column(6);
  failed->addWidget(new driverui::Glyph({.glyph = QuillonGlyph::Close,
                                         .color = QColor(0xFFFF3B30),
                                         .size = 24,
                                         .tile = QColor(0xFFFFEBEE),
                                         .tileSize = 48,
                                         .tileRadius = 14}),
                    0, Qt::AlignHCenter);
  failed->addWidget(new driverui::Text(l10n.tr(QStringLiteral("failedToLoadImage")), 14, 700, fg),
                    0, Qt::AlignHCenter);
  failed->addWidget(new driverui::Text(l10n.tr(QStringLiteral("pleaseCheckYourConnection")), 12,
                                       400, driverui::tint(light, 0.6)),
                    0, Qt::AlignHCenter);
  QWidget* failedBox = driverui::box(failed);
  failedBox->setObjectName(QStringLiteral("certificate_failed"));
  // Hiding it explicitly matters: a child that hasn't been hidden becomes visible together with
  // its parent, and the failure block would then appear beside the loading row.
  failedBox->hide();
  column->addWidget(loadingBox);
  column->addWidget(failedBox);
  // The zoom view takes the spare height from the start and paints nothing until it gets an image,
  // so it needs no showing or hiding of its own.
  column->addWidget(zoom, 1);
  auto* hint = driverui::row(6);
  hint->addStretch(1);
  hint->addWidget(new driverui::Glyph(
      {.glyph = QuillonGlyph::Hand, .color = driverui::tint(light, 0.5), .size = 16}));
  hint->addWidget(new driverui::Text(l10n.tr(QStringLiteral("pinchToZoom")), 12, 500,
                                     driverui::tint(light, 0.55)));
  hint->addStretch(1);
  column->addLayout(hint);
  // The loader stays out of sight; its picture goes into the zoom view.
  auto* loader = new NetworkImageView({.spinner = false}, sheet);
  loader->hide();
  // The connection is made before the URL is set, so a state reported during setUrl isn't missed.
  // With the sheet as context it is cut when the sheet is destroyed, which keeps the raw pointers
  // in the lambda valid whenever it runs.
  QObject::connect(loader, &NetworkImageView::stateChanged, sheet,
                   [loader, zoom, loadingBox, failedBox](NetworkImageView::State state) {
                     if (state == NetworkImageView::State::Loaded) {
                       loadingBox->hide();
                       zoom->setImage(loader->image());
                     } else if (state == NetworkImageView::State::Failed ||
                                state == NetworkImageView::State::Empty) {
                       // Empty is treated like a failure, as there is no picture to wait for.
                       // States other than these and Loaded change nothing, so the loading row
                       // stays.
                       loadingBox->hide();
                       failedBox->show();
                     }
                   });
  const QString url = ApiConfig::getImageUrl(reference);
  // An empty URL never reaches the loader, so no state change could end the loading row. The
  // failure is shown directly instead.
  if (url.isEmpty()) {
    loadingBox->hide();
    failedBox->show();
  } else {
    loader->setUrl(url);
  }
  // The sheet may take up to 85 percent of the window's height: a 1000 pixel window allows 850.
  // The 800 stands in when there is no window and gives 680.
  const double height = window() ? window()->height() : 800;
  (void)QuillonBottomSheet::show(sheet, this, {.maxHeight = height * 0.85});
}

}  // namespace tellumo::app
