/*
 * Hosts the Account tab in a real navigator, reaches into the side sheets it opens, and talks to
 * the sign-in server directly. A test builds a SecurityWindow, clicks its way into a sheet, and
 * finds the sheet's controls by object name or reads from the route stack where the tab has gone.
 * The request helpers use their own network manager instead of the app's client, so they can act
 * as a second device whose token is tried apart from the app's session. They block until the reply
 * ends or 20 seconds pass.
 */
#pragma once
// The seller's Account tab inside a root navigator, and the controls of its security sheets.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "account_test_support.h"
#include "business_test_support.h"
#include "modules/business/pages/business_account/business_account_page.h"
#include "shared/navigation/navigator.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_switch.h"

namespace tellumo::test::security {

// The tab as the root navigator's only page, with the named routes it can leave for.
struct SecurityWindow {
  SecurityWindow() {
    navigator = new app::Navigator();
    navigator->setTransitionDurationMs(0);
    // Any named route gets an empty page whose object name is "route " plus the route's name, so a
    // test can see where the tab went without building the real page.
    navigator->setRouteFactory([](const app::RouteSettings& route) -> QWidget* {
      auto* page = new QWidget();
      page->setObjectName(QStringLiteral("route ") + route.name);
      return page;
    });
    page = new app::BusinessAccountPage();
    navigator->setInitialPage(page, app::RouteSettings{QStringLiteral("/main"), nullptr});
    window.host(navigator);
  }
  [[nodiscard]] QStringList routes() const {
    QStringList names;
    for (const app::RouteSettings& route : navigator->stack()) names << route.name;
    return names;
  }

  // The struct holds the window by value but never deletes the two raw pointers below.
  BusinessWindow window;
  app::Navigator* navigator = nullptr;
  app::BusinessAccountPage* page = nullptr;
};

// The named control in the open side sheets, topmost first.
template <typename T = QWidget>
[[nodiscard]] T* inSheets(const QString& name) {
  // The list is kept in a local so that both reverse iterators belong to the same container.
  const QList<app::SideSheetRoute*> sheets = app::SideSheetRoute::openSheets();
  for (auto it = sheets.rbegin(); it != sheets.rend(); ++it) {
    // A closing sheet can still be listed, and its controls must not be taken for those of the
    // sheet below it.
    if ((*it)->isClosing()) continue;
    if (auto* found = (*it)->findChild<T*>(name)) return found;
  }
  return nullptr;
}

[[nodiscard]] inline int openSheets() {
  int count = 0;
  for (app::SideSheetRoute* sheet : app::SideSheetRoute::openSheets()) {
    if (!sheet->isClosing()) ++count;
  }
  return count;
}

inline void clickOn(QWidget* widget) {
  // On null this fails the test but returns only from this helper; the caller's next lines still
  // run.
  QVERIFY(widget);
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// A password sign-in at the stand-in with a User-Agent of its own: the reply's status and body.
struct SignIn {
  // Stays 0 when no HTTP answer came, since the missing status attribute converts to 0.
  int status = 0;
  Json body;
  [[nodiscard]] std::string token() const {
    return body.is_object() ? body.value("token", std::string()) : std::string();
  }
};

inline SignIn signInAt(const QString& baseUrl, const std::string& login,
                       const std::string& password, const std::string& code = {}) {
  QNetworkAccessManager manager;
  QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/api/auth/login")));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  request.setHeader(QNetworkRequest::UserAgentHeader,
                    QByteArrayLiteral("Mozilla/5.0 (X11; Linux x86_64) Firefox/125.0"));
  Json body{{"email", login}, {"password", password}, {"isMovexaMode", false}};
  if (!code.empty()) body["twoFACode"] = code;
  // Declared after the manager, so the reply is destroyed first and the manager, its parent, can't
  // delete it a second time.
  std::unique_ptr<QNetworkReply> reply(
      manager.post(request, QByteArray::fromStdString(body.dump())));
  QSignalSpy finished(reply.get(), &QNetworkReply::finished);
  if (!reply->isFinished()) (void)finished.wait(20000);
  SignIn result;
  result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // With exceptions off, an empty or malformed body gives a discarded value, which is no object,
  // so token() returns an empty string.
  result.body = Json::parse(reply->readAll().toStdString(), nullptr, false);
  return result;
}

// The status of GET /api/auth/login-history with `token`.
inline int historyStatus(const QString& baseUrl, const std::string& token) {
  QNetworkAccessManager manager;
  QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/api/auth/login-history")));
  request.setRawHeader("Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(token));
  std::unique_ptr<QNetworkReply> reply(manager.get(request));
  QSignalSpy finished(reply.get(), &QNetworkReply::finished);
  if (!reply->isFinished()) (void)finished.wait(20000);
  return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

}  // namespace tellumo::test::security
