/*
 * Lets the driver pick the application that shows the route and then hands the destination over.
 * showMapAppSheet asks which applications are available, builds a MapAppSheet from mapAppOptions
 * and waits for it to close. A tapped row closes the sheet with its option's value as a JSON
 * string, which is how the choice travels back to the waiting coroutine. The choice is reported
 * first and the launch comes last.
 */
#include "modules/movexa/navigation_modal/map_app_sheet.h"

#include <QPainter>
#include <QVBoxLayout>

#include "shared/widgets/driver_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_list_tile.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

// The filled check-mark circle of the chosen row.
class CheckDisc final : public QWidget {
 public:
  explicit CheckDisc(QColor colour) : _colour(std::move(colour)) { setFixedSize(24, 24); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintQuillonGlyph(p, QuillonGlyph::CheckCircleFilled, QRectF(rect()), _colour);
  }

 private:
  QColor _colour;
};

}  // namespace

std::vector<MapAppOption> mapAppOptions(const mapapps::Availability& available) {
  std::vector<MapAppOption> options;
  // In-app navigation needs no other application, so the list has at least this row. Labels are
  // translated when the rows are built; the value is what gets compared and reported.
  options.push_back({QString::fromLatin1(mapapps::kNone), QStringLiteral("In-App Navigation"),
                     QColor(0x21, 0x96, 0xF3), QuillonGlyph::Map});
  if (available.google) {
    options.push_back({QString::fromLatin1(mapapps::kGoogle), QStringLiteral("Google Maps"),
                       QColor(0x42, 0x85, 0xF4), QuillonGlyph::Map});
  }
  if (available.waze) {
    options.push_back({QString::fromLatin1(mapapps::kWaze), QStringLiteral("Waze"),
                       QColor(0x33, 0xCC, 0xFF), QuillonGlyph::Car});
  }
  return options;
}

MapAppSheet::MapAppSheet(const std::vector<MapAppOption>& options, const QString& chosenMapApp,
                         bool light, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("map_app_sheet"));
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 0, 16, 16);
  column->setSpacing(8);
  column->addWidget(new DragHandle());
  auto* title =
      new ui::Text(l10n.tr(QStringLiteral("Open route in...")), 18, 700, ui::foreground(light));
  column->addWidget(title);
  column->addSpacing(4);
  for (const MapAppOption& option : options) {
    QColor tileFill = option.color;
    tileFill.setAlphaF(0.12f);
    auto* leading = new ui::Glyph(ui::GlyphStyle{option.icon, option.color, 22, tileFill, 40, 12});
    QuillonListTileOptions row;
    row.title = l10n.tr(option.label);
    row.leading = leading;
    // Only a listed option can carry the mark: when the chosen application is not available, no
    // row is checked.
    if (option.value == chosenMapApp) {
      auto* check = new CheckDisc(option.color);
      check->setObjectName(QStringLiteral("map_app_checked"));
      row.trailing = check;
    }
    // The tap comes after the constructor has returned, when the loop's reference to the option
    // may be dangling; the lambda therefore keeps its own copy.
    const QString value = option.value;
    row.onTap = [this, value] {
      if (auto* scope = QuillonBottomSheetScope::of(this))
        scope->closeSheet(Json(value.toStdString()));
    };
    auto* tile = new QuillonListTile(std::move(row));
    tile->setObjectName(QStringLiteral("map_app_") + option.value);
    column->addWidget(tile);
  }
}

QCoro::Task<void> showMapAppSheet(QPointer<QWidget> screen, MapAppSheetInput input,
                                  std::function<void(const QString&)> setChosenMapApp) {
  QCoro::Task<mapapps::Availability> asking = mapapps::availableMapApps();
  const mapapps::Availability available = co_await std::move(asking);
  if (!screen) co_return;
  const bool light = AppSettings::instance().isLightMode(screen);
  auto* sheet = new MapAppSheet(mapAppOptions(available), input.chosenMapApp, light);
  QCoro::Task<Json> closing = QuillonBottomSheet::show(sheet, screen);
  const Json picked = co_await std::move(closing);
  // A result that is no text means no row was chosen: the earlier choice stays and nothing is
  // launched.
  if (!screen || !picked.is_string()) co_return;
  const QString value = QString::fromStdString(picked.get<std::string>());
  // Reported before the launch, so the choice holds even when there is no position or the
  // application fails to open.
  if (setChosenMapApp) setChosenMapApp(value);
  if (value == QLatin1String(mapapps::kNone)) co_return;
  // Position and destination are asked for now, not when the sheet opened, since the run may have
  // moved on meanwhile. The position only has to exist; its value is not used.
  const std::optional<LatLng> here = input.currentPosition ? input.currentPosition() : std::nullopt;
  if (!here || !input.destination) co_return;
  QCoro::Task<void> launching = mapapps::launchExternalMapApp(screen, value, input.destination());
  co_await std::move(launching);
}

}  // namespace tellumo::app

#include "moc_map_app_sheet.cpp"
