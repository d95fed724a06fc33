/*
 * Builds a JSON configuration whose service URLs derive from one base URL, writes it to a
 * temporary directory and points TELLUMO_CONFIG at it. Construction and destruction both change
 * the process environment and then reload AppConfig, so overlapping instances must be destroyed in
 * reverse order.
 */
#include "support/test_config.h"

#include <QFile>

#include "config/app_config.h"

namespace tellumo::test {

Json TestConfig::loopbackJson(const QString& baseUrl) {
  const std::string base = baseUrl.toStdString();
  Json json = Json::object();
  json["default_backend_url"] = base;
  json["second_backend_url"] = base;
  json["development_backend_urls"] = Json::array({"", "", "", ""});
  json["development_discovery"] = true;
  json["driver_location_base_url"] = base;
  // Paths are appended as plain text, so a base ending in "/" would yield "//object-store".
  json["object_store_url"] = base + "/object-store";
  json["second_object_store_url"] = base + "/object-store-2";
  json["user_content_image_url"] = base + "/user-content";
  // The stand-in serves any style folder; the subdomain goes into the path.
  json["tile_url_template"] = base + "/tiles/{s}/rastertiles/voyager/{z}/{x}/{y}{r}.png";
  json["tile_url_template_dark"] = base + "/tiles/{s}/dark_all/{z}/{x}/{y}{r}.png";
  json["routing_url"] = base + "/routing";
  json["geocoding_url"] = base + "/geocoding";
  json["maps_web_url"] = base;
  json["iban_service_url"] = base + "/iban";
  json["generative_ai_url"] = base + "/generative-ai";
  json["google_oauth_client_id"] = "test-client.apps.tellumo.example";
  json["google_oauth_redirect_url"] = base + "/auth/google-business-callback";
  json["google_oauth_authorize_url"] = base + "/oauth/authorize";
  json["legal_pages_url"] = base + "/legal";
  json["help_url"] = base + "/help";
  return json;
}

TestConfig::TestConfig(const QString& baseUrl, const Json& extra)
    : _dir(std::make_unique<QTemporaryDir>()), _json(loopbackJson(baseUrl)) {
  if (extra.is_object()) {
    // Replaces whole top-level values without merging nested ones; a non-object `extra` is
    // ignored.
    for (auto it = extra.begin(); it != extra.end(); ++it) _json[it.key()] = it.value();
  }
  _path = _dir->filePath("config.json");
  {
    // The inner scope closes the file, flushing its contents before the reload below.
    QFile file(_path);
    if (file.open(QIODevice::WriteOnly)) file.write(QByteArray::fromStdString(_json.dump(2)));
  }
  // Recorded separately because qgetenv returns an empty array for both an unset and an empty
  // variable.
  _hadPrevious = qEnvironmentVariableIsSet("TELLUMO_CONFIG");
  _previous = qgetenv("TELLUMO_CONFIG");
  qputenv("TELLUMO_CONFIG", _path.toLocal8Bit());
  app::AppConfig::reload();
}

TestConfig::~TestConfig() {
  if (_hadPrevious) {
    qputenv("TELLUMO_CONFIG", _previous);
  } else {
    qunsetenv("TELLUMO_CONFIG");
  }
  // Runs before `_dir` is destroyed, with the environment already restored.
  app::AppConfig::reload();
}

}  // namespace tellumo::test
