/*
 * Shows the tabs of the application-wide sheet stack as widgets: a tab strip, one page per open
 * entry and a placeholder for the empty state. The controller holds the list; clicks on the strip
 * and closes from inside a page go to it, and its changed signal comes back to sync(), which
 * matches pages and chips to the entries. Pages are kept by entry id, so a tab keeps its widgets
 * while others open and close. The host attaches the panel in its constructor and detaches it in
 * its destructor.
 */
#include "shared/widgets/desktop_sheet_stack_panel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "shared/navigation/navigator.h"
#include "shared/theme/theme_context.h"
#include "shared/widgets/desktop_sheet_stack.h"
#include "shared/widgets/desktop_sheet_stack_tabs.h"
#include "shared/widgets/quillon_bottom_sheet_chrome.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/top_notification.h"
#include "shared/widgets/window_buttons_corner.h"

namespace tellumo::app {

DesktopSheetPlaceholder::DesktopSheetPlaceholder(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(false);
}

void DesktopSheetPlaceholder::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool dark = ThemeContext::isDark(this);
  QColor color = dark ? QColor(Qt::white) : QColor(Qt::black);
  color.setAlphaF(dark ? 0.24f : 0.26f);
  // A 44-pixel window outline with its right-hand sidebar filled.
  const QRectF box(width() / 2.0 - 22, height() / 2.0 - 18, 44, 36);
  p.setPen(QPen(color, 2.5));
  p.setBrush(Qt::NoBrush);
  // Half the 2.5 pen width lies outside the path, so the inset of 1.25 keeps the outline within
  // the 44 x 36 box.
  p.drawRoundedRect(box.adjusted(1.25, 1.25, -1.25, -1.25), 6, 6);
  const QRectF side(box.right() - 16, box.top() + 6, 9, box.height() - 12);
  QPainterPath sidePath;
  sidePath.addRoundedRect(side, 2, 2);
  p.fillPath(sidePath, color);
}

DesktopStackedSheetPage::DesktopStackedSheetPage(const DesktopSheetTabEntry& entry, bool dark,
                                                 QWidget* parent)
    : QWidget(parent), _entryId(entry.id) {
  setProperty(TopNotification::kOverlayHostProperty, true);
  // Remembered because the colour alone can't tell a chosen white from the light theme's default,
  // and setDark() replaces only the default.
  _ownColor = entry.backgroundColor.has_value();
  _color = entry.backgroundColor.value_or(dark ? QColor(Qt::transparent) : QColor(Qt::white));

  DesktopSheetContent::Config config;
  config.content = entry.content;
  config.embedded = true;
  config.dismissible = entry.dismissible;
  config.color = _color;
  config.contentInsets = QMargins(14, 4, 14, 14);
  config.light = !dark;
  auto* chrome = new DesktopSheetContent(config);
  _chrome = chrome;

  _navigator = new Navigator();
  _navigator->setObjectName(entry.id + QStringLiteral("_page"));
  _navigator->setInitialPage(chrome, RouteSettings{entry.id, nullptr});

  // The callback keeps the id, not the entry: it runs long after this reference was passed in, and
  // closing an id that has already left the stack does nothing.
  const QString id = entry.id;
  auto* scope = new QuillonBottomSheetScope(dark, _navigator, [id](Json value) {
    TellumoDesktopSheetStackController::instance().closeEntry(id, std::move(value));
  });
  _scope = scope;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scope);
  // sync() gives the focus to the page; the proxy passes it on to the chrome.
  setFocusProxy(chrome);
}

void DesktopStackedSheetPage::setDark(bool dark) {
  if (!_ownColor) _color = dark ? QColor(Qt::transparent) : QColor(Qt::white);
  _scope->setDark(dark);
  _chrome->setLook(_color, !dark);
  update();
}

void DesktopStackedSheetPage::paintEvent(QPaintEvent*) {
  if (_color.alpha() == 0) return;
  QPainter(this).fillRect(rect(), _color);
}

