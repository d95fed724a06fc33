/*
 * Runs the two identity checks that follow the selfie and shows how they go. The constructor
 * builds the widgets and starts _startVerification, which awaits _verifyDocuments and then
 * _verifyFace. Each stores its answer in an optional flag, _documentVerified or _faceMatch, and
 * calls _refresh, which copies the page's state into the painted widgets and the button. The flags
 * stay empty until an answer is in, and passed() needs both to be true. Once the result is shown,
 * _done gives the button its handler; close then hands the outcome to push, through the navigator
 * or the finished signal.
 */
#include "auth/pages/driver_registration/driver_selfie_analysis_page.h"

#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include "auth/pages/driver_registration/driver_registration_widgets.h"
#include "auth/pages/driver_registration/identity_capture_rules.h"
#include "auth/pages/driver_registration/identity_capture_views.h"
#include "shared/navigation/navigator.h"
#include "shared/services/api_client.h"
#include "shared/services/console_log.h"
#include "shared/widgets/pushed_page_route.h"
#include "shared/widgets/quillon_activity_spinner.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

QColor inkOf(const QWidget* widget) {
  return QuillonTheme::isLight(widget) ? QColor(Qt::black) : QColor(Qt::white);
}

// The spinner with its two texts while checking, then the result's disc with its two texts,
// scaling and fading in.
class AnalysisTop final : public QWidget {
 public:
  explicit AnalysisTop(QWidget* parent) : QWidget(parent) {
    // The painted layout is fixed: the disc around y 70, the title from 150 to 182, the text from
    // 188 to 236. A height of 240 has room for all three.
    setMinimumHeight(240);
    identity_views::setUpSpin(_spin, this);
    _spin.start();
  }
  void setTexts(QString title, QString text) {
    _title = std::move(title);
    _text = std::move(text);
    update();
  }
  // Called for each frame of the result animation. The first call sets _result, which switches
  // paintEvent from the spinner to the disc; nothing sets it back.
  void showResult(bool passed, double scale, double opacity) {
    _result = passed;
    _scale = scale;
    _opacity = opacity;
    if (_spin.state() == QAbstractAnimation::Running) _spin.stop();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = inkOf(this);
    const QPointF centre(width() / 2.0, 70);
    if (_result) {
      // The painter's opacity stays set for the rest of the method, so the title and text below
      // fade in with the disc.
      p.setOpacity(_opacity);
      const QColor color = *_result ? driver_colors::green : driver_colors::red;
      const double r = 52 * _scale;
      p.setPen(Qt::NoPen);
      p.setBrush(QuillonTheme::withAlpha(color, 0.15));
      p.drawEllipse(centre, r + 14, r + 14);
      p.setBrush(color);
      p.drawEllipse(centre, r, r);
      paintQuillonGlyph(p, *_result ? QuillonGlyph::Check : QuillonGlyph::Close,
                        QRectF(centre - QPointF(r * 0.5, r * 0.5), QSizeF(r, r)), Qt::white, 3.5);
    } else {
      paintQuillonSpinner(p, centre, _spin.currentValue().toDouble(), 22,
                          QuillonTheme::withAlpha(ink, 0.6));
    }
    QFont title = font();
    title.setPixelSize(24);
    title.setWeight(QFont::Bold);
    p.setFont(title);
    p.setPen(ink);
    p.drawText(QRectF(0, 150, width(), 32), Qt::AlignCenter, _title);
    QFont body = font();
    body.setPixelSize(15);
    p.setFont(body);
    p.setPen(QuillonTheme::withAlpha(ink, 0.6));
    p.drawText(QRectF(24, 188, width() - 48, 48), Qt::AlignHCenter | Qt::TextWordWrap, _text);
  }

 private:
  QVariantAnimation _spin;
  QString _title;
  QString _text;
  std::optional<bool> _result;
  double _scale = 1;
  double _opacity = 1;
};

