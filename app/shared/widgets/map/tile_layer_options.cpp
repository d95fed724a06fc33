/*
 * Fills a URL template by plain text replacement and supplies the settings and configured
 * templates of the map's raster layers. Whether "{r}" is left in the template decides how a
 * high-density layer gets its sharpness, so the template and highDensity have to be chosen
 * together.
 */
#include "shared/widgets/map/tile_layer_options.h"

#include "config/app_config.h"

namespace tellumo::app {

bool usesRetinaPlaceholder(const TileLayerOptions& options) {
  return options.urlTemplate.contains(QLatin1String("{r}"));
}

QString tileUrl(const TileLayerOptions& options, int z, int x, int y) {
  QString url = options.urlTemplate;
  if (!options.subdomains.isEmpty()) {
    // Unsigned arithmetic keeps the index from going negative. With four subdomains, x 5 and y 6
    // give 11 % 4 = 3, so "d".
    const auto index =
        static_cast<qsizetype>((static_cast<unsigned>(x) + static_cast<unsigned>(y)) %
                               static_cast<unsigned>(options.subdomains.size()));
    url.replace(QLatin1String("{s}"), options.subdomains.at(index));
  }
  url.replace(QLatin1String("{z}"), QString::number(z));
  url.replace(QLatin1String("{x}"), QString::number(x));
  url.replace(QLatin1String("{y}"), QString::number(y));
  url.replace(QLatin1String("{r}"), options.highDensity ? QStringLiteral("@2x") : QString());
  return url;
}

TileLayerOptions rasterTileLayer(const QString& urlTemplate, bool highDensity) {
  TileLayerOptions options;
  options.urlTemplate = urlTemplate;
  options.highDensity = highDensity;
  options.subdomains = {"a", "b", "c", "d"};
  options.maxZoom = 19;
  options.fadeInMs = 100;
  options.retries503 = 3;
  options.retryDelayMs = 500;
  return options;
}

QString configuredTileTemplate(bool dark) {
  const AppConfig& config = AppConfig::current();
  return dark ? config.tileUrlTemplateDark : config.tileUrlTemplate;
}

QString configuredTileTemplate(bool dark, bool densityPlaceholder) {
  QString urlTemplate = configuredTileTemplate(dark);
  // Makes usesRetinaPlaceholder answer false, which sends a high-density layer to the next zoom's
  // tiles.
  if (!densityPlaceholder) urlTemplate.remove(QLatin1String("{r}"));
  return urlTemplate;
}

}  // namespace tellumo::app
