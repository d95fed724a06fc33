#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QUrl>
#include <optional>

#include "tellumo/engine/json.h"

class QSocketNotifier;
class QWebEngineProfile;

namespace tellumo::plugins {

class AuthWindow;

// What the program asks the host for, read from the first line of its input.
struct HostRequest {
  QUrl url;
  QString callbackScheme;
  QString title;
  int width = 960;
  int height = 720;
  QRect area;  // the program window to centre over; empty for the primary display
  // Only shows the page: no callback scheme, and the page cannot leave the web.
  bool browse = false;

  // Empty with `error` set when the line is not a usable request.
  [[nodiscard]] static std::optional<HostRequest> parse(const std::string& line, QString* error);
};

// One sign-in window in the host: writes exactly one line on standard output (the callback URL
// or that the window was closed) and then ends the application. Ends it without a line when
// standard input closes.
class HostSession final : public QObject {
  Q_OBJECT
 public:
  explicit HostSession(const HostRequest& request);
  ~HostSession() override;

  void start();

 private:
  void onCallback(const QUrl& url);
  void onClosing();
  void onInput();
  void report(const Json& line);

  HostRequest _request;
  QWebEngineProfile* _profile;  // child
  QPointer<AuthWindow> _window;
  QSocketNotifier* _input;  // child
  bool _reported = false;
};

}  // namespace tellumo::plugins
