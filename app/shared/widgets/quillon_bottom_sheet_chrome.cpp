#include "shared/widgets/quillon_bottom_sheet_chrome.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "shared/widgets/quillon_bottom_sheet_buttons.h"
#include "shared/widgets/quillon_bottom_sheet_maximized.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/window_buttons_corner.h"

namespace tellumo::app {

namespace {

// Above the side sheet's content: 4 above the button row, the row, 8 below it.
constexpr int kButtonRowTop = 4;
constexpr int kButtonRowBottom = 8;
constexpr int kButtonHeight = 24;
constexpr int kEmbeddedRowTop = 8;

int contentHeightFor(const QWidget* content, int width) {
  if (!content) return 0;
  if (content->hasHeightForWidth()) {
    const int h = content->heightForWidth(width);
    if (h >= 0) return h;
  }
  return std::max(content->sizeHint().height(), content->minimumSizeHint().height());
}

}  // namespace

DesktopSheetContent::DesktopSheetContent(const Config& config, QWidget* parent)
    : QWidget(parent), _config(config), _content(config.content) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_StyledBackground, false);

  _scroll = new QScrollArea(this);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setWidgetResizable(true);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setFocusPolicy(Qt::NoFocus);
  _scroll->setAutoFillBackground(false);
  _scroll->viewport()->setAutoFillBackground(false);
  // A sheet taller than the window scrolls with the kit's thin bar, not the platform's.
  applyQuillonScrollBars(_scroll);
  if (_content) {
    // The content stands at the top of the sheet at its own height, as the sheets draw it: a
    // tab fills the tall panel and a maximised sheet the window, which would otherwise spread
    // a form's fields down the whole height. Content with a part that takes the room (a list)
    // gets all of it.
    auto* holder = new QWidget();
    holder->setObjectName(QStringLiteral("sheetContentHolder"));
    _holder = new QVBoxLayout(holder);
    _holder->setContentsMargins(0, 0, 0, 0);
    _holder->setSpacing(0);
    _holder->addWidget(_content);
    _holder->addStretch(1);
    _scroll->setWidget(holder);
    // After setWidget, which turns filling on: the sheet's own colour shows through.
    holder->setAutoFillBackground(false);
    _content->setAutoFillBackground(false);
    _content->installEventFilter(this);
    placeContent();
  }

  _closeButton = new SheetWindowButton(SheetWindowButton::Kind::Close, config.light, this);
  _closeButton->setObjectName(QStringLiteral("sheetCloseButton"));
  auto* outer = new QVBoxLayout(this);
  outer->setSpacing(0);

  if (config.embedded) {
    // The tab's close button sits outside the content insets, at the tab's top right.
    outer->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(6, kEmbeddedRowTop, 8, 4);
    row->addStretch(1);
    row->addWidget(_closeButton);
    // A tab in the window's top right corner: its close button sits beside the window's buttons.
    WindowButtonsCorner::keepClear(row, this);
    outer->addLayout(row);
    auto* body = new QVBoxLayout();
    body->setContentsMargins(config.contentInsets);
    body->addWidget(_scroll, 1);
    outer->addLayout(body, 1);
    connect(_closeButton, &SheetWindowButton::clicked, this, [this] { closeFromChrome(true); });
    return;
  }

  _maximized = SheetMaximizedState::initialValue();
  _maximizeButton = new SheetWindowButton(SheetWindowButton::Kind::Maximize, config.light, this);
  _maximizeButton->setObjectName(QStringLiteral("sheetMaximizeButton"));
  _maximizeButton->setMaximized(_maximized);
  outer->setContentsMargins(config.contentInsets);
  auto* row = new QHBoxLayout();
  row->setContentsMargins(0, kButtonRowTop, 0, kButtonRowBottom);
  row->setSpacing(2);
  row->addStretch(1);
  row->addWidget(_maximizeButton);
  row->addWidget(_closeButton);
  // A sheet as tall as the window reaches the window's buttons.
  WindowButtonsCorner::keepClear(row, this);
  outer->addLayout(row);
  outer->addWidget(_scroll, 1);
  // The side sheet's close button closes even a sheet that is not dismissible: sheets that must
  // not be dismissed by accident still need a way out.
  connect(_closeButton, &SheetWindowButton::clicked, this, [this] { closeFromChrome(false); });
  connect(_maximizeButton, &SheetWindowButton::clicked, this, &DesktopSheetContent::toggleMaximize);
}

