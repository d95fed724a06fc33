/*
 * Builds the settings in two layers: built-in defaults first, then the members of a JSON object
 * laid over them. One table pairs each JSON name with the struct member it fills, and both the
 * overlay and the list of names walk that table. The first call of current() reads the file and
 * keeps the result in a single process-wide object. reload() assigns into that same object, so
 * references handed out earlier stay valid and show the new values.
 */
#include "config/app_config.h"

#include <QFile>
#include <QtGlobal>
#include <cstdio>
#include "tellumo/engine/json_text.h"

namespace tellumo::app {

namespace {

// Returns a fresh value on each call, so nothing from an earlier overlay carries over. A member
// not set here keeps its initialiser from the struct, which is how developmentDiscovery stays
// false.
AppConfig builtIn() {
  AppConfig c;
  c.defaultBackendUrl = "https://api.tellumo.example";
  c.secondBackendUrl = "https://api2.tellumo.example";
  // The LAN machine and the emulator's host address stay empty unless
  // configured, so that sign-in never goes in clear text to another machine.
  c.developmentBackendUrls = {"", "http://localhost:3006", "http://127.0.0.1:3006", ""};
  // Copied before the overrides are applied. A file that changes only second_backend_url leaves
  // this at the built-in address, so it has to set driver_location_base_url too if both are to
  // move.
  c.driverLocationBaseUrl = c.secondBackendUrl;
  c.objectStoreUrl = "https://storage.tellumo.example";
  c.secondObjectStoreUrl = "https://tellumo-uploads.storage.tellumo.example";
  c.bucketPath = "/tellumo-uploads/";
  c.userContentImageUrl = "https://usercontent.tellumo.example";
  c.imageLegacyHostMarkers = {"localhost",
                              "127.0.0.1",
                              "192.168.",
                              "10.0.2.2",
                              "old-api.tellumo.example",
                              "api-v1.tellumo.example"};
  c.pdfLegacyHostMarkers = {"localhost", "192.168.", "10.0.2.2"};
  c.developmentHost = "";
  c.devServerOrigin = "http://localhost:3006";
  c.tileUrlTemplate = "https://{s}.tiles.tellumo.example/rastertiles/voyager/{z}/{x}/{y}{r}.png";
  c.tileUrlTemplateDark = "https://{s}.tiles.tellumo.example/dark_all/{z}/{x}/{y}{r}.png";
  c.routingUrl = "https://routing.tellumo.example";
  c.geocodingUrl = "https://geocoding.tellumo.example";
  c.mapsWebUrl = "https://maps.tellumo.example";
  c.ibanServiceUrl = "https://iban.tellumo.example";
  c.generativeAiUrl = "https://ai.tellumo.example";
  c.generativeAiModel = "";
  c.generativeAiKey = "";
  c.cameraSource = "system";
  c.cameraFilesDir = "";
  c.googleOAuthClientId = "";
  c.googleOAuthRedirectUrl = "";
  c.googleOAuthAuthorizeUrl = "https://accounts.tellumo.example/o/oauth2/v2/auth";
  c.legalPagesUrl = "https://www.tellumo.example";
  c.helpUrl = "https://help.tellumo.example";
  c.operatorName = "Movexa Freight Operations";
  c.operatorStreetLine = "100 Example Avenue, Suite 400";
  c.operatorCityLine = "Sacramento, CA 95814";
  c.emergencyHotline = "+1 (555) 010-0199";
  c.driverSupportEmail = "driver-support@movexa.example";
  c.technicalSupportEmail = "tech-support@movexa.example";
  c.privacyEmail = "privacy@movexa.example";
  c.dataProtectionEmail = "dpo@movexa.example";
  c.contractsEmail = "contracts@movexa.example";
  c.legalEmail = "legal@movexa.example";
  c.mapDefaultCentre = "52.3731,4.8922";
  c.mapDefaultPickup = "52.3702,4.8952";
  c.auctionFallbackPosition = "52.3676,4.9041";
  c.auctionFallbackTown = "Amsterdam";
  c.placeholderAccountEmail = "business@tellumo.example";
  c.customerEmailDomain = "customers.tellumo.example";
  return c;
}

// One row of the overlay table. Each row sets exactly one of the three member pointers, and the
// one that is set decides which JSON type is accepted. The rows are filled by position, so a list
// row passes one nullptr and a flag row two.
struct Field {
  const char* key;
  QString AppConfig::*text = nullptr;
  QStringList AppConfig::*list = nullptr;
  bool AppConfig::*flag = nullptr;
};

// A new setting needs a row here as well as a member in the struct; without the row its JSON name
// is ignored and missing from keys(). The rows follow the struct's order, which keys() promises to
// its callers. The table is built once, on first use.
const std::vector<Field>& fields() {
  static const std::vector<Field> all = {
      {"default_backend_url", &AppConfig::defaultBackendUrl},
      {"second_backend_url", &AppConfig::secondBackendUrl},
      {"development_backend_urls", nullptr, &AppConfig::developmentBackendUrls},
      {"development_discovery", nullptr, nullptr, &AppConfig::developmentDiscovery},
      {"driver_location_base_url", &AppConfig::driverLocationBaseUrl},
      {"object_store_url", &AppConfig::objectStoreUrl},
      {"second_object_store_url", &AppConfig::secondObjectStoreUrl},
      {"bucket_path", &AppConfig::bucketPath},
      {"user_content_image_url", &AppConfig::userContentImageUrl},
      {"image_legacy_host_markers", nullptr, &AppConfig::imageLegacyHostMarkers},
      {"pdf_legacy_host_markers", nullptr, &AppConfig::pdfLegacyHostMarkers},
      {"development_host", &AppConfig::developmentHost},
      {"dev_server_origin", &AppConfig::devServerOrigin},
      {"tile_url_template", &AppConfig::tileUrlTemplate},
      {"tile_url_template_dark", &AppConfig::tileUrlTemplateDark},
      {"routing_url", &AppConfig::routingUrl},
      {"geocoding_url", &AppConfig::geocodingUrl},
      {"maps_web_url", &AppConfig::mapsWebUrl},
      {"iban_service_url", &AppConfig::ibanServiceUrl},
      {"generative_ai_url", &AppConfig::generativeAiUrl},
      {"generative_ai_model", &AppConfig::generativeAiModel},
      {"generative_ai_key", &AppConfig::generativeAiKey},
      {"camera_source", &AppConfig::cameraSource},
      {"camera_files_dir", &AppConfig::cameraFilesDir},
      {"google_oauth_client_id", &AppConfig::googleOAuthClientId},
      {"google_oauth_redirect_url", &AppConfig::googleOAuthRedirectUrl},
      {"google_oauth_authorize_url", &AppConfig::googleOAuthAuthorizeUrl},
      {"legal_pages_url", &AppConfig::legalPagesUrl},
      {"help_url", &AppConfig::helpUrl},
      {"operator_name", &AppConfig::operatorName},
      {"operator_street_line", &AppConfig::operatorStreetLine},
      {"operator_city_line", &AppConfig::operatorCityLine},
      {"emergency_hotline", &AppConfig::emergencyHotline},
      {"driver_support_email", &AppConfig::driverSupportEmail},
      {"technical_support_email", &AppConfig::technicalSupportEmail},
      {"privacy_email", &AppConfig::privacyEmail},
      {"data_protection_email", &AppConfig::dataProtectionEmail},
      {"contracts_email", &AppConfig::contractsEmail},
      {"legal_email", &AppConfig::legalEmail},
      {"map_default_centre", &AppConfig::mapDefaultCentre},
      {"map_default_pickup", &AppConfig::mapDefaultPickup},
      {"auction_fallback_position", &AppConfig::auctionFallbackPosition},
      {"auction_fallback_town", &AppConfig::auctionFallbackTown},
      {"placeholder_account_email", &AppConfig::placeholderAccountEmail},
      {"customer_email_domain", &AppConfig::customerEmailDomain},
  };
  return all;
}

// Every return hands back a JSON object, empty when there is nothing to overlay, so a missing or
// broken file leaves the defaults in force instead of stopping the program.
Json readFile() {
  const QByteArray path = qgetenv("TELLUMO_CONFIG");
  // An unset variable and an empty one look the same here, and neither prints a message, since
  // running without a file is a normal case.
  if (path.isEmpty()) return Json::object();
  QFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "[config] cannot read %s; using built-in settings\n", path.constData());
    return Json::object();
  }
  const QByteArray bytes = file.readAll();
  // The view borrows the buffer of `bytes`, which therefore has to stay alive until the parse has
  // returned.
  Json json = parseJsonValue(std::string_view(bytes.constData(), std::size_t(bytes.size())));
  // Well-formed JSON with another top level, such as [1, 2], is turned down too, because settings
  // are looked up by member name.
  if (json.is_discarded() || !json.is_object()) {
    std::fprintf(stderr, "[config] %s is not a JSON object; using built-in settings\n",
                 path.constData());
    return Json::object();
  }
  return json;
}

