#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "tellumo/engine/json.h"

namespace tellumo::test {

// A configuration file whose every host is the stand-in on loopback. While it
// lives, TELLUMO_CONFIG names it; the previous value comes back afterwards.
class TestConfig final {
 public:
  explicit TestConfig(const QString& baseUrl, const Json& extra = Json::object());
  ~TestConfig();
  TestConfig(const TestConfig&) = delete;
  TestConfig& operator=(const TestConfig&) = delete;

  QString path() const { return _path; }
  const Json& json() const { return _json; }

  // The members every test configuration carries for a stand-in at `baseUrl`.
  static Json loopbackJson(const QString& baseUrl);

 private:
  std::unique_ptr<QTemporaryDir> _dir;
  QString _path;
  Json _json;
  QByteArray _previous;
  bool _hadPrevious = false;
};

}  // namespace tellumo::test