// One check: its label and its state (spinner while pending, a green check or a red cross),
// and for the face the percentage.
class StepRow final : public QWidget {
 public:
  explicit StepRow(QString label, QWidget* parent) : QWidget(parent), _label(std::move(label)) {
    setFixedHeight(56);
    identity_views::setUpSpin(_spin, this);
    _spin.start();
  }
  // A value, true or false, stops the spinner, and nothing here starts it again, so a later empty
  // state would show it standing still.
  void setState(std::optional<bool> state, QString percent) {
    _state = state;
    _percent = std::move(percent);
    if (state) _spin.stop();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = inkOf(this);
    p.setPen(Qt::NoPen);
    p.setBrush(QuillonTheme::withAlpha(ink, 0.05));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    const QPointF mark(28, height() / 2.0);
    if (!_state) {
      paintQuillonSpinner(p, mark, _spin.currentValue().toDouble(), 8,
                          QuillonTheme::withAlpha(ink, 0.6));
    } else {
      const QColor color = *_state ? driver_colors::green : driver_colors::red;
      p.setBrush(color);
      p.drawEllipse(mark, 11, 11);
      paintQuillonGlyph(p, *_state ? QuillonGlyph::Check : QuillonGlyph::Close,
                        QRectF(mark - QPointF(6, 6), QSizeF(12, 12)), Qt::white, 2.4);
    }
    QFont font = this->font();
    font.setPixelSize(15);
    font.setWeight(QFont::Medium);
    p.setFont(font);
    p.setPen(QuillonTheme::withAlpha(ink, _state ? 1.0 : 0.5));
    // With a percentage the label gives up 72 on the right, 56 for the number and 16 for the
    // margin. In a row 360 wide it gets 360 - 52 - 72 = 236, against 292 without one; a longer
    // text is elided.
    const double right = _percent.isEmpty() ? 16 : 72;
    p.drawText(QRectF(52, 0, width() - 52 - right, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(font).elidedText(_label, Qt::ElideRight, int(width() - 52 - right)));
    if (!_percent.isEmpty()) {
      font.setWeight(QFont::Bold);
      p.setFont(font);
      p.setPen(driver_colors::green);
      p.drawText(QRectF(width() - 72, 0, 56, height()), Qt::AlignVCenter | Qt::AlignRight,
                 _percent);
    }
  }

 private:
  QString _label;
  std::optional<bool> _state;
  QString _percent;
  QVariantAnimation _spin;
};

// Runs from 0 to 1 as doubles, so receivers can use the value directly as an opacity or a scale.
// The caller has to start it.
QVariantAnimation* unitAnimation(QObject* parent, int ms, QEasingCurve curve) {
  auto* animation = new QVariantAnimation(parent);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  animation->setDuration(ms);
  animation->setEasingCurve(curve);
  return animation;
}

// A missing value becomes JSON null, so its key still stands in the body; an empty text stays an
// empty text.
Json optionalText(const std::optional<QString>& value) {
  return value ? Json(value->toStdString()) : Json(nullptr);
}

}  // namespace

DriverSelfieAnalysisPage::DriverSelfieAnalysisPage(
    QString selfieImage, std::optional<QString> frontImageUrl, std::optional<QString> backImageUrl,
    std::optional<QString> firstName, std::optional<QString> lastName,
    std::optional<QString> birthdate, QWidget* parent)
    : QWidget(parent),
      _selfieImage(std::move(selfieImage)),
      _frontImageUrl(std::move(frontImageUrl)),
      _backImageUrl(std::move(backImageUrl)),
      _firstName(std::move(firstName)),
      _lastName(std::move(lastName)),
      _birthdate(std::move(birthdate)) {
  setObjectName(QStringLiteral("driver_selfie_analysis_page"));
  setAutoFillBackground(false);
  // The controllers come first because _build connects to them. The run comes last because it
  // starts the first controller and refreshes the built widgets; its task is discarded, so it
  // watches for the page's end by itself.
  _setupAnimations();
  _build();
  (void)_startVerification();
}

DriverSelfieAnalysisPage::~DriverSelfieAnalysisPage() = default;

QString DriverSelfieAnalysisPage::t(const char* key, const char* english) const {
  return driverText(this, key, english);
}

