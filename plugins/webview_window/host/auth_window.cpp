#include "webview_window/host/auth_window.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace tellumo::plugins {

CallbackPage::CallbackPage(QWebEngineProfile* profile, QString callbackScheme, QObject* parent)
    : QWebEnginePage(profile, parent), _callbackScheme(std::move(callbackScheme)) {}

bool CallbackPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (_callbackScheme.isEmpty()) {
    // A page shown to browse stays on the web: no files, no scripts as addresses, no other
    // program's scheme. An empty frame is the only other place a page may open.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
      return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
    return !isMainFrame && url.toString() == QLatin1String("about:blank");
  }
  if (url.scheme().compare(_callbackScheme, Qt::CaseInsensitive) != 0) {
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
  }
  // A frame inside the page cannot answer for the sign-in; only the page itself can.
  if (isMainFrame && !_reached) {
    _reached = true;
    Q_EMIT callbackReached(url);
  }
  return false;
}

AuthWindow::AuthWindow(QWebEngineProfile* profile, const QString& callbackScheme,
                       const QString& title)
    : _view(new QWebEngineView(this)), _page(new CallbackPage(profile, callbackScheme, _view)) {
  setObjectName("webview_window");
  setAttribute(Qt::WA_DeleteOnClose, true);
  // Closing the sign-in never ends the program, even while the main window is hidden.
  setAttribute(Qt::WA_QuitOnClose, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_view);
  _view->setPage(_page);
  if (title.isEmpty()) {
    connect(_page, &QWebEnginePage::titleChanged, this, &QWidget::setWindowTitle);
  } else {
    setWindowTitle(title);
  }
  // The callback is handled after the engine's navigation call has returned.
  connect(_page, &CallbackPage::callbackReached, this, &AuthWindow::callbackReached,
          Qt::QueuedConnection);
  connect(_page, &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
}

void AuthWindow::load(const QUrl& url) { _view->setUrl(url); }

void AuthWindow::closeEvent(QCloseEvent* event) {
  if (!_closing) {
    _closing = true;
    Q_EMIT closing();
  }
  QWidget::closeEvent(event);
}

}  // namespace tellumo::plugins

#include "moc_auth_window.cpp"
