#include "shared/theme/theme_context.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QList>
#include <QPalette>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace tellumo::app {

namespace theme_context_internal {

constexpr char kTextScaleProperty[] = "tellumoTextScale";
constexpr char kRootProperty[] = "tellumoThemeRoot";
constexpr char kBaseSizeProperty[] = "tellumoFontPixels";
constexpr char kBaseWeightProperty[] = "tellumoFontWeight";
constexpr char kBaseSpacingProperty[] = "tellumoFontSpacing";
constexpr char kWatchedProperty[] = "tellumoFontWatched";

struct AdoptedPiece {
  QPointer<QWidget> piece;
  QPointer<QWidget> root;
};

QList<AdoptedPiece>& adoptedPieces() {
  static QList<AdoptedPiece> pieces;
  pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                              [](const AdoptedPiece& p) { return !p.piece || !p.root; }),
               pieces.end());
  return pieces;
}

void applyScaledFont(QWidget* widget, bool force = false) {
  const QVariant base = widget->property(kBaseSizeProperty);
  if (!base.isValid()) return;
  // Only the three attributes are set, so the family keeps following the surroundings.
  QFont font;
  const double pixels = base.toDouble() * ThemeContext::textScaleOf(widget);
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
  font.setWeight(static_cast<QFont::Weight>(widget->property(kBaseWeightProperty).toInt()));
  const QVariant spacing = widget->property(kBaseSpacingProperty);
  if (spacing.isValid()) font.setLetterSpacing(QFont::AbsoluteSpacing, spacing.toDouble());
  const QFont& shown = widget->font();
  // Decorations the widget gave itself (an underlined link) stay.
  if (shown.underline()) font.setUnderline(true);
  if (shown.italic()) font.setItalic(true);
  if (!force && shown.pixelSize() == font.pixelSize() && shown.weight() == font.weight() &&
      shown.letterSpacing() == font.letterSpacing()) {
    return;
  }
  widget->setFont(font);
}

void rescaleTree(QWidget* root) {
  if (!root) return;
  applyScaledFont(root);
  for (QWidget* child : root->findChildren<QWidget*>()) applyScaledFont(child);
}

// Built before it knew its tree, a widget learns its scale when it is first polished (just
// before it shows) and whenever it is moved.
class ScaledFontWatcher final : public QObject {
 public:
  static ScaledFontWatcher* instance() {
    static QPointer<ScaledFontWatcher> watcher;
    if (!watcher) watcher = new ScaledFontWatcher(QCoreApplication::instance());
    return watcher;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange) {
      if (auto* widget = qobject_cast<QWidget*>(watched)) {
        applyScaledFont(widget);
        if (event->type() == QEvent::ParentChange) rescaleTree(widget);
      }
    }
    return false;
  }

 private:
  using QObject::QObject;
};

void copyTheme(QWidget* piece, const QWidget* root) {
  piece->setPalette(root->palette());
  piece->setFont(root->font());
  piece->setProperty(kTextScaleProperty, ThemeContext::textScaleOf(root));
  rescaleTree(piece);
}

}  // namespace theme_context_internal

namespace theme_ctx = theme_context_internal;

Brightness ThemeContext::brightnessOf(const QWidget* widget) {
  const auto of = [](const QColor& ground) {
    return ground.lightness() < 128 ? Brightness::Dark : Brightness::Light;
  };
  // The theme's ground decides, not what a style sheet made of a palette (its "background:
  // transparent" leaves an empty brush whose colour reads as black) nor a ground one sees
  // through (a faint tint): the first plain, solid one from here up.
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const QBrush& ground = w->palette().brush(QPalette::Window);
    if (!w->testAttribute(Qt::WA_StyleSheet) && ground.style() != Qt::NoBrush &&
        ground.color().alpha() == 255) {
      return of(ground.color());
    }
    if (w->isWindow()) break;
  }
  return of((widget ? widget->palette() : QPalette()).color(QPalette::Window));
}

double ThemeContext::textScaleOf(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const QVariant value = w->property(theme_ctx::kTextScaleProperty);
    if (value.isValid()) return value.toDouble();
  }
  return 1.0;
}

void ThemeContext::setTextScale(QWidget* root, double factor) {
  if (!root) return;
  const QVariant before = root->property(theme_ctx::kTextScaleProperty);
  root->setProperty(theme_ctx::kTextScaleProperty, factor);
  if (!before.isValid() || before.toDouble() != factor) theme_ctx::rescaleTree(root);
}

void ThemeContext::setScaledFont(QWidget* widget, double pixelSize, int weight,
                                 std::optional<double> letterSpacing) {
  if (!widget) return;
  widget->setProperty(theme_ctx::kBaseSizeProperty, pixelSize);
  widget->setProperty(theme_ctx::kBaseWeightProperty, std::clamp(weight, 100, 900));
  widget->setProperty(theme_ctx::kBaseSpacingProperty,
                      letterSpacing ? QVariant(*letterSpacing) : QVariant());
  if (!widget->property(theme_ctx::kWatchedProperty).toBool()) {
    widget->setProperty(theme_ctx::kWatchedProperty, true);
    widget->installEventFilter(theme_ctx::ScaledFontWatcher::instance());
  }
  theme_ctx::applyScaledFont(widget, true);
}

void ThemeContext::refreshScaledFonts(QWidget* tree) { theme_ctx::rescaleTree(tree); }

std::optional<double> ThemeContext::unscaledPixelSize(const QWidget* widget) {
  const QVariant base = widget ? widget->property(theme_ctx::kBaseSizeProperty) : QVariant();
  if (!base.isValid()) return std::nullopt;
  return base.toDouble();
}

void ThemeContext::applyRootTheme(QWidget* root, const QPalette& palette, const QFont& font,
                                  double textScale) {
  if (!root) return;
  root->setProperty(theme_ctx::kRootProperty, true);
  root->setPalette(palette);
  // The scale before the font: widgets that measure themselves when their font changes (a tab
  // row sizing its chips) must already see the new scale, or they keep the old widths.
  setTextScale(root, textScale);
  root->setFont(font);
  // Walks a copy: re-theming runs widget code, which may adopt or drop pieces.
  const QList<theme_ctx::AdoptedPiece> pieces = theme_ctx::adoptedPieces();
  for (const theme_ctx::AdoptedPiece& adopted : pieces) {
    if (adopted.root == root && adopted.piece) theme_ctx::copyTheme(adopted.piece, root);
  }
}

void ThemeContext::adoptRootTheme(QWidget* piece, const QWidget* context) {
  QWidget* root = rootOf(context);
  if (!piece || !root || piece == root) return;
  theme_ctx::adoptedPieces().append(theme_ctx::AdoptedPiece{piece, root});
  theme_ctx::copyTheme(piece, root);
}

QWidget* ThemeContext::rootOf(const QWidget* widget) {
  const QList<theme_ctx::AdoptedPiece>& pieces = theme_ctx::adoptedPieces();
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (w->property(theme_ctx::kRootProperty).toBool()) return const_cast<QWidget*>(w);
    for (const theme_ctx::AdoptedPiece& adopted : pieces) {
      if (adopted.piece == w && adopted.root) return adopted.root;
    }
  }
  return nullptr;
}

}  // namespace tellumo::app