// The file is read during the first call, not at program load, so TELLUMO_CONFIG must be set
// before anything asks for a setting; a later change needs reload().
AppConfig& instance() {
  static AppConfig config = AppConfig::fromJson(readFile());
  return config;
}

}  // namespace

AppConfig AppConfig::fromJson(const Json& overrides) {
  AppConfig config = builtIn();
  // A null, an array or a plain value gives the unchanged defaults.
  if (!overrides.is_object()) return config;
  for (const Field& field : fields()) {
    const auto it = overrides.find(field.key);
    // The loop goes through the table and not through the JSON, so a misspelt or unknown member in
    // the file has no effect and raises no message.
    if (it == overrides.end()) continue;
    // A value of the wrong type falls through all three branches and the default stays:
    // "help_url": 5 changes nothing. An empty string is a valid value and does replace the
    // default.
    if (field.text && it->is_string()) {
      config.*field.text = QString::fromStdString(it->get<std::string>());
    } else if (field.list && it->is_array()) {
      QStringList values;
      for (const auto& entry : *it) {
        // An entry that is not a string becomes an empty one instead of being dropped, so the
        // others keep their positions: ["a", 5, "b"] gives "a", "", "b".
        values << (entry.is_string() ? QString::fromStdString(entry.get<std::string>())
                                     : QString());
      }
      // The list is replaced whole, never merged: a file that wants one more marker must repeat
      // the built-in ones, and [] clears the list.
      config.*field.list = values;
    } else if (field.flag && it->is_boolean()) {
      config.*field.flag = it->get<bool>();
    }
  }
  return config;
}

const AppConfig& AppConfig::current() { return instance(); }

// Starts again from the defaults, so a setting removed from the file since the last read goes back
// to its built-in value.
void AppConfig::reload() { instance() = fromJson(readFile()); }

QStringList AppConfig::keys() {
  QStringList names;
  for (const Field& field : fields()) names << QString::fromLatin1(field.key);
  return names;
}

}  // namespace tellumo::app
