#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

namespace tellumo::app {

// The name the map component gives itself in the "User-Agent" of tile requests.
inline constexpr const char* kMapComponentName = "TellumoTileMap";

// A raster tile layer. The template may hold {s} (a subdomain), {z}, {x}, {y}
// and {r} ("@2x" for high-density tiles, else nothing).
struct TileLayerOptions {
  QString urlTemplate;
  QStringList subdomains = {"a", "b", "c", "d"};
  // With {r} in the template: ask for "@2x" tiles. Without it: draw the tiles of
  // the next zoom at half size, which gives the same sharpness.
  bool highDensity = false;
  int panBuffer = 2;   // tile rows and columns loaded beyond the visible ones
  int keepBuffer = 4;  // and kept before their requests are dropped
  int maxZoom = 19;    // deepest tiles asked for; deeper views scale them up
  int minZoom = 0;
  QString userAgent = QString::fromLatin1(kMapComponentName) + " (com.tellumo.business)";
  int fadeInMs = 100;
  int retries503 = 3;          // a 503 answer is asked again this often
  int retryDelayMs = 500;      // before the first retry; doubled for each next one
  int failureRetryMs = 30000;  // a failed tile is asked again no sooner than this
  // Under tiles still loading; left invalid, the map view's own background shows.
  QColor background;
  // Empty: "tiles" in the user's cache folder (see TileDiskCache).
  QString cacheFolder;
  bool diskCache = true;
};

// The address of one tile. The subdomain follows from x and y, so the same tile
// always goes to the same host and can be reused from the HTTP layer as well.
[[nodiscard]] QString tileUrl(const TileLayerOptions& options, int z, int x, int y);

// True when the template asks for "@2x" tiles through {r}.
[[nodiscard]] bool usesRetinaPlaceholder(const TileLayerOptions& options);

// The raster tiles every map of the app shows: subdomains "a" to "d", tiles up to
// zoom 19, a 100 ms fade-in, 503 answers asked again up to 3 times from 500 ms.
[[nodiscard]] TileLayerOptions rasterTileLayer(const QString& urlTemplate, bool highDensity);
// The configured template of the light or the dark style.
[[nodiscard]] QString configuredTileTemplate(bool dark);
// The same without the density placeholder "{r}" when `densityPlaceholder` is
// false: the paths of the Map tab and the navigation screen, whose high-density
// tiles come from the next zoom instead of "@2x" files.
[[nodiscard]] QString configuredTileTemplate(bool dark, bool densityPlaceholder);

}  // namespace tellumo::app
