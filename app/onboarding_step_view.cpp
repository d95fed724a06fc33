// The drawing of one onboarding page.
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "onboarding_page.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/frame_scheduler.h"
#include "shared/widgets/quillon_icons.h"
#include "shared/widgets/quillon_theme.h"
#include "tellumo/engine/engine.h"

namespace tellumo::app {

namespace {

// Upper limits of the centred content box; on larger widgets the extra room becomes margin.
constexpr double kMaxWidth = 860;
constexpr double kMaxHeight = 620;

// Shown as is in every language: texts() returns it for page 1 whether or not localizations are
// found.
const char* const kPage2Description =
    "Business Upgrade: Requires a regular Tellumo account from the Tellumo App or Website.\n\n"
    "Driver Registration: Free to go! No Tellumo account required - just register as a driver "
    "and start working.";

// Black artwork goes on the light theme, white on the dark one. Without an engine or an assets
// directory the bare file name is returned, and if that can't be loaded, paintEvent draws an icon
// tile instead.
QString logoFile(bool light) {
  const auto* engine = FrameScheduler::engine();
  const QString directory = engine ? engine->assetsDirectory() : QString();
  const QString name =
      light ? QStringLiteral("tellumo_logo_black.png") : QStringLiteral("tellumo_logo_white.png");
  return directory.isEmpty() ? name : directory + QLatin1Char('/') + name;
}

// Only page 1 always shows its glyph. The other pages show a logo, so theirs appears only when the
// logo file fails to load.
QuillonGlyph pageIcon(int index) {
  switch (index) {
    case 0:
      return QuillonGlyph::Buildings;
    case 1:
      return QuillonGlyph::PersonCircle;
    default:
      return QuillonGlyph::CheckCircle;
  }
}

// Starts from the widget's own font, so family and other attributes carry over. The pixel size is
// cut to a whole number.
QFont sized(const QWidget* w, double px, int weight) {
  QFont f = w->font();
  f.setPixelSize(static_cast<int>(px));
  f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}

void fillRounded(QPainter& p, const QRectF& r, double radius, const QColor& color) {
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  p.fillPath(path, color);
}

// Every proportion follows the box width: a 140 px box gets a corner radius of 30.8 and a 63 px
// icon. The glyph takes the background colour so that it stands out from the filled tile.
void tile(QPainter& p, const QRectF& box, QuillonGlyph glyph, const QColor& main,
          const QColor& background) {
  fillRounded(p, box, box.width() * 0.22, main);
  const double icon = box.width() * 0.45;
  quillonIcon(glyph, background)
      .paint(&p,
             QRectF(box.center().x() - icon / 2, box.center().y() - icon / 2, icon, icon).toRect());
}

// Scales what `draw` paints about `centre`.
template <typename Fn>
void scaledAbout(QPainter& p, QPointF centre, double scale, Fn draw) {
  // Moving the origin to the centre before scaling keeps that point fixed: at 0.8, a point 10 px
  // to its right lands 8 px to its right. The restore also undoes any pen or font that `draw`
  // sets.
  p.save();
  p.translate(centre);
  p.scale(scale, scale);
  p.translate(-centre);
  draw();
  p.restore();
}

}  // namespace

OnboardingStepView::OnboardingStepView(int index, QWidget* parent)
    : QWidget(parent), _index(index) {
  // Object names count from one, so index 0 becomes "onboarding_step_1".
  setObjectName(QStringLiteral("onboarding_step_%1").arg(index + 1));
}

// Only stores the values and requests a repaint; paintEvent turns them into positions, sizes and
// opacity. Until the first call both are 1, which draws the page at rest.
void OnboardingStepView::setEntrance(double slide, double scale) {
  _slide = slide;
  _scale = scale;
  update();
}

// Each branch must return exactly three strings, since paintEvent reads positions 0, 1 and 2
// without checking the size. Built-in English stands in when no localizations are found.
QStringList OnboardingStepView::texts() const {
  const AppLocalizations* l = AppLocalizations::of(this);
  switch (_index) {
    case 0:
      return l ? QStringList{l->welcome(), l->toTellumoBusiness(),
                             l->yourCompleteBusinessManagement()}
               : QStringList{QStringLiteral("Welcome"), QStringLiteral("to Tellumo Business"),
                             QStringLiteral("Your complete business management solution for "
                                            "deliveries and logistics")};
    case 1:
      return {l ? l->accountInfo() : QStringLiteral("Account Info"),
              l ? l->chooseYourPath() : QStringLiteral("Choose Your Path"),
              QString::fromUtf8(kPage2Description)};
    default:
      return l ? QStringList{l->setupComplete(), l->readyToStart(), l->cameraStoragePermissions()}
               : QStringList{QStringLiteral("Setup Complete"), QStringLiteral("Ready to Start"),
                             QStringLiteral("You can grant camera and storage permissions later "
                                            "in app settings when you need to take photos or "
                                            "access files.")};
  }
}

void OnboardingStepView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const bool light = QuillonTheme::isLight(this);
  const QColor main = light ? Qt::black : Qt::white;
  const QColor background = light ? Qt::white : Qt::black;
  // The 48 px leave a 24 px margin on each side until the cap applies: a 1000 px wide widget gets
  // an 860 px box starting at 70. The height has no such margin.
  const double w = std::min<double>(width() - 48, kMaxWidth);
  const double h = std::min<double>(height(), kMaxHeight);
  const QRectF box((width() - w) / 2, (height() - h) / 2, w, h);

