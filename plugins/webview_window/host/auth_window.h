#pragma once

#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <QWidget>

class QWebEngineProfile;
class QWebEngineView;

namespace tellumo::plugins {

// Stops every navigation to the callback scheme; the first one of the main frame is reported.
// Without a callback scheme (a page shown to browse) only web addresses load.
class CallbackPage final : public QWebEnginePage {
  Q_OBJECT
 public:
  CallbackPage(QWebEngineProfile* profile, QString callbackScheme, QObject* parent = nullptr);

 Q_SIGNALS:
  void callbackReached(const QUrl& url);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

 private:
  QString _callbackScheme;
  bool _reached = false;
};

// The window of one sign-in: a web view on the page, nothing else.
class AuthWindow final : public QWidget {
  Q_OBJECT
 public:
  AuthWindow(QWebEngineProfile* profile, const QString& callbackScheme, const QString& title);

  void load(const QUrl& url);
  CallbackPage* page() const { return _page; }
  QWebEngineView* view() const { return _view; }

 Q_SIGNALS:
  void callbackReached(const QUrl& url);
  // The window is closing, whoever closed it.
  void closing();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QWebEngineView* _view;
  CallbackPage* _page;
  bool _closing = false;
};

}  // namespace tellumo::plugins
