#pragma once

#include <QWidget>

namespace tellumo::app {

// The column of four round map buttons at the Map tab's right edge: zoom in, zoom out, the
// driver's position and the map settings. Each tap gives a light haptic.
class MapControlColumn final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kButtonSize = 44;
  static constexpr int kGap = 10;

  explicit MapControlColumn(QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QWidget* button(int index) const;

 Q_SIGNALS:
  void zoomInTapped();
  void zoomOutTapped();
  void locateTapped();
  void settingsTapped();
};

}  // namespace tellumo::app
