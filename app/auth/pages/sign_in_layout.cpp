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

#include "shared/widgets/frame_scheduler.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_icons.h"
#include "shared/widgets/quillon_theme.h"
#include "tellumo/engine/engine.h"

namespace tellumo::app {

namespace {

// Glyphs on a 24-unit grid, stroked at 1.8 units.
void drawGlyph(QPainter& p, SignInGlyph glyph, const QColor& color) {
  QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  QPainterPath shield;
  shield.moveTo(12, 2.5);
  shield.lineTo(20, 5.5);
  shield.cubicTo(20, 13, 17, 18.5, 12, 21.5);
  shield.cubicTo(7, 18.5, 4, 13, 4, 5.5);
  shield.closeSubpath();
  switch (glyph) {
    case SignInGlyph::Lock:
    case SignInGlyph::LockRotate:
    case SignInGlyph::LockShield:
      p.drawRoundedRect(QRectF(5, 10.5, 14, 10.5), 2.5, 2.5);
      p.drawArc(QRectF(8, 4, 8, 10), 0, 180 * 16);
      if (glyph == SignInGlyph::LockRotate) p.drawArc(QRectF(9, 13, 6, 5), 30 * 16, 300 * 16);
      if (glyph == SignInGlyph::LockShield) p.drawEllipse(QPointF(12, 15.75), 1.6, 1.6);
      break;
    case SignInGlyph::Shield:
      p.drawPath(shield);
      break;
    case SignInGlyph::ShieldCheck:
      p.drawPath(shield);
      p.drawPolyline(QPolygonF({QPointF(8.5, 12), QPointF(11, 14.5), QPointF(15.5, 9.5)}));
      break;
    case SignInGlyph::Briefcase:
      p.drawRoundedRect(QRectF(3, 7.5, 18, 12.5), 2.5, 2.5);
      p.drawRoundedRect(QRectF(8.5, 3.5, 7, 4), 1.5, 1.5);
      p.drawLine(QPointF(3, 13), QPointF(21, 13));
      break;
    case SignInGlyph::Car:
      p.drawRoundedRect(QRectF(2.5, 10.5, 19, 6.5), 2, 2);
      p.drawPolyline(
          QPolygonF({QPointF(5, 10.5), QPointF(7.5, 5.5), QPointF(16.5, 5.5), QPointF(19, 10.5)}));
      p.drawEllipse(QPointF(7, 18), 1.8, 1.8);
      p.drawEllipse(QPointF(17, 18), 1.8, 1.8);
      break;
    case SignInGlyph::Hand:
      for (double x : {7.0, 10.0, 13.0, 16.0}) p.drawLine(QPointF(x, 5), QPointF(x, 13));
      p.drawArc(QRectF(6, 9, 12, 12), 180 * 16, 180 * 16);
      break;
    case SignInGlyph::CheckCircle:
      p.setBrush(color);
      p.setPen(Qt::NoPen);
      p.drawEllipse(QPointF(12, 12), 10, 10);
      p.setPen(QPen(QColor(color.lightness() > 128 ? Qt::black : Qt::white), 2, Qt::SolidLine,
                    Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      p.drawPolyline(QPolygonF({QPointF(7.5, 12), QPointF(10.5, 15), QPointF(16.5, 9)}));
      break;
    case SignInGlyph::Mail:
      paintQuillonGlyph(p, QuillonGlyph::Mail, QRectF(0, 0, 24, 24), color);
      break;
    case SignInGlyph::ChevronRight:
      paintQuillonGlyph(p, QuillonGlyph::ChevronRight, QRectF(0, 0, 24, 24), color);
      break;
    case SignInGlyph::GoogleMark: {
      // The "G": an open ring with its bar, in one colour.
      p.setPen(QPen(color, 3.2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
      p.drawArc(QRectF(3.5, 3.5, 17, 17), 40 * 16, 290 * 16);
      p.drawLine(QPointF(12, 12), QPointF(20.5, 12));
      break;
    }
  }
}

}  // namespace

SignInIcon::SignInIcon(SignInGlyph glyph, double size, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), _glyph(glyph), _size(size), _color(color) {
  const int side = static_cast<int>(std::ceil(size));
  setFixedSize(side, side);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SignInIcon::setColor(std::optional<QColor> color) {
  _color = color;
  update();
}

void SignInIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(_size / 24.0, _size / 24.0);
  drawGlyph(p, _glyph, _color.value_or(signInForeground(this)));
}

namespace {
constexpr int kWordMarkHeight = 48;
constexpr double kWordMarkRadius = 20;
}  // namespace

SignInWordMark::SignInWordMark(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("word_mark"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  _briefcase = new SignInIcon(SignInGlyph::Briefcase, kWordMarkHeight * 0.45, std::nullopt, this);
  reload();
}

void SignInWordMark::reload() {
  const bool light = QuillonTheme::isLight(this);
  const QString key = light ? QStringLiteral("assets/logo/tellumo_word_transparent_lightmode.png")
                            : QStringLiteral("assets/logo/tellumo_word_transparent_darkmode.png");
  if (key != _key || _image.isNull()) {
    _key = key;
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap) && pixmap.load(signInAssetPath(key))) {
      QPixmapCache::insert(key, pixmap);
    }
    _image = pixmap;
  }
  if (showsImage()) {
    const double aspect = double(_image.width()) / std::max(1, _image.height());
    setFixedSize(qRound(kWordMarkHeight * aspect), kWordMarkHeight);
  } else {
    setFixedSize(kWordMarkHeight, kWordMarkHeight);
  }
  _briefcase->setVisible(!showsImage());
  _briefcase->setColor(QuillonTheme::surfaceColor(this));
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
    p.setClipPath(rounded);
    // Drawn from the full-size image so it stays sharp on high-density screens.
    p.drawPixmap(QRectF(rect()), _image, QRectF(_image.rect()));
  } else {
    p.fillPath(rounded, signInForeground(this));
  }
}

QString signInAssetPath(const QString& key) {
  QString directory;
  if (auto* engine = FrameScheduler::engine()) directory = engine->assetsDirectory();
  // Keys name the bundle's own "assets/" folder, which is the engine's asset folder.
  QString relative = key;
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
    if (event->type() == QEvent::PaletteChange && !_recolouring) recolour();
  }

 private:
  void recolour() {
    // The label's own palette answers the theme: only WindowText is set on it.
    const QColor base = _color.value_or(signInForeground(this));
    const QColor wanted = QuillonTheme::withAlpha(base, base.alphaF() * _opacity);
    if (palette().color(QPalette::WindowText) == wanted) return;
    QPalette shown = palette();
    shown.setColor(QPalette::WindowText, wanted);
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
                    QWidget* parent, std::optional<QColor> color) {
  auto* label = new SignInLabel(opacity, color, parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setWordWrap(true);
  QuillonTextStyle style{pixelSize, weight, std::nullopt, QColor()};
  label->setFont(style.font(parent));
  return label;
}

QWidget* signInTitleRow(SignInGlyph glyph, const QString& title, QWidget* parent,
                        std::optional<QColor> titleColor) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  layout->addWidget(new SignInIcon(glyph, 22, std::nullopt, row));
  QLabel* label = signInLabel(title, 22, 700, 1.0, row, titleColor);
  label->setObjectName(QStringLiteral("sheet_title"));
  label->setWordWrap(false);
  QFont font = label->font();
  font.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
  label->setFont(font);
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
