/*
 * Builds the page that follows a submitted registration: an animated check mark, confetti, eight
 * digit boxes and buttons to verify, resend or return to login. The constructor builds the
 * widgets, then wires the boxes, then schedules the animations, and each stage uses what the one
 * before it created. Typing moves the focus forward from box to box, and a digit in the last one
 * starts the verification. The animations write into doubles held by the page, which the disc and
 * the confetti layer read through pointers whenever they paint.
 */
#include "auth/pages/driver_registration/driver_step10_success.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "auth/pages/driver_registration/driver_registration_widgets.h"
#include "auth/pages/driver_registration/driver_step10_painters.h"
#include "shared/navigation/navigator.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/quillon_animated_value.h"
#include "shared/widgets/quillon_bottom_sheet_easing.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/tellumo_loading_indicator.h"

namespace tellumo::app {

// One digit box: a one-digit kit input on a rounded box whose tint follows whether it holds a
// digit and whose edge shows the focus, changes eased over 150 ms.
class DriverCodeBox final : public QWidget {
 public:
  explicit DriverCodeBox(QWidget* parent = nullptr)
      : QWidget(parent),
        _filled(new QuillonAnimatedValue(0, 150, QEasingCurve::InOutCubic, this)),
        _focus(new QuillonAnimatedValue(0, 150, QEasingCurve::InOutCubic, this)) {
    setFixedHeight(56);
    setMinimumWidth(34);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QuillonTextFieldOptions options;
    options.keyboardType = QuillonKeyboardType::Number;
    // Digits only and at most one of them, so a box adds either nothing or a single digit to the
    // joined code.
    options.inputFormatters = {quillonDigitsOnly(), quillonLengthLimit(1)};
    // The field leaves its own fill off because paintEvent below draws the box behind it.
    options.filled = false;
    options.textAlign = Qt::AlignHCenter;
    options.style = QuillonTextStyle{22, 700, std::nullopt, QColor()};
    options.contentPadding = QMargins(2, 14, 2, 14);
    options.counterText = QString();
    _field = new QuillonTextField(std::move(options), this);
    layout->addWidget(_field, 0, Qt::AlignVCenter);
    // Both levels ease over time, so every intermediate value has to ask for a repaint.
    for (QuillonAnimatedValue* level : {_filled, _focus}) {
      connect(level, &QuillonAnimatedValue::changed, this, qOverload<>(&QWidget::update));
    }
    connect(_field, &QuillonTextField::focusChanged, this,
            [this](bool focused) { _focus->setTarget(focused ? 1 : 0); });
  }
  [[nodiscard]] QuillonTextField* field() const { return _field; }
  // The box does not watch its own text. The page calls this after a change, otherwise the tint
  // would keep showing the old state.
  void refresh() { _filled->setTarget(_field->text().isEmpty() ? 0 : 1); }

 protected:
  // Draws the box from the two eased levels. Focus widens the edge from 1 to 1.5 and raises its
  // opacity from 0.12 to 1; a digit raises the fill from 0.04 to 0.08.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fg = driverForeground(this);
    const double f = _focus->value();
    const double width = 1.0 + 0.5 * f;
    // A pen straddles its path, so the box is inset by half the pen width, 0.75 at full focus, to
    // keep the edge from being cut off at the widget's border.
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    // The kit's input rounds its own focus ring the same way, so the two edges coincide.
    const double r = QuillonTheme::inputSurfaceBorderRadius;
    p.setBrush(QuillonTheme::withAlpha(fg, 0.04 + 0.04 * _filled->value()));
    p.setPen(QPen(QuillonTheme::withAlpha(fg, 0.12 + 0.88 * f), width));
    p.drawRoundedRect(box, r, r);
  }

 private:
  QuillonTextField* _field;
  // Levels between 0 and 1: the first follows whether the field holds a digit, the second whether
  // it has the focus.
  QuillonAnimatedValue* _filled;
  QuillonAnimatedValue* _focus;
};

