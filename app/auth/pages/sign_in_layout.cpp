/*
 * Builds the icons, word mark, tinted boxes, labels, title rows and buttons that sign-in sheets
 * are put together from. Their default colour comes from signInForeground(), which asks the theme
 * of the widget it is given. Icons and tint boxes ask at paint time, so a repaint is enough to
 * follow a theme switch. The word mark and the labels keep a result derived from the theme, an
 * image or a palette entry, and therefore recompute it on PaletteChange. The builder functions
 * hand back raw pointers to objects created under the parent passed in, so that parent owns them.
 */
#include "auth/pages/sign_in_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "shared/utils/shown_text.h"
#include "shared/widgets/frame_scheduler.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_icons.h"
#include "shared/widgets/quillon_theme.h"
#include "tellumo/engine/engine.h"

namespace tellumo::app {

SignInIcon::SignInIcon(QuillonGlyph glyph, double size, std::optional<QColor> color,
                       QWidget* parent, double strokeWidth)
    : QWidget(parent), _glyph(glyph), _size(size), _color(color), _strokeWidth(strokeWidth) {
  // Rounding up keeps a fractional glyph from being cut off: the word mark's briefcase asks for 48
  // * 0.45 = 21.6 px and gets a 22 px widget, while the glyph is still drawn at 21.6.
  const int side = static_cast<int>(std::ceil(size));
  setFixedSize(side, side);
  // Clicks go through the icon to whatever lies beneath, so an icon inside a clickable row does
  // not swallow them.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SignInIcon::setColor(std::optional<QColor> color) {
  _color = color;
  update();
}

void SignInIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // An unset colour is resolved here and not stored, so the next repaint picks up a new theme.
  paintQuillonGlyph(p, _glyph, QRectF(0, 0, _size, _size), _color.value_or(signInForeground(this)),
                    _strokeWidth);
}

namespace {
constexpr int kWordMarkHeight = 48;
constexpr double kWordMarkRadius = 20;
}  // namespace

SignInWordMark::SignInWordMark(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("word_mark"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // The briefcase has to exist before reload(), which uses it without a null check.
  _briefcase = new SignInIcon(QuillonGlyph::Briefcase, kWordMarkHeight * 0.45, std::nullopt, this);
  reload();
}

// Brings image, size and fallback icon in line with the current theme. It runs once from the
// constructor and again on each palette change.
void SignInWordMark::reload() {
  const bool light = QuillonTheme::isLight(this);
  const QString key = light ? QStringLiteral("assets/logo/tellumo_word_transparent_lightmode.png")
                            : QStringLiteral("assets/logo/tellumo_word_transparent_darkmode.png");
  // A failed load leaves the image null, so a later call tries again even though the key is
  // unchanged.
  if (key != _key || _image.isNull()) {
    _key = key;
    QPixmap pixmap;
    // The file is read only on a cache miss, and the pixmap is cached only after it loaded. If
    // both fail, it stays null and the briefcase is shown.
    if (!QPixmapCache::find(key, &pixmap) && pixmap.load(signInAssetPath(key))) {
      QPixmapCache::insert(key, pixmap);
    }
    _image = pixmap;
  }
  if (showsImage()) {
    // The width follows the image's proportions at the fixed height: an image of 300 x 100 has an
    // aspect of 3 and becomes 144 x 48.
    const double aspect = double(_image.width()) / std::max(1, _image.height());
    setFixedSize(qRound(kWordMarkHeight * aspect), kWordMarkHeight);
  } else {
    setFixedSize(kWordMarkHeight, kWordMarkHeight);
  }
  _briefcase->setVisible(!showsImage());
  // The fallback square is filled with the foreground colour, so the icon takes the surface colour
  // to stand out from it.
  _briefcase->setColor(QuillonTheme::surfaceColor(this));
  // Centring has to follow setFixedSize(), because width() and height() must already be the new
  // ones: (48 - 22) / 2 puts the icon at 13 px.
  _briefcase->move((width() - _briefcase->width()) / 2, (height() - _briefcase->height()) / 2);
  update();
}

void SignInWordMark::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) reload();
  QWidget::changeEvent(event);
}

void SignInWordMark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath rounded;
  rounded.addRoundedRect(QRectF(rect()), kWordMarkRadius, kWordMarkRadius);
  if (showsImage()) {
    // drawPixmap() fills the whole rectangle, so the rounded corners come from the clip; the
    // fallback needs none, as it fills the rounded path itself.
    p.setClipPath(rounded);
    // Drawn from the full-size image so it stays sharp on high-density screens.
    p.drawPixmap(QRectF(rect()), _image, QRectF(_image.rect()));
  } else {
    p.fillPath(rounded, signInForeground(this));
  }
}

SignInTintBox::SignInTintBox(double opacity, double radius, QWidget* parent)
    : QWidget(parent), _opacity(opacity), _radius(radius) {}

