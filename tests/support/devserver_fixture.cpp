#include "support/devserver_fixture.h"

#include <QDir>
#include <QtGlobal>

namespace tellumo::test {

QString DevServerFixture::fixturesDir() {
  const QString source = qEnvironmentVariable("TELLUMO_SOURCE_DIR");
  // A source directory without the fixtures folder falls through to the path compiled in.
  if (!source.isEmpty()) {
    const QString dir = QDir(source).filePath(QStringLiteral("devserver/fixtures"));
    if (QDir(dir).exists()) return dir;
  }
  return QStringLiteral(TELLUMO_DEVSERVER_FIXTURES_DIR);
}

DevServerFixture::DevServerFixture(devserver::DevServerOptions options) {
  if (options.fixturesDir.empty()) options.fixturesDir = fixturesDir().toStdString();
  // One line per request drowns a test's own output; TELLUMO_DEVSERVER_LOG=1 shows them.
  if (!options.log && !qEnvironmentVariableIsSet("TELLUMO_DEVSERVER_LOG")) {
    options.log = [](std::string_view) {};
  }
  // Both defaults must be set before this line, which moves the options away.
  _server = std::make_unique<devserver::DevServer>(std::move(options));
  if (!_server->start(0)) {
    // A failed start only warns, so a test has to check isRunning() itself.
    qWarning("stand-in backend did not start: %s", _server->lastError().c_str());
  }
}

DevServerFixture::~DevServerFixture() { _server->stop(); }

std::string DevServerFixture::issueToken(const std::string& userNameOrEmail) {
  // The lambda returns the identity by value, so no User pointer is used once withState() has
  // returned.
  const auto identity =
      _server->withState([&](devserver::DevState& state) -> std::optional<devserver::Identity> {
        const devserver::User* user = state.users.byLogin(userNameOrEmail);
        if (!user) return std::nullopt;
        return user->identity();
      });
  if (!identity) return {};
  return _server->sessions().issue(*identity);
}

QByteArray DevServerFixture::bearerHeader(const std::string& userNameOrEmail) {
  const std::string token = issueToken(userNameOrEmail);
  if (token.empty()) return {};
  return QByteArray("Bearer ") + QByteArray::fromStdString(token);
}

}  // namespace tellumo::test