int DesktopSheetContent::naturalHeight(int width) const {
  const QMargins m = _config.contentInsets;
  const int contentWidth = std::max(0, width - m.left() - m.right());
  const int chrome = _config.embedded
                         ? kEmbeddedRowTop + kButtonHeight + 4 + m.top() + m.bottom()
                         : m.top() + kButtonRowTop + kButtonHeight + kButtonRowBottom + m.bottom();
  return chrome + contentHeightFor(_content, contentWidth);
}

void DesktopSheetContent::toggleMaximize() {
  if (_config.embedded) return;
  _maximized = !_maximized;
  _maximizeButton->setMaximized(_maximized);
  SheetMaximizedState::remember(_maximized);
  emit maximizedChanged(_maximized);
}

void DesktopSheetContent::setLook(const QColor& color, bool light) {
  _config.color = color;
  _config.light = light;
  _closeButton->setLight(light);
  if (_maximizeButton) _maximizeButton->setLight(light);
  update();
}

void DesktopSheetContent::closeFromChrome(bool requireDismissible) {
  if (requireDismissible && !_config.dismissible) return;
  if (auto* scope = QuillonBottomSheetScope::of(this)) scope->closeSheet(nullptr);
}

void DesktopSheetContent::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && _config.dismissible) {
    event->accept();
    closeFromChrome(true);
    return;
  }
  event->ignore();
}

bool DesktopSheetContent::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _content && event->type() == QEvent::LayoutRequest) {
    placeContent();
    emit contentResized();
  }
  return QWidget::eventFilter(watched, event);
}

void DesktopSheetContent::placeContent() {
  if (!_content || !_holder) return;
  // A part that grows (a list, a scrolling body) or that the content stretches over the rest
  // asks for the whole height; content may come to hold it later (a load fills it in).
  bool fills = QWidgetItem(_content).expandingDirections() & Qt::Vertical;
  if (auto* column = qobject_cast<QBoxLayout*>(_content->layout()); column && !fills) {
    for (int i = 0; i < column->count() && !fills; ++i) fills = column->stretch(i) > 0;
  }
  if (_holder->stretch(0) == int(fills)) return;
  _holder->setStretch(0, fills ? 1 : 0);
  _holder->setStretch(1, fills ? 0 : 1);
}

// Presses on the panel stay on the panel: they must never reach the barrier behind it.
void DesktopSheetContent::mousePressEvent(QMouseEvent* event) { event->accept(); }

void DesktopSheetContent::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (_config.embedded) {
    p.fillRect(rect(), _config.color);
    return;
  }
  // Rounded on the left only: the right edge faces the window's edge.
  const QRectF r = rect();
  const double radius = _config.cornerRadius;
  QPainterPath path;
  path.moveTo(r.right() + 1, r.top());
  path.lineTo(r.left() + radius, r.top());
  path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 90, 90);
  path.lineTo(r.left(), r.bottom() + 1 - radius);
  path.arcTo(QRectF(r.left(), r.bottom() + 1 - 2 * radius, 2 * radius, 2 * radius), 180, 90);
  path.lineTo(r.right() + 1, r.bottom() + 1);
  path.closeSubpath();
  p.fillPath(path, _config.color);
}

}  // namespace tellumo::app

#include "moc_quillon_bottom_sheet_chrome.cpp"