  // The visual on the left.
  const double visualSize = showsLogo() ? 160 : 140;
  const QRectF visual(box.left(), box.center().y() - visualSize / 2, visualSize, visualSize);
  scaledAbout(p, visual.center(), _scale, [&] {
    QPixmap logo;
    // The theme is read afresh for each paint, so the matching logo is loaded here. On page 1 no
    // load is attempted.
    if (showsLogo() && logo.load(logoFile(light))) {
      // The logo fills the visual's width and keeps its aspect ratio: a 400x200 image becomes
      // 160x80. The lower bound of 1 prevents a division by zero.
      const double lh = visualSize * logo.height() / std::max(1, logo.width());
      p.drawPixmap(QRectF(visual.left(), visual.center().y() - lh / 2, visualSize, lh), logo,
                   logo.rect());
    } else {
      tile(p, visual, pageIcon(_index), main, background);
    }
  });

  // The texts on the right, as a block centred on the visual's height.
  const QStringList t = texts();
  const double x = visual.right() + 48;
  const double textWidth = box.right() - x;
  const double pad = 20;
  const QFont titleFont = sized(this, 34, 900);
  const QFont subtitleFont = sized(this, 17, 500);
  const QFont bodyFont = sized(this, 14, 400);
  // The font must be set first because boundingRect measures with the painter's current one. Width
  // and wrap flag have to match the later drawText calls, or the reserved heights no longer fit
  // the text.
  const auto measure = [&](const QFont& font, double width, const QString& text) {
    p.setFont(font);
    return p.boundingRect(QRectF(0, 0, width, 1000), Qt::TextWordWrap, text).height();
  };
  const double titleHeight = measure(titleFont, textWidth, t.at(0));
  const double subtitleHeight = measure(subtitleFont, textWidth, t.at(1));
  const double descHeight = measure(bodyFont, textWidth - 2 * pad, t.at(2));
  // The 44 px icon tile plus 12 px above and below it.
  const double accountHeight = 44 + 24;
  double cardHeight = descHeight + 2 * pad;
  // Adds 2 * 78 + 6 = 162 px, which equals the layout below: a 16 px gap, a 68 px row, a 10 px gap
  // and another 68 px row. Change these numbers together.
  if (showsAccountCards()) cardHeight += 2 * (accountHeight + 10) + 6;
  const double block = titleHeight + 6 + subtitleHeight + 20 + cardHeight;
  // A block taller than the box starts at the box top and runs over the bottom instead of losing
  // its title. A 400 px block in a 620 px box starts 110 px down.
  double y = std::max(box.top(), box.center().y() - block / 2);

