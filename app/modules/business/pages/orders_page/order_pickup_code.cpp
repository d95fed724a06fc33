/*
 * Builds the widgets that show how far an order has come and the code that proves its pickup. The
 * progress bar turns a status into a step number, and the heading, the animated track and the four
 * rows all follow from that number. The code section shows the digits and a QR code, and hands the
 * code to a callback when tapped; the order details sheet uses that callback to open the
 * full-screen view. The builders keep no state between calls, so a changed order needs newly built
 * widgets.
 */
#include "modules/business/pages/orders_page/order_pickup_code.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "modules/business/pages/orders_page/order_details_rules.h"
#include "modules/business/pages/orders_page/orders_widgets.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_qr_code_view.h"
#include "shared/widgets/quillon_tap.h"

namespace tellumo::app {

namespace {

// The order details sheet writes the same colour out as a literal for its total card and delivery
// time chip, so a change here has to be repeated there to keep them matching.
const QColor kPickupGreen(0xFF43A047);

// A rounded green tile holding a white glyph.
QWidget* pickupCodeTile(QuillonGlyph glyph) {
  auto* tile = new QWidget();
  QHBoxLayout* row = ordersRow(tile, 0, QMargins(8, 8, 8, 8));
  row->addWidget(new OrdersGlyph(glyph, 20, 1.0, QColor(Qt::white)));
  return new QuillonCard(
      tile, QuillonCardOptions{.padding = QMargins(), .color = kPickupGreen, .borderRadius = 12});
}

// The subtitle gets an object name only when one is given, and the text column takes all width the
// tile leaves.
QWidget* pickupCodeHeading(QuillonGlyph glyph, const QString& title, const QString& subtitle,
                           const char* subtitleName = nullptr) {
  auto* header = new QWidget();
  QHBoxLayout* row = ordersRow(header, 12);
  row->addWidget(pickupCodeTile(glyph));
  auto* texts = new QWidget();
  QVBoxLayout* column = ordersColumn(texts, 2);
  column->addWidget(ordersText(title, 17, 700, 1.0));
  QuillonTextLine* sub = ordersText(subtitle, 13, 500, 0.55);
  if (subtitleName) sub->setObjectName(QString::fromLatin1(subtitleName));
  column->addWidget(sub);
  row->addWidget(texts, 1);
  return header;
}

// The thin bar: a track with a green fill that grows to its share.
class PickupProgressTrack final : public QWidget {
 public:
  // Runs the fill from 0 to share in half a second, fast at first and slowing towards the end. The
  // share is a fraction from 0 to 1 and is not clamped here.
  PickupProgressTrack(double share, bool isLight) : _isLight(isLight) {
    setObjectName(QStringLiteral("progress_track"));
    setFixedHeight(6);
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(share);
    animation->setDuration(500);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // Connected before the start so that no step is missed. The animation is a child of the track,
    // so it cannot outlive the widget it repaints, and it deletes itself once it has finished.
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      _share = value.toDouble();
      update();
    });
    _target = share;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
  }
  // Gives the final share, not the one being painted, so the answer is the same during and after
  // the animation.
  [[nodiscard]] double share() const { return _target; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Half the height as radius makes the ends fully round: 3 for the fixed height of 6.
    const double r = height() / 2.0;
    p.setBrush(QuillonTheme::withAlpha(_isLight ? QColor(Qt::black) : QColor(Qt::white), 0.12));
    p.drawRoundedRect(QRectF(rect()), r, r);
    p.setBrush(kPickupGreen);
    // The fill is painted over the track in proportion to the animated share: at 0.5 a track 300
    // wide gets 150 of green.
    p.drawRoundedRect(QRectF(0, 0, width() * _share, height()), r, r);
  }

 private:
  bool _isLight;
  double _share = 0;
  double _target = 0;
};

class PickupStepCircle final : public QWidget {
 public:
  PickupStepCircle(QuillonGlyph glyph, QColor ground, QColor ink)
      : _glyph(glyph), _ground(ground), _ink(ink) {
    setFixedSize(36, 36);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_ground);
    p.drawEllipse(QRectF(rect()));
    // An inset of 9 on each side of the 36 wide circle leaves an 18 by 18 square for the glyph.
    paintQuillonGlyph(p, _glyph, QRectF(rect()).adjusted(9, 9, -9, -9), _ink);
  }

 private:
  QuillonGlyph _glyph;
  QColor _ground;
  QColor _ink;
};

