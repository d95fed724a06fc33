/*
 * Styles the scroll bars of an area with a sheet built from the theme's text colour, and sets up
 * scrolling and loading pages. A helper object, created per call and owned by the area, listens
 * for palette changes on the area and range changes on its two bars. Both signals lead to the same
 * step, which rebuilds the sheet and hands it to a bar only if it differs. The page helpers are
 * plain one-time set-up.
 */
#include "shared/widgets/quillon_scroll_bar.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

// Re-colours the bars of its area whenever the area's palette changes.
class QuillonScrollBarLook final : public QObject {
 public:
  explicit QuillonScrollBarLook(QAbstractScrollArea* area) : QObject(area), _area(area) {
    area->installEventFilter(this);
    for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
      // Whether a thumb is drawn depends on the range, so the sheet must be worked out again when
      // content grows or shrinks.
      connect(bar, &QScrollBar::rangeChanged, this, [this] { apply(); });
    }
    apply();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == _area && event->type() == QEvent::PaletteChange) apply();
    return QObject::eventFilter(watched, event);
  }

 private:
  void apply() {
    for (QScrollBar* bar : {_area->verticalScrollBar(), _area->horizontalScrollBar()}) {
      // A bar kept on screen over content that fits shows no thumb, not one as long as the bar.
      const QString sheet = sheetFor(bar->maximum() > bar->minimum());
      // Setting a sheet makes Qt restyle the bar, so range changes that leave the look the same
      // stop here.
      if (bar->styleSheet() != sheet) bar->setStyleSheet(sheet);
    }
  }

  [[nodiscard]] QString sheetFor(bool scrollable) const {
    const QColor ink = QuillonTheme::textColor(_area);
    // This fills both %1 markers below; with black ink the resting thumb becomes rgba(0, 0, 0,
    // 0.22).
    const QString rgb =
        QStringLiteral("%1, %2, %3").arg(ink.red()).arg(ink.green()).arg(ink.blue());
    const double rest = scrollable ? 0.22 : 0.0;
    const double hover = scrollable ? 0.38 : 0.0;
    // Style sheets are the one way to reach the bar's sub-controls without a style of our own.
    return QStringLiteral(
               "QScrollBar { background: transparent; border: none; margin: 2px; }"
               "QScrollBar:vertical { width: 10px; }"
               "QScrollBar:horizontal { height: 10px; }"
               "QScrollBar::handle { background: rgba(%1, %2); border-radius: 3px; }"
               "QScrollBar::handle:hover { background: rgba(%1, %3); }"
               "QScrollBar::handle:vertical { min-height: 36px; margin: 0 2px; }"
               "QScrollBar::handle:horizontal { min-width: 36px; margin: 2px 0; }"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
        .arg(rgb)
        .arg(rest)
        .arg(hover);
  }

  QAbstractScrollArea* _area;
};

}  // namespace

void applyQuillonScrollBars(QAbstractScrollArea* area) {
  if (!area) return;
  // The area is the parent and deletes this object, so no pointer is kept.
  new QuillonScrollBarLook(area);
}

void setUpPageScroll(QScrollArea* scroll) {
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  applyQuillonScrollBars(scroll);
  scroll->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
}

void addSpinnerPage(QStackedWidget* stack, QWidget* spinner) {
  auto* page = new QWidget();
  auto* column = new QVBoxLayout(page);
  column->addWidget(spinner, 0, Qt::AlignCenter);
  // The page is appended, so it gets index 0 only when the stack is still empty.
  stack->addWidget(page);
}

}  // namespace tellumo::app