  p.setFont(titleFont);
  // The scale doubles as the title's opacity, so the title enters at 0.8 and not from invisible.
  // The clamp keeps the alpha valid if the scale ever leaves 0 to 1.
  p.setPen(QuillonTheme::withAlpha(main, std::clamp(_scale, 0.0, 1.0)));
  p.drawText(QRectF(x, y, textWidth, titleHeight), Qt::TextWordWrap, t.at(0));
  y += titleHeight + 6;
  p.setFont(subtitleFont);
  p.setPen(QuillonTheme::withAlpha(main, 0.6));
  p.drawText(QRectF(x, y, textWidth, subtitleHeight), Qt::TextWordWrap, t.at(1));
  y += subtitleHeight + 20;

  // The description card slides up by a tenth of its height as it enters.
  p.setFont(bodyFont);
  const QRectF descRect(0, 0, textWidth - 2 * pad, descHeight);
  // With a slide of 0 a 200 px card sits 20 px low; at 1 it is in place. The account rows are
  // positioned from the card's top and move with it, while title and subtitle stay put.
  const double lift = (1.0 - _slide) * 0.1 * cardHeight;
  const QRectF card(x, y + lift, textWidth, cardHeight);
  fillRounded(p, card, 18, QuillonTheme::withAlpha(main, 0.05));
  p.setPen(QuillonTheme::withAlpha(main, 0.85));
  p.drawText(QRectF(card.left() + pad, card.top() + pad, descRect.width(), descRect.height()),
             Qt::TextWordWrap, t.at(2));
  if (!showsAccountCards()) return;

  const AppLocalizations* l = AppLocalizations::of(this);
  const QString cards[2][2] = {
      {l ? l->businessAccount() : QStringLiteral("Business Account"),
       l ? l->upgradeFromExistingTellumo()
         : QStringLiteral("Upgrade from existing Tellumo account")},
      {l ? l->driverAccount() : QStringLiteral("Driver Account"),
       l ? l->registerDirectlyAsDriver() : QStringLiteral("Register directly as a driver")}};
  // Same order as `cards`; the loop pairs them by index.
  const QuillonGlyph icons[2] = {QuillonGlyph::Briefcase, QuillonGlyph::Rider};
  double cy = card.top() + pad + descRect.height() + 16;
  for (int i = 0; i < 2; ++i) {
    const QRectF account(card.left() + pad, cy, card.width() - 2 * pad, accountHeight);
    // Each row scales about its own centre, so the gap between them closes during the entrance: at
    // 0.8 each row loses 6.8 px per edge and the gap is 23.6 px instead of 10.
    scaledAbout(p, account.center(), _scale, [&] {
      fillRounded(p, account, 14, QuillonTheme::withAlpha(main, 0.05));
      const QRectF iconBox(account.left() + 12, account.top() + 12, 44, 44);
      tile(p, iconBox, icons[i], main, background);
      p.setFont(sized(this, 14, 700));
      p.setPen(main);
      // The text starts 68 px into the row, so taking 80 off the width leaves 12 px free on the
      // right. Two 20 px lines from 14 to 54 sit centred in the 68 px row.
      p.drawText(QRectF(iconBox.right() + 12, account.top() + 14, account.width() - 80, 20),
                 Qt::AlignLeft | Qt::AlignVCenter, cards[i][0]);
      p.setFont(sized(this, 12, 400));
      p.setPen(QuillonTheme::withAlpha(main, 0.6));
      p.drawText(QRectF(iconBox.right() + 12, account.top() + 34, account.width() - 80, 20),
                 Qt::AlignLeft | Qt::AlignVCenter, cards[i][1]);
    });
    cy += accountHeight + 10;
  }
}

}  // namespace tellumo::app