// The ground is white in both themes, because a QR code needs a light margin and strong contrast
// to scan well.
QWidget* pickupCodeQrBox(const QString& code, int size, const char* name) {
  auto* box = new QWidget();
  QHBoxLayout* row = ordersRow(box, 0, QMargins(6, 6, 6, 6));
  auto* qr = new QuillonQrCodeView(code, size);
  qr->setObjectName(QString::fromLatin1(name));
  row->addWidget(qr);
  return new QuillonCard(
      box,
      QuillonCardOptions{.padding = QMargins(), .color = QColor(Qt::white), .borderRadius = 18});
}

}  // namespace

// Steps before the current one are shown as completed, the current one is highlighted and later
// ones are neutral. "Ready" is step 1: the heading says 2 of 4, the track fills to 0.5, row 0 gets
// a check and rows 2 and 3 are still to come. "Delivered" is step 3 and fills the track, yet its
// own row is still marked as current.
QWidget* buildOrderProgressBar(const QString& status, bool isLight, const AppLocalizations& l10n) {
  const int current = orders::progressStep(status);
  constexpr int steps = 4;
  auto* section = new QWidget();
  section->setObjectName(QStringLiteral("order_progress"));
  QVBoxLayout* column = ordersColumn(section, 14);
  column->addWidget(pickupCodeHeading(
      QuillonGlyph::ArrowUpRight, l10n.orderProgress(),
      QStringLiteral("%1 of %2 steps completed").arg(current + 1).arg(steps), "progress_line"));
  // The cast to double comes before the division; with whole numbers 2 / 4 would be 0 and the
  // track would stay empty until the last step.
  column->addWidget(new PickupProgressTrack(double(current + 1) / steps, isLight));
  struct Step {
    const char* label;
    QuillonGlyph glyph;
  };
  // The position in this array is the step number that progressStep returns, so the order here and
  // the numbers there must change together.
  static const Step all[steps] = {{"Paid", QuillonGlyph::CreditCard},
                                  {"Ready", QuillonGlyph::Bag},
                                  {"Picked Up", QuillonGlyph::CubeBoxFilled},
                                  {"Delivered", QuillonGlyph::CheckCircleFilled}};
  const QColor ink = isLight ? QColor(Qt::black) : QColor(Qt::white);
  for (int i = 0; i < steps; ++i) {
    auto* row = new QWidget();
    row->setObjectName(QStringLiteral("progress_step"));
    QHBoxLayout* line = ordersRow(row, 12);
    if (i < current) {
      line->addWidget(new PickupStepCircle(QuillonGlyph::Check, kPickupGreen, Qt::white));
    } else if (i == current) {
      line->addWidget(new PickupStepCircle(all[i].glyph, kPickupGreen, Qt::white));
    } else {
      // A step still to come uses the text colour as ground and its opposite for the glyph, so it
      // stands out in both themes.
      line->addWidget(new PickupStepCircle(all[i].glyph, ink, isLight ? Qt::white : Qt::black));
    }
    auto* texts = new QWidget();
    QVBoxLayout* labels = ordersColumn(texts, 2);
    labels->addWidget(
        ordersText(QString::fromLatin1(all[i].label), 15, i == current ? 700 : 500, 1.0, ink));
    if (i == current) {
      QuillonTextLine* mark = ordersText(l10n.currentStep(), 12, 600, 1.0, kPickupGreen);
      mark->setObjectName(QStringLiteral("step_current"));
      labels->addWidget(mark);
    } else if (i < current) {
      labels->addWidget(ordersText(l10n.completedLabel(), 12, 600, 1.0, kPickupGreen));
    }
    line->addWidget(texts, 1);
    // The end of the row repeats the state: a tick pill for a completed step, an arrow for the
    // current one and nothing for those to come.
    if (i < current) {
      line->addWidget(ordersPill(
          QStringLiteral("✓"), 12, 700,
          [](const QWidget*) { return std::pair(QColor(Qt::white), kPickupGreen); },
          QMargins(10, 2, 10, 2)));
    } else if (i == current) {
      line->addWidget(new PickupStepCircle(QuillonGlyph::ArrowRight, kPickupGreen, Qt::white));
    }
    column->addWidget(row);
  }
  return section;
}