namespace {

// The green disc with the check mark that draws itself; the disc grows in with its scale.
class SuccessDisc final : public QWidget {
 public:
  // Keeps the two pointers and reads them at each paint, so the doubles must outlive the widget.
  // Here they are members of the page that owns the disc.
  SuccessDisc(const double* scale, const double* progress, QWidget* parent = nullptr)
      : QWidget(parent), _scale(scale), _progress(progress) {
    setFixedSize(140, 140);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = *_scale;
    // Before the scale animation starts the value is 0, and nothing is drawn, neither disc nor
    // check mark.
    if (s <= 0) return;
    // The origin moves to the centre for the scaling and back again, so the disc grows from its
    // middle and not from the top left corner.
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(s, s);
    p.translate(-width() / 2.0, -height() / 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(driver_colors::green);
    p.drawEllipse(QRectF(rect()));
    // Painted under the same transform, so the check mark scales together with the disc.
    CheckMarkPainter(*_progress).paint(p, QSizeF(size()));
  }

 private:
  const double* _scale;
  const double* _progress;
};

// The confetti over the whole page, behind its content.
class ConfettiLayer final : public QWidget {
 public:
  explicit ConfettiLayer(const double* value, QWidget* parent = nullptr)
      : QWidget(parent), _value(value) {
    // The layer spans the whole page, so it must not take mouse events.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Keeps the layer empty until its animation has begun. At the end, with the value at 1, the
    // pieces lie below the bottom edge, so the layer needs no hiding.
    if (*_value <= 0) return;
    QPainter p(this);
    ConfettiPainter(*_value, QuillonTheme::isLight(this)).paint(p, QSizeF(size()));
  }

