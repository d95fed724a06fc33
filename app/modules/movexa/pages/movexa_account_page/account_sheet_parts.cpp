/*
 * Builds the boxes, scroll areas, rows and buttons of the sheets as widgets without a parent, so
 * the caller has to put each into a layout or sheet that takes it over. listSheet combines the
 * others: rowColumn stacks the rows, scrollArea wraps them, and cancelButton gets a callback that
 * runs closeSheetOf on the sheet. Closing works upwards from a widget: closeSheetOf asks for the
 * bottom-sheet scope around it, while stillOpen looks for a side-sheet route. playEntrance stands
 * apart from these and reads gEntranceScale when it is called, so a new scale affects only
 * entrances started later.
 */
#include "modules/movexa/pages/movexa_account_page/account_sheet_parts.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "modules/movexa/pages/movexa_account_page/account_ui.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_bottom_sheet_side.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_transform_effect.h"

namespace tellumo::app::accountsheet {

namespace ui = driverui;

namespace {

double gEntranceScale = 1.0;

}  // namespace

// Worked out from the window's present height on each call, or from 900 when the context is gone.
// A share of 0.5 in a window 901 high gives 450, as the fraction is cut off.
QSize AccountSheetBox::sizeHint() const {
  const QWidget* window = _context ? _context->window() : nullptr;
  const int height = window ? window->height() : 900;
  const QSize own = QWidget::sizeHint();
  return {std::max(own.width(), 460), _share > 0 ? int(height * _share) : own.height()};
}

// The order matters: QScrollArea::setWidget switches the background fill on, so switching it off
// beforehand would be undone. The area also takes ownership of the content and deletes the widget
// it held before.
void setScrollContent(QScrollArea* scroll, QWidget* content) {
  scroll->setWidget(content);
  // The area fills its widget with the window colour; the sheet's own ground shows instead.
  content->setAutoFillBackground(false);
}

QScrollArea* scrollArea(QWidget* content) {
  auto* scroll = new QScrollArea();
  scroll->setFrameShape(QFrame::NoFrame);
  // The content follows the width of the viewport. With the horizontal bar off, anything wider
  // could not be scrolled to.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  applyQuillonScrollBars(scroll);
  if (content) setScrollContent(scroll, content);
  return scroll;
}

// The nearest side-sheet route above the widget decides. Content with no such route around it
// counts as open, and null counts as closed.
bool stillOpen(const QWidget* content) {
  for (const QWidget* w = content; w; w = w->parentWidget()) {
    if (const auto* route = qobject_cast<const SideSheetRoute*>(w)) return !route->isClosing();
  }
  return content != nullptr;
}

void closeSheetOf(QWidget* inside, Json value) {
  if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(inside)) {
    scope->closeSheet(std::move(value));
  }
}

QWidget* rowColumn(const QList<QWidget*>& rows, int spacing, bool stretch) {
  auto* box = new QWidget();
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  for (QWidget* row : rows) column->addWidget(row);
  if (stretch) column->addStretch(1);
  return box;
}

QWidget* cancelButton(const QString& label, double height, std::function<void()> close,
                      const QString& name) {
  QuillonButtonOptions cancel;
  cancel.label = label;
  cancel.isSecondary = true;
  cancel.height = height;
  cancel.onPressed = [close = std::move(close)] {
    QuillonHaptics::lightImpact();
    close();
  };
  auto* button = new QuillonButton(cancel);
  button->setObjectName(name);
  return button;
}

QWidget* listSheet(QuillonGlyph glyph, const QString& title, bool light,
                   const QList<QWidget*>& rows, const QString& name) {
  auto* sheet = new QWidget();
  sheet->setObjectName(name);
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(12);
  column->addWidget(accountui::sheetTitle(glyph, title, light));
  // Only the scroll area has a stretch, so it takes the spare height and a long list scrolls while
  // the title and Cancel stay in view.
  column->addWidget(scrollArea(rowColumn(rows, 8, true)), 1);
  column->addWidget(cancelButton(
      AppLocalizations::ofOrEnglish(sheet).cancel(), 50, [sheet] { closeSheetOf(sheet); },
      QStringLiteral("sheet_cancel")));
  return sheet;
}

