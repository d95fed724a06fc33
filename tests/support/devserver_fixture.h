#pragma once

#include <QString>
#include <QUrl>
#include <memory>
#include <string>

#include "tellumo/devserver/dev_server.h"

namespace tellumo::test {

// The stand-in backend in-process on a free loopback port, with the repository's
// fixtures (no demo records). Starts on construction and stops on destruction; destroy
// the test's network managers first, or stop() waits up to a second for their idle
// connections.
class DevServerFixture final {
 public:
  explicit DevServerFixture(devserver::DevServerOptions options = {});
  ~DevServerFixture();
  DevServerFixture(const DevServerFixture&) = delete;
  DevServerFixture& operator=(const DevServerFixture&) = delete;

  [[nodiscard]] bool isRunning() const { return _server->isRunning(); }
  [[nodiscard]] QString error() const { return QString::fromStdString(_server->lastError()); }
  [[nodiscard]] QString baseUrl() const { return QString::fromStdString(_server->baseUrl()); }
  // baseUrl() followed by `path` ("/api/health").
  [[nodiscard]] QUrl url(const QString& path) const { return QUrl(baseUrl() + path); }

  [[nodiscard]] devserver::DevServer& server() { return *_server; }
  [[nodiscard]] devserver::SessionStore& sessions() { return _server->sessions(); }

  // A session token for a fixture user (user name or e-mail); empty when there is none.
  [[nodiscard]] std::string issueToken(const std::string& userNameOrEmail);
  [[nodiscard]] QByteArray bearerHeader(const std::string& userNameOrEmail);

  // The checked-in fixtures: $TELLUMO_SOURCE_DIR/devserver/fixtures, else the folder
  // the build was configured with.
  [[nodiscard]] static QString fixturesDir();

 private:
  std::unique_ptr<devserver::DevServer> _server;
};

}  // namespace tellumo::test