 private:
  const double* _value;
};

// Makes a stopped animation from 0 to 1 that stores each value in `target` and repaints one
// widget. `target` must live as long as `parent`, which owns the animation and is also the context
// of the connection.
QVariantAnimation* step10Animation(int durationMs, const QEasingCurve& curve, double* target,
                                   QWidget* repaint, QObject* parent) {
  auto* animation = new QVariantAnimation(parent);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  // Qt refuses a negative duration and would keep its default, so the length is held at 1 ms or
  // more.
  animation->setDuration(std::max(1, durationMs));
  animation->setEasingCurve(curve);
  // The repainted widget is tracked separately because it may be destroyed before the animation
  // is.
  QPointer<QWidget> view(repaint);
  QObject::connect(animation, &QVariantAnimation::valueChanged, parent,
                   [target, view](const QVariant& value) {
                     *target = value.toDouble();
                     if (view) view->update();
                   });
  return animation;
}

QuillonButton* step10Button(const QString& label, QuillonGlyph glyph, bool secondary,
                            std::function<void()> press, QWidget* parent) {
  QuillonButtonOptions options;
  options.label = label;
  options.leadingIcon = {.glyph = glyph};
  options.isSecondary = secondary;
  options.onPressed = std::move(press);
  options.width = std::numeric_limits<double>::infinity();
  options.height = 48;
  return new QuillonButton(std::move(options), parent);
}

}  // namespace

// A null record is replaced by a fresh one, so the code below can dereference _record without a
// check.
DriverStep10Success::DriverStep10Success(DriverRecord initialData, QWidget* parent)
    : QWidget(parent), _record(initialData ? std::move(initialData) : driver_record::create()) {
  setObjectName(QStringLiteral("step_10_success"));
  _build();
  _setupCodeInput();
  _startAnimations();
}

DriverStep10Success::~DriverStep10Success() = default;

QString DriverStep10Success::t(const char* key, const char* english) const {
  return driverText(this, key, english);
}

// Gives null for an index outside 0 to 7.
QuillonTextField* DriverStep10Success::codeBox(int index) const {
  return index >= 0 && index < 8 ? _boxes[index]->field() : nullptr;
}

// Joins the boxes from left to right. Empty boxes leave no gap: 1, 2, empty, 4 and four more empty
// boxes give "124", so the length tells how many digits are present but not where one is missing.
QString DriverStep10Success::code() const {
  QString joined;
  for (DriverCodeBox* box : _boxes) joined += box->field()->text();
  return joined;
}

// Creates the widgets in the order they appear from top to bottom. The confetti layer and the
// frame are direct children of the page outside any layout; resizeEvent gives them their size.
void DriverStep10Success::_build() {
  _confettiLayer = new ConfettiLayer(&_confetti, this);
  _confettiLayer->setObjectName(QStringLiteral("confetti_layer"));
  auto* frame = new DriverPageFrame(this);
  // The page paints the background itself. A ground painted by the frame would cover the confetti,
  // which lies beneath it.
  frame->setGroundPainted(false);
  _frame = frame;
  QWidget* body = frame->body();
  QVBoxLayout* column = frame->column();

  _disc = new SuccessDisc(&_scale, &_check, body);
  _disc->setObjectName(QStringLiteral("success_disc"));
  column->addWidget(_disc, 0, Qt::AlignHCenter);
  column->addSpacing(26);
  DriverLabel* title = driverLabel(QStringLiteral("Registration Submitted!"), 32, 700, 1.0, body);
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  column->addSpacing(8);
  DriverLabel* cheer = driverLabel(QStringLiteral("🎉 Congratulations!"), 24, 600, 0.7, body);
  cheer->setAlignment(Qt::AlignCenter);
  column->addWidget(cheer);
  column->addSpacing(28);
  column->addWidget(_buildCodeCard());
  column->addSpacing(16);
  column->addWidget(
      _buildInfoCard(t("accountActivatedAfterVerification",
                       "Your account will be activated immediately after email verification"),
                     QuillonGlyph::Clock, t("activationTime", "Activation Time")));
  column->addSpacing(12);
  column->addWidget(
      _buildInfoCard(t("checkSpamOrResend", "Check your spam folder or click below to resend"),
                     QuillonGlyph::Mail, t("didntReceiveCode", "Didn't Receive Code?")));
  column->addSpacing(20);

  // The button and the spinner after it share one place in the column; _refreshBusy shows one of
  // the two.
  _resend = step10Button(
      t("resendVerificationCode", "Resend Verification Code"), QuillonGlyph::Refresh, true,
      [this] { _resendVerificationEmail(); }, body);
  _resend->setObjectName(QStringLiteral("resend_button"));
  column->addWidget(_resend);
  _resendSpinner = new TellumoLoadingIndicator(20, body);
  _resendSpinner->setObjectName(QStringLiteral("resend_spinner"));
  column->addWidget(_resendSpinner, 0, Qt::AlignHCenter);
  column->addSpacing(12);
  _return = step10Button(
      t("returnToLogin", "Return to Login"), QuillonGlyph::ChevronLeft, false,
      [this] {
        // Back to the first route: the sign-in page below everything.
        if (Navigator* navigator = Navigator::of(this)) {
          navigator->popUntil([](const RouteSettings&) { return false; });
        }
      },
      body);
  _return->setObjectName(QStringLiteral("return_button"));
  column->addWidget(_return);
  column->addStretch(1);
  // Puts the layer at the bottom of the stacking order, so the frame and its content are drawn
  // over the confetti.
  _confettiLayer->lower();
  // Comes last because it touches both buttons and both spinners, which must exist by then.
  _refreshBusy();
}

// Builds the card with the address, the digit boxes and the verify button, and fills _boxes,
// _verify and _verifySpinner. The card starts without a parent and gets one when _build adds it to
// the column.
QWidget* DriverStep10Success::_buildCodeCard() {
  auto* card = new DriverCard(nullptr, 20);
  card->setObjectName(QStringLiteral("code_card"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(22, 24, 22, 24);
  column->setSpacing(0);
  column->addWidget(
      new DriverIconTile(QuillonGlyph::Mail, 56, card, driver_colors::at(driver_colors::blue, 0.14),
                         driver_colors::blue, 28),
      0, Qt::AlignHCenter);
  column->addSpacing(14);
  DriverLabel* heading = driverLabel(t("verifyYourEmail", "Verify Your Email"), 20, 700, 1.0, card);
  heading->setAlignment(Qt::AlignCenter);
  column->addWidget(heading);
  column->addSpacing(6);
  DriverLabel* sent =
      driverLabel(QStringLiteral("We've sent an 8-digit code to:"), 14, 400, 0.6, card);
  sent->setAlignment(Qt::AlignCenter);
  column->addWidget(sent);
  column->addSpacing(10);
  QString email = driver_record::text(*_record, "email");
  // Only a missing or null address is replaced by the general wording. The has() test comes first,
  // so the lookup by key is made only for an entry that exists.
  if (!driver_record::has(*_record, "email") || (*_record)["email"].is_null()) {
    email = QStringLiteral("your email");
  }
  auto* address = new DriverCard(card, 12);
  address->setTint(driver_colors::at(driver_colors::blue, 0.1));
  address->setBorder(Qt::transparent);
  auto* addressLayout = new QHBoxLayout(address);
  addressLayout->setContentsMargins(14, 8, 14, 8);
  DriverLabel* addressLabel = driverLabel(email, 15, 600, 1.0, address, driver_colors::blue);
  addressLabel->setObjectName(QStringLiteral("code_email"));
  addressLabel->setAlignment(Qt::AlignCenter);
  addressLayout->addWidget(addressLabel);
  column->addWidget(address, 0, Qt::AlignHCenter);
  column->addSpacing(22);
  DriverLabel* enter =
      driverLabel(t("enterVerificationCode", "Enter Verification Code"), 15, 600, 1.0, card);
  enter->setAlignment(Qt::AlignCenter);
  column->addWidget(enter);
  column->addSpacing(14);

  auto* boxes = new QHBoxLayout();
  boxes->setSpacing(0);
  // Two rows of four boxes with a dash between them. The index runs on across the groups, 0 to 3
  // and then 4 to 7, because code(), the focus moves and the Backspace handling all rely on _boxes
  // being in reading order.
  for (int group = 0; group < 2; ++group) {
    auto* groupRow = new QHBoxLayout();
    groupRow->setSpacing(6);
    for (int i = group * 4; i < group * 4 + 4; ++i) {
      _boxes[i] = new DriverCodeBox(card);
      _boxes[i]->setObjectName(QStringLiteral("code_box_%1").arg(i));
      groupRow->addWidget(_boxes[i], 1);
    }
    boxes->addLayout(groupRow, 1);
    if (group == 0) {
      DriverLabel* dash = driverLabel(QStringLiteral("–"), 22, 600, 0.4, card);
      dash->setWordWrap(false);
      dash->setContentsMargins(10, 0, 10, 0);
      boxes->addWidget(dash, 0, Qt::AlignVCenter);
    }
  }
  column->addLayout(boxes);
  column->addSpacing(22);
  // A QCoro task starts running when it is called, so the press can start the verification without
  // awaiting it.
  _verify = step10Button(
      t("verifyEmail", "Verify Email"), QuillonGlyph::CheckCircle, false, [this] { _verifyCode(); },
      card);
  _verify->setObjectName(QStringLiteral("verify_button"));
  column->addWidget(_verify);
  _verifySpinner = new TellumoLoadingIndicator(20, card);
  _verifySpinner->setObjectName(QStringLiteral("verify_spinner"));
  column->addWidget(_verifySpinner, 0, Qt::AlignHCenter);
  return card;
}

// Builds a card with an icon tile at the left and the title above the description. Like the code
// card it is parented when it is added to the column.
QWidget* DriverStep10Success::_buildInfoCard(const QString& description, QuillonGlyph glyph,
                                             const QString& title) {
  auto* card = new DriverCard(nullptr, 16);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(16, 14, 16, 14);
  row->setSpacing(14);
  row->addWidget(new DriverIconTile(glyph, 40, card, std::nullopt, std::nullopt, 10), 0,
                 Qt::AlignTop);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(3);
  texts->addWidget(driverLabel(title, 15, 600, 1.0, card));
  texts->addWidget(driverLabel(description, 13, 400, 0.6, card));
  row->addLayout(texts, 1);
  return card;
}

// Connects the boxes to the page; _buildCodeCard must have filled _boxes before.
void DriverStep10Success::_setupCodeInput() {
  for (int i = 0; i < 8; ++i) {
    QuillonTextField* field = _boxes[i]->field();
    // Starts from the options the box already set, so that only the change handler is replaced and
    // the digit filter and length limit stay.
    QuillonTextFieldOptions options = field->options();
    options.onChanged = [this, i](const QString& text) { _onBoxChanged(i, text); };
    field->setOptions(std::move(options));
    // Ahead of the field's own handling: Backspace in an empty box goes back a box.
    field->lineEdit()->installEventFilter(this);
    connect(field, &QuillonTextField::focusChanged, this, [this] { _refreshBoxes(); });
  }
  _refreshBoxes();
}

// Moves the focus on after a digit: typing in box 2 focuses box 3, and box 7 gives the focus up
// and starts the verification. An emptied box keeps the focus and only has its tint refreshed.
void DriverStep10Success::_onBoxChanged(int index, const QString& text) {
  if (!text.isEmpty()) {
    if (index < 7) {
      _boxes[index + 1]->field()->editor()->setFocus(Qt::OtherFocusReason);
    } else {
      _boxes[index]->field()->editor()->clearFocus();
      QPointer self(this);
      // Waits for the next turn of the event loop, so the field finishes handling its change
      // before the verification begins. The page is the context, so the call is dropped if the
      // page goes first.
      QTimer::singleShot(0, this, [self] {
        if (self) self->_verifyCode();
      });
    }
  }
  _refreshBoxes();
}

// Handles Backspace in an empty box. With digits in boxes 0 to 3 and the focus in the empty box 4,
// it clears box 3 and focuses it. In a filled box the key passes through and the field deletes its
// own digit.
bool DriverStep10Success::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Repeats from a held key are left out, so holding Backspace does not run back through the
    // boxes and clear them.
    if (key->key() == Qt::Key_Backspace && !key->isAutoRepeat()) {
      // Starts at 1 because the first box has none before it to go back to.
      for (int i = 1; i < 8; ++i) {
        QuillonTextField* field = _boxes[i]->field();
        if (watched != field->lineEdit() || !field->text().isEmpty()) continue;
        QuillonTextField* previous = _boxes[i - 1]->field();
        previous->setText(QString());
        previous->editor()->setFocus(Qt::OtherFocusReason);
        _refreshBoxes();
        // The key press is consumed here, so the line edit does not handle it as well.
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void DriverStep10Success::_refreshBoxes() {
  for (DriverCodeBox* box : _boxes) box->refresh();
}

// Brings the buttons and spinners in line with the two busy flags. It has to be called after
// either flag changes, since nothing else updates the visibility.
void DriverStep10Success::_refreshBusy() {
  _verify->setVisible(!_isVerifying);
  _verifySpinner->setVisible(_isVerifying);
  _resend->setVisible(!_isResending);
  _resendSpinner->setVisible(_isResending);
}

// Creates the three animations and starts each after its own delay. Scale and check mark both
// repaint the disc; the confetti repaints only its layer.
void DriverStep10Success::_startAnimations() {
  const DriverRegistrationTimings& timings = DriverRegistrationTimings::current();
  // The elastic curve swings past its end value before it settles, so _scale can be above 1 for a
  // moment.
  QEasingCurve elastic(QEasingCurve::OutElastic);
  elastic.setPeriod(0.4);
  _scaleController = step10Animation(timings.scaleMs, elastic, &_scale, _disc, this);
  _checkController = step10Animation(timings.checkMs, sheet_easing::bezier(0.42, 0, 0.58, 1),
                                     &_check, _disc, this);
  _confettiController =
      step10Animation(timings.confettiMs, QEasingCurve::Linear, &_confetti, _confettiLayer, this);
  // Each runs forward once; a start that comes after the page has gone does nothing.
  QTimer::singleShot(timings.scaleDelayMs, this, [this] { _scaleController->start(); });
  QTimer::singleShot(timings.checkDelayMs, this, [this] { _checkController->start(); });
  QTimer::singleShot(timings.confettiDelayMs, this, [this] { _confettiController->start(); });
}

// Fills the page with plain white or black as the lowest layer, under the confetti and the frame.
void DriverStep10Success::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QuillonTheme::isLight(this) ? QColor(Qt::white) : QColor(Qt::black));
}

// Fits the confetti layer and the frame to the whole page by hand, as no layout manages them. Both
// exist from the constructor on, before a resize event can arrive.
void DriverStep10Success::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _confettiLayer->setGeometry(rect());
  _frame->setGeometry(rect());
}

}  // namespace tellumo::app

#include "moc_driver_step10_success.cpp"