QWidget* optionRow(const QString& leading, const QString& label, bool selected, bool light,
                   std::function<void()> onTap, const QString& name) {
  // Selection swaps the colours: the ground takes the theme's foreground, so the text needs the
  // foreground of the opposite theme to stand out on it.
  const QColor text = selected ? ui::foreground(!light) : ui::foreground(light);
  auto* panel =
      new ui::Panel(ui::PanelStyle{selected ? ui::foreground(light) : ui::tint(light, 0.04), 14,
                                   std::nullopt, 1, QMargins(16, 12, 16, 12)});
  auto* line = ui::row(12);
  if (!leading.isEmpty()) line->addWidget(new ui::Text(leading, 22, 400, text));
  line->addWidget(new ui::Text(label, 16, selected ? 700 : 500, text), 1);
  if (selected) {
    line->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::CheckCircleFilled, text, 20}));
  }
  panel->column()->addLayout(line);
  QuillonTapOptions options;
  options.onTap = std::move(onTap);
  auto* tap = new QuillonTap(panel, std::move(options));
  tap->setObjectName(name);
  tap->setProperty("label", label);
  tap->setProperty("selected", selected);
  tap->setCursor(Qt::PointingHandCursor);
  return tap;
}

void playEntrance(QWidget* target, const Entrance& entrance) {
  // A duration of 300 at a scale of 0.5 runs for 150 ms. At 0 the function returns before any
  // effect is made, and the target simply stays in place.
  const int duration = static_cast<int>(entrance.durationMs * gEntranceScale);
  if (!target || duration <= 0) return;
  auto* effect = new QuillonTransformEffect(target);
  target->setGraphicsEffect(effect);
  auto* animation = new QVariantAnimation(target);
  animation->setDuration(duration);
  animation->setEasingCurve(entrance.curve);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  QPointer<QWidget> guarded(target);
  const auto apply = [guarded, effect, entrance](double t) {
    if (!guarded) return;
    // With `t` going from 0 to 1, a start scale of 0.8 is 0.9 halfway, and a `dy` of 20 has 10
    // left.
    const double scale = entrance.fromScale + (1.0 - entrance.fromScale) * t;
    const QPointF anchor(guarded->width() / 2.0,
                         entrance.fromBottom ? guarded->height() : guarded->height() / 2.0);
    effect->setTransform(
        QuillonTransformEffect::scaledAbout(scale, anchor, QPointF(0, entrance.dy * (1.0 - t))));
    // Overshooting curves may pass 1; the opacity stays within its range.
    effect->setOpacity(
        std::clamp(entrance.fromOpacity + (1.0 - entrance.fromOpacity) * t, 0.0, 1.0));
  };
  // Puts the target in its starting state before the animation runs, so it is not painted once in
  // its final place first.
  apply(0.0);
  QObject::connect(animation, &QVariantAnimation::valueChanged, target,
                   [apply](const QVariant& value) { apply(value.toDouble()); });
  // An effect left in place keeps drawing its widget through an offscreen copy, and a widget
  // with an effect of its own inside it (a badge in an entering card) is then not drawn at all.
  QObject::connect(animation, &QVariantAnimation::finished, target, [guarded, effect] {
    // Removes only the effect of this entrance, in case the target carries another by now;
    // setGraphicsEffect deletes the one it takes off.
    if (guarded && guarded->graphicsEffect() == effect) guarded->setGraphicsEffect(nullptr);
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// A negative scale restores the normal speed.
void setEntranceScaleForTesting(double scale) { gEntranceScale = scale >= 0 ? scale : 1.0; }

// Uses the same 900 fallback as AccountSheetBox, but keeps the fraction and gives 0 for a share of
// 0 instead of a natural height.
double windowShare(const QWidget* context, double share) {
  const QWidget* window = context ? context->window() : nullptr;
  return (window ? window->height() : 900) * share;
}

}  // namespace tellumo::app::accountsheet