// Has three outcomes: without a code only the heading, with an empty code the heading and the
// green card, and with a code also the QR code that can be tapped.
QWidget* buildSecurityCodeSection(const Json& record, bool, const AppLocalizations& l10n,
                                  std::function<void(const QString&)> onEnlarge) {
  auto* section = new QWidget();
  section->setObjectName(QStringLiteral("security_code_section"));
  QVBoxLayout* column = ordersColumn(section, 14);
  column->addWidget(pickupCodeHeading(QuillonGlyph::Grid, l10n.pickupCode(),
                                      l10n.showToCustomerForVerification()));
  const std::optional<QString> code = orders::securityCodeOf(record);
  if (!code) return section;

  auto* cardHost = new QWidget();
  QVBoxLayout* inner = ordersColumn(cardHost, 6, QMargins(16, 18, 16, 18));
  QuillonTextLine* label = ordersText(l10n.securityCode(), 14, 600, 1.0, QColor(Qt::white));
  label->setAlignment(Qt::AlignHCenter);
  inner->addWidget(label);
  auto* digits = new QuillonTextLine(*code, [](const QWidget*) {
    return QuillonTextStyle{36, 800, 8.0, QColor(Qt::white)};
  });
  digits->setObjectName(QStringLiteral("security_code_digits"));
  digits->setAlignment(Qt::AlignHCenter);
  inner->addWidget(digits);
  column->addWidget(new QuillonCard(
      cardHost,
      QuillonCardOptions{.padding = QMargins(), .color = kPickupGreen, .borderRadius = 18}));
  // An empty code leaves nothing to encode, so the QR code and its tap area are left out.
  if (code->isEmpty()) return section;

  auto* qrHost = new QWidget();
  QVBoxLayout* qrColumn = ordersColumn(qrHost, 10);
  qrColumn->addWidget(pickupCodeQrBox(*code, 188, "security_code_qr"), 0, Qt::AlignHCenter);
  auto* pill = new QWidget();
  QHBoxLayout* pillRow = ordersRow(pill, 6, QMargins(12, 6, 14, 6));
  pillRow->addWidget(new OrdersGlyph(QuillonGlyph::Hand, 14, 1.0, QColor(Qt::white)));
  pillRow->addWidget(ordersText(l10n.tapToEnlarge(), 13, 600, 1.0, QColor(Qt::white)));
  qrColumn->addWidget(new QuillonCard(pill, QuillonCardOptions{.padding = QMargins(),
                                                               .color = kPickupGreen,
                                                               .borderRadius = 14}),
                      0, Qt::AlignHCenter);
  // The tap happens long after this function has returned, so the callback needs its own copy of
  // the code.
  const QString text = *code;
  // The tap area wraps both the QR code and the hint pill, so either one enlarges the code. An
  // empty onEnlarge makes the tap do nothing.
  auto* tap = new QuillonTap(qrHost, QuillonTapOptions{.onTap = [onEnlarge, text] {
                               if (onEnlarge) onEnlarge(text);
                             }});
  tap->setObjectName(QStringLiteral("security_code_tap"));
  column->addWidget(tap);
  return section;
}

// Shows the given code again in a bottom sheet over context, which also decides the language. The
// code is used as passed, without a check for empty text; the section above offers the tap only
// when there is a code.
void showQRCodeFullScreen(QWidget* context, const QString& code, bool) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(context);
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("qr_full_screen"));
  QVBoxLayout* column = ordersColumn(content, 16, QMargins(24, 0, 24, 32));
  column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  auto* titleRow = new QWidget();
  QHBoxLayout* row = ordersRow(titleRow, 10);
  row->addStretch(1);
  row->addWidget(new OrdersGlyph(QuillonGlyph::Grid, 22, 1.0));
  row->addWidget(ordersText(l10n.pickupSecurityCode(), 20, 700, 1.0));
  row->addStretch(1);
  column->addWidget(titleRow);
  // The same box as in the section, but at 268 instead of 188, and under its own object name so
  // the two can be told apart while both are open.
  column->addWidget(pickupCodeQrBox(code, 268, "qr_full_screen_code"), 0, Qt::AlignHCenter);
  QuillonTextLine* hint = ordersText(l10n.showThisCodeToDriver(), 14, 500, 0.6);
  hint->setAlignment(Qt::AlignHCenter);
  column->addWidget(hint);
  // Keeps the content at the top when the sheet is taller than it needs.
  column->addStretch(1);
  (void)QuillonBottomSheet::show(content, context);
}

}  // namespace tellumo::app
