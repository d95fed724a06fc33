#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

#include "shared/widgets/quillon_icons.h"
#include "tellumo/engine/json.h"

namespace tellumo::app {

class AppSettings;

// A figure chip of the card: icon, value and label on a rounded tile; `color` paints icon and
// value.
[[nodiscard]] QWidget* buildInfoChip(QuillonGlyph icon, bool light, const QString& value,
                                     const QString& label, std::optional<QColor> color = {});

struct LastMileCardCallbacks {
  std::function<void()> onSkip;      // the screen runs declineLastMileOrder
  std::function<void()> onPlaceBid;  // the screen opens the quick bid sheet
};

// The suggestion card over the navigation map: header with the order value, the route, three
// figure chips and Skip / Place Bid, on a translucent rounded panel (the map shows through, as
// under a backdrop blur).
class LastMileOrderCard final : public QWidget {
  Q_OBJECT
 public:
  LastMileOrderCard(const Json& suggestion, bool light, const AppSettings& settings,
                    LastMileCardCallbacks callbacks, QWidget* parent = nullptr);

  [[nodiscard]] bool isLight() const { return _light; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _light;
};

// The card for the screen's suggestion; an empty view when there is none.
[[nodiscard]] QWidget* buildLastMileOrderCard(const std::optional<Json>& suggestion, bool light,
                                              const AppSettings& settings,
                                              LastMileCardCallbacks callbacks);

// Where the screen places the card: 20 from the left and right, its top at 35 % of the height.
[[nodiscard]] QRect lastMileCardGeometry(const QSize& window, int cardHeight);

// Skip: `hideSuggestion` clears the suggestion and its visible flag in one rebuild; a light
// haptic pulse follows. The order is not remembered.
void declineLastMileOrder(const std::function<void()>& hideSuggestion);

}  // namespace tellumo::app