Json DriverSelfieAnalysisPage::documentRequestBody(const std::optional<QString>& front,
                                                   const std::optional<QString>& back,
                                                   const std::optional<QString>& firstName,
                                                   const std::optional<QString>& lastName,
                                                   const std::optional<QString>& birthdate) {
  Json body = Json::object();
  body["frontImageUrl"] = optionalText(front);
  body["backImageUrl"] = optionalText(back);
  body["expectedFirstName"] = optionalText(firstName);
  body["expectedLastName"] = optionalText(lastName);
  body["expectedDateOfBirth"] = optionalText(birthdate);
  return body;
}

void DriverSelfieAnalysisPage::_setupAnimations() {
  // The elastic curve swings past 1 before it settles, so the disc briefly outgrows its size. The
  // 700 ms are repeated in _startVerification, where the fade is worked out from them; change both
  // together.
  _resultController = unitAnimation(this, 700, QEasingCurve::OutElastic);
  _step1Controller = unitAnimation(this, 400, QEasingCurve::OutCubic);
  _step2Controller = unitAnimation(this, 400, QEasingCurve::OutCubic);
  _buttonController = unitAnimation(this, 500, QEasingCurve::OutCubic);
}

void DriverSelfieAnalysisPage::_build() {
  auto* frame = DriverPageFrame::filling(this);
  QWidget* body = frame->body();
  QVBoxLayout* column = frame->column();
  column->addSpacing(40);
  auto* top = new AnalysisTop(body);
  top->setObjectName(QStringLiteral("analysis_top"));
  _top = top;
  column->addWidget(top);
  column->addStretch(1);
  _step1 = new StepRow(t("analyzingDocuments", "Checking document data…"), body);
  _step1->setObjectName(QStringLiteral("document_step"));
  _step2 = new StepRow(t("aiAnalyzingFace", "Comparing face with ID…"), body);
  _step2->setObjectName(QStringLiteral("face_step"));
  // The rows start at opacity 0 but keep their place in the layout, so their fade-in moves nothing
  // else.
  for (QWidget* row : {_step1, _step2}) {
    auto* fade = new QGraphicsOpacityEffect(row);
    fade->setOpacity(0);
    row->setGraphicsEffect(fade);
    column->addWidget(row);
    column->addSpacing(10);
  }
  // Relies on the row already having its opacity effect, set in the loop above. The effect is the
  // connection's context, so the connection ends with it.
  const auto fadeWith = [](QVariantAnimation* animation, QWidget* row) {
    auto* effect = static_cast<QGraphicsOpacityEffect*>(row->graphicsEffect());
    QObject::connect(animation, &QVariantAnimation::valueChanged, effect,
                     [effect](const QVariant& v) { effect->setOpacity(v.toDouble()); });
  };
  fadeWith(_step1Controller, _step1);
  fadeWith(_step2Controller, _step2);
  column->addStretch(1);
  QuillonButtonOptions options;
  options.label = t("continueLabel", "Continue");
  options.width = std::numeric_limits<double>::infinity();
  options.height = 54;
  _button = new QuillonButton(options, body);
  _button->setObjectName(QStringLiteral("result_button"));
  auto* buttonFade = new QGraphicsOpacityEffect(_button);
  // Opacity does not stop clicks: the invisible button still receives them, and only the missing
  // handler, see _refresh, keeps it from closing the page early.
  buttonFade->setOpacity(0);
  _button->setGraphicsEffect(buttonFade);
  connect(_buttonController, &QVariantAnimation::valueChanged, buttonFade,
          [buttonFade](const QVariant& v) { buttonFade->setOpacity(v.toDouble()); });
  column->addSpacing(16);
  column->addWidget(_button);
  _refresh();
}

QString DriverSelfieAnalysisPage::percentText() const {
  // An empty _faceMatch is not equal to true, so a pending check gives no percentage; neither does
  // a match whose confidence came as null and was stored as 0.
  return _faceMatch == true && _confidence > 0 ? confidencePercent(_confidence) : QString();
}

QString DriverSelfieAnalysisPage::resultTitle() const {
  if (_isVerifying) return t("verifyingIdentity", "Verifying Identity…");
  return passed() ? t("verificationPassed", "Verification Passed")
                  : t("verificationFailed", "Verification Failed");
}