// Computed on each call and not cached, so it matches the theme at that moment.
QColor SignInTintBox::fill() const {
  return QuillonTheme::withAlpha(signInForeground(this), _opacity);
}

void SignInTintBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(fill());
  p.drawRoundedRect(QRectF(rect()), _radius, _radius);
}

QString signInAssetPath(const QString& key) {
  QString directory;
  if (auto* engine = FrameScheduler::engine()) directory = engine->assetsDirectory();
  // Keys name the bundle's own "assets/" folder, which is the engine's asset folder.
  QString relative = key;
  // 7 is the length of "assets/": "assets/logo/x.png" becomes "logo/x.png" before the engine's
  // folder is put in front.
  if (relative.startsWith(QLatin1String("assets/"))) relative = relative.mid(7);
  return directory.isEmpty() ? relative : directory + QLatin1Char('/') + relative;
}

QColor signInForeground(const QWidget* context) {
  return QuillonTheme::isLight(context) ? QColor(Qt::black) : QColor(Qt::white);
}

namespace {

// A label whose colour is the foreground at an opacity, re-read whenever the palette of its
// tree changes, so a theme switch recolours it at once. A fixed colour stays fixed.
class SignInLabel final : public QLabel {
 public:
  SignInLabel(double opacity, std::optional<QColor> color, QWidget* parent)
      : QLabel(parent), _opacity(opacity), _color(color) {
    recolour();
  }

 protected:
  void changeEvent(QEvent* event) override {
    QLabel::changeEvent(event);
    // The base class handles the event first. The flag filters out the palette change that
    // recolour() itself causes.
    if (event->type() == QEvent::PaletteChange && !_recolouring) recolour();
  }

 private:
  void recolour() {
    // The label's own palette answers the theme: only WindowText is set on it.
    const QColor base = _color.value_or(signInForeground(this));
    // The colour's own alpha and the label's opacity multiply: a colour at 0.5 with opacity 0.6 is
    // drawn at 0.3.
    QColor wanted = QuillonTheme::withAlpha(base, base.alphaF() * _opacity);
    // Softer tones stay readable on the theme's ground (4.5:1); full colours stay as they are.
    wanted = QuillonTheme::readableOn(wanted, QuillonTheme::surfaceColor(this));
    // Stopping at an unchanged colour avoids a needless setPalette() and the palette change event
    // that comes with it.
    if (palette().color(QPalette::WindowText) == wanted) return;
    QPalette shown = palette();
    shown.setColor(QPalette::WindowText, wanted);
    // setPalette() delivers PaletteChange to changeEvent() before it returns; without the flag,
    // recolour() would be entered again from within itself.
    _recolouring = true;
    setPalette(shown);
    _recolouring = false;
  }

  double _opacity;
  std::optional<QColor> _color;
  bool _recolouring = false;
};

}  // namespace

QLabel* signInLabel(const QString& text, double pixelSize, int weight, double opacity,
                    QWidget* parent, std::optional<QColor> color,
                    std::optional<double> letterSpacing) {
  auto* label = new SignInLabel(opacity, color, parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(shown_text::bounded(text, shown_text::kBlock));
  label->setWordWrap(true);
  // The style carries an invalid QColor because the label has already set its colour in its
  // constructor and keeps it up to date itself.
  QuillonTextStyle{pixelSize, weight, letterSpacing, QColor()}.applyTo(label);
  return label;
}

QWidget* signInTitleRow(QuillonGlyph glyph, const QString& title, QWidget* parent,
                        std::optional<QColor> titleColor) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  layout->addWidget(new SignInIcon(glyph, 22, std::nullopt, row));
  QLabel* label = signInLabel(title, 22, 700, 1.0, row, titleColor, -0.4);
  label->setObjectName(QStringLiteral("sheet_title"));
  // Undoes the wrapping that signInLabel() switches on, so a title stays on one line.
  label->setWordWrap(false);
  // The stretch of 1 gives the label all the width that the icon and the spacing leave.
  layout->addWidget(label, 1);
  return row;
}

QuillonButton* signInButton(const QString& label, std::function<void()> onPressed, bool primary,
                            double height, QWidget* parent, std::optional<QColor> background) {
  QuillonButtonOptions options;
  options.label = label;
  options.onPressed = std::move(onPressed);
  options.isSecondary = !primary;
  options.height = height;
  options.width = std::numeric_limits<double>::infinity();
  options.backgroundColor = background;
  // A caller's background brings white text with it; without one, neither colour is set here.
  if (background) options.foregroundColor = QColor(Qt::white);
  return new QuillonButton(std::move(options), parent);
}

QVBoxLayout* signInSheetColumn(QWidget* sheet) {
  // The sheet's frame scrolls its content and sizes itself by the content's height for its
  // width; a scroll area of our own would hide that height and squeeze the sheet.
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(24, 8, 24, 0);
  column->setSpacing(0);
  return column;
}

}  // namespace tellumo::app

#include "moc_sign_in_layout.cpp"