TellumoDesktopSheetPanelHost::TellumoDesktopSheetPanelHost(bool dark, QWidget* parent)
    : QWidget(parent), _dark(dark) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The strip runs along the top of a panel at the window's right edge: it ends left of the
  // window's buttons, its chips scrolling in the part that is free.
  _stripRow = new QWidget(this);
  auto* stripRow = new QHBoxLayout(_stripRow);
  stripRow->setContentsMargins(0, 0, 0, 0);
  stripRow->setSpacing(0);
  _strip = new DesktopSheetTabStrip(dark, _stripRow);
  stripRow->addWidget(_strip, 1);
  WindowButtonsCorner::keepClear(stripRow, _stripRow);
  _stripRow->hide();
  layout->addWidget(_stripRow);
  _body = new QStackedWidget(this);
  _pages = new QStackedWidget(_body);
  _placeholder = new DesktopSheetPlaceholder(_body);
  _body->addWidget(_pages);
  _body->addWidget(_placeholder);
  layout->addWidget(_body, 1);

  auto& controller = TellumoDesktopSheetStackController::instance();
  connect(_strip, &DesktopSheetTabStrip::selectRequested, this,
          [](int index) { TellumoDesktopSheetStackController::instance().select(index); });
  connect(_strip, &DesktopSheetTabStrip::closeRequested, this, [](int index) {
    auto& c = TellumoDesktopSheetStackController::instance();
    const auto entries = c.entries();
    // The strip reports a position, while the controller closes by id; a position outside the
    // present list is dropped.
    if (index >= 0 && index < entries.size()) c.closeEntry(entries[index]->id, nullptr);
  });
  // Connected before attaching: setPanelAttached(true) emits changed, so sync() runs inside that
  // call and needs the strip, the body and both of its children to exist already.
  connect(&controller, &TellumoDesktopSheetStackController::changed, this,
          &TellumoDesktopSheetPanelHost::sync);
  controller.setPanelAttached(true);
  sync();
}

TellumoDesktopSheetPanelHost::~TellumoDesktopSheetPanelHost() {
  auto& controller = TellumoDesktopSheetStackController::instance();
  // Detaching empties the stack and then emits changed; without this line the host would run
  // sync() and rearrange its pages while being destroyed.
  disconnect(&controller, nullptr, this, nullptr);
  controller.setPanelAttached(false);
}

void TellumoDesktopSheetPanelHost::setDark(bool dark) {
  if (_dark == dark) return;
  _dark = dark;
  _strip->setDark(dark);
  for (const auto& page : std::as_const(_byId)) {
    if (page) page->setDark(dark);
  }
}

DesktopStackedSheetPage* TellumoDesktopSheetPanelHost::pageOf(const QString& entryId) const {
  return _byId.value(entryId).data();
}

DesktopStackedSheetPage* TellumoDesktopSheetPanelHost::currentPage() const {
  if (_body->currentWidget() != _pages) return nullptr;
  return qobject_cast<DesktopStackedSheetPage*>(_pages->currentWidget());
}

void TellumoDesktopSheetPanelHost::sync() {
  const auto& controller = TellumoDesktopSheetStackController::instance();
  const auto entries = controller.entries();
  QSet<QString> open;
  for (const auto& e : entries) open.insert(e->id);

  for (auto it = _byId.begin(); it != _byId.end();) {
    if (open.contains(it.key())) {
      ++it;
      continue;
    }
    if (auto page = it.value()) {
      // removeWidget() leaves the page a child of the stack, so it is hidden by hand until its
      // deletion.
      _pages->removeWidget(page);
      page->hide();
      // Later: the close may have come from a button inside this very page.
      page->deleteLater();
    }
    it = _byId.erase(it);
  }

  QList<DesktopSheetTabStrip::Tab> tabs;
  for (int i = 0; i < entries.size(); ++i) {
    const auto& entry = *entries[i];
    auto page = _byId.value(entry.id);
    if (!page) {
      page = new DesktopStackedSheetPage(entry, _dark, _pages);
      _byId.insert(entry.id, page);
    }
    // Page i must stand for entry i, since the selected index is used on this stack below. A new
    // page has index -1 and so is inserted here; when B closes among A, B and C, C has already
    // moved up to 1 and stays put.
    if (_pages->indexOf(page) != i) {
      _pages->removeWidget(page);
      _pages->insertWidget(i, page);
    }
    tabs.append({entry.title, entry.dismissible});
  }

  const int selected = controller.selectedIndex();
  _stripRow->setVisible(entries.size() > 1);
  _strip->setTabs(tabs, selected);
  if (entries.isEmpty()) {
    _body->setCurrentWidget(_placeholder);
    return;
  }
  _body->setCurrentWidget(_pages);
  auto* shown = _pages->widget(selected);
  _pages->setCurrentWidget(shown);
  // Only a change of the front page moves the focus, so closing a background tab does not pull the
  // keyboard away from where the user is typing. The guarded pointer clears itself when its page
  // is deleted, so a later page can't be mistaken for the old one.
  if (_lastShown != shown) {
    _lastShown = shown;
    // A tab that comes to the front takes the keyboard, so Escape reaches it.
    if (isVisible()) shown->setFocus(Qt::OtherFocusReason);
  }
}

}  // namespace tellumo::app

#include "moc_desktop_sheet_stack_panel.cpp"