// Derives what is shown from the state fields and changes none of them, so it can be called
// repeatedly once _build has made the widgets. Change a field first, then call it.
void DriverSelfieAnalysisPage::_refresh() {
  auto* top = static_cast<AnalysisTop*>(_top);
  if (_isVerifying) {
    top->setTexts(resultTitle(),
                  t("aiAnalyzingFace", "AI is analyzing your face and comparing with your ID"));
  } else {
    top->setTexts(resultTitle(),
                  passed() ? t("allChecksPassed", "All checks passed successfully.")
                           : t("someChecksFailed", "Some checks did not pass. Please try again."));
  }
  static_cast<StepRow*>(_step1)->setState(_documentVerified, QString());
  static_cast<StepRow*>(_step2)->setState(_faceMatch, percentText());
  QuillonButtonOptions options = _button->options();
  if (passed()) {
    options.label = t("continueLabel", "Continue");
    // The options are a copy of the button's current ones and can still carry the red and white of
    // the retry look, since passed() is false until both answers are in. Clearing them gives back
    // the button's own colours.
    options.backgroundColor.reset();
    options.foregroundColor.reset();
  } else {
    options.label = t("retryVerification", "Retry");
    options.backgroundColor = QuillonTheme::withAlpha(driver_colors::red, 0.85);
    options.foregroundColor = Qt::white;
  }
  // The outcome is read at the press. Retry does not run the checks again here: it closes the page
  // with false and leaves the next step to the caller.
  options.onPressed = _done ? std::function<void()>([this] { close(passed()); }) : nullptr;
  _button->setOptions(std::move(options));
}

// The page can be destroyed during any of the waits, so self is checked after each one before a
// member is touched. The document result is not looked at between the steps: the face check runs
// even when the documents failed.
QCoro::Task<void> DriverSelfieAnalysisPage::_startVerification() {
  QPointer<DriverSelfieAnalysisPage> self(this);
  const IdentityCaptureTimings& timings = IdentityCaptureTimings::current();
  _step1Controller->start();
  QCoro::Task<void> documents = _verifyDocuments();
  co_await documents;
  if (!self) co_return;
  QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(timings.stepPauseMs));
  co_await pause;
  if (!self) co_return;
  _step2Controller->start();
  QCoro::Task<void> face = _verifyFace();
  co_await face;
  if (!self) co_return;
  QCoro::Task<> settle = QCoro::sleepFor(std::chrono::milliseconds(timings.resultPauseMs));
  co_await settle;
  if (!self) co_return;
  // Cleared before _refresh, which picks the result texts by this flag. The repaint only follows
  // later, when showResult has set the opacity to 0, so the new texts do not flash up before their
  // fade.
  _isVerifying = false;
  _refresh();
  auto* top = static_cast<AnalysisTop*>(_top);
  connect(_resultController, &QVariantAnimation::valueChanged, top, [this, top](const QVariant& v) {
    // The opacity comes from the elapsed time, as the eased value overshoots 1. The fade takes the
    // first 40 % of the 700 ms: at 140 ms progress is 0.2 and the opacity 0.5, from 280 ms on it
    // is 1.
    const double progress = double(_resultController->currentTime()) / 700.0;
    top->showResult(passed(), v.toDouble(), std::clamp(progress / 0.4, 0.0, 1.0));
  });
  top->showResult(passed(), 0.01, 0);
  _resultController->start();
  QCoro::Task<> beforeButton = QCoro::sleepFor(std::chrono::milliseconds(timings.buttonPauseMs));
  co_await beforeButton;
  if (!self) co_return;
  _buttonController->start();
  // Must be set before _refresh, which installs the handler by it, and before the signal, so that
  // whoever waits in verification() finds the button ready.
  _done = true;
  _refresh();
  emit verificationDone();
}

QCoro::Task<void> DriverSelfieAnalysisPage::verification() const {
  // The signal is sent once per page; waiting for it afterwards would not end, so a finished run
  // returns at once.
  if (_done) co_return;
  auto done = qCoro(this, &DriverSelfieAnalysisPage::verificationDone);
  co_await done;
}

QCoro::Task<void> DriverSelfieAnalysisPage::_verifyDocuments() {
  QPointer<DriverSelfieAnalysisPage> self(this);
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/verification/verify-document");
  request.body =
      documentRequestBody(_frontImageUrl, _backImageUrl, _firstName, _lastName, _birthdate);
  request.signedIn = false;
  request.timeoutMs = IdentityCaptureTimings::current().verificationTimeoutMs;
  consoleLine(QStringLiteral("🔍 Verifying the identity document..."));
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  consoleLine(QStringLiteral("📥 Document verification status: ") + QString::number(reply.status));
  // Only status 200 with an object whose "verified" is the JSON value true passes; the text "true"
  // does not. Any other answer stores false rather than empty, so the row leaves its spinner.
  _documentVerified =
      reply.status == 200 && reply.isObject() && reply.member("verified") == Json(true);
  _refresh();
}

QCoro::Task<void> DriverSelfieAnalysisPage::_verifyFace() {
  QPointer<DriverSelfieAnalysisPage> self(this);
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/verification/verify-face");
  request.parts << MultipartPart::fileFromDisk(QStringLiteral("selfie"),
                                               QFileInfo(_selfieImage).fileName(), _selfieImage,
                                               QStringLiteral("image/jpeg"));
  // Without a front image the part is left out altogether, unlike in the document request, where
  // the missing value is sent as null.
  if (_frontImageUrl) {
    request.parts << MultipartPart::field(QStringLiteral("idImageUrl"), *_frontImageUrl);
  }
  request.jsonContentType = false;
  request.signedIn = false;
  request.timeoutMs = IdentityCaptureTimings::current().verificationTimeoutMs;
  consoleLine(QStringLiteral("🔍 Comparing the selfie with the identity card..."));
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  consoleLine(QStringLiteral("📥 Face verification status: ") + QString::number(reply.status));
  bool match = false;
  double confidence = 0;
  if (reply.status == 200 && reply.isObject()) {
    const Json value = reply.member("confidence");
    // A confidence that is neither null nor a number voids the whole answer: a "match" of true
    // with a confidence of "high" counts as no match, while null with a match passes at confidence
    // 0.
    if (value.is_null() || value.is_number()) {
      match = reply.member("match") == Json(true);
      confidence = value.is_number() ? value.get<double>() : 0;
    }
  }
  _faceMatch = match;
  _confidence = match ? confidence : 0;
  _refresh();
}

void DriverSelfieAnalysisPage::close(bool passed) {
  // A second press must not pop again, as that could take away the page beneath.
  if (_closed) return;
  _closed = true;
  // Sent before the page is taken down: without a navigator it is the only carrier of the outcome,
  // as route->pop() passes no value.
  emit finished(passed);
  if (Navigator* navigator = Navigator::of(this)) {
    navigator->pop(Json(passed));
    return;
  }
  if (PushedPageRoute* route = PushedPageRoute::of(this)) route->pop();
}

QCoro::Task<bool> DriverSelfieAnalysisPage::push(DriverSelfieAnalysisPage* page, QWidget* context) {
  QPointer<DriverSelfieAnalysisPage> watched(page);
  // The navigator hands back the value given to pop; anything but JSON true counts as false.
  if (Navigator* navigator = Navigator::of(context)) {
    QCoro::Task<Json> pushed = navigator->push(page);
    const Json result = co_await pushed;
    co_return result == Json(true);
  }
  // No navigator around (a page shown on its own): a full-window page over it.
  auto outcome = std::make_shared<bool>(false);
  // Connected before the page is shown. The lambda and the coroutine share ownership of the
  // outcome, so it can be read after the page is gone, and it stays false if the page goes without
  // close.
  QObject::connect(page, &DriverSelfieAnalysisPage::finished, page,
                   [outcome](bool passed) { *outcome = passed; });
  QPointer<PushedPageRoute> route = PushedPageRoute::push(page, context);
  QCoro::Task<void> closed = PushedPageRoute::waitClosed(route);
  co_await closed;
  co_return *outcome;
}

}  // namespace tellumo::app

#include "moc_driver_selfie_analysis_page.cpp"
