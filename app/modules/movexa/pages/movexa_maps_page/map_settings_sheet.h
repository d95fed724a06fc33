#pragma once

#include <QWidget>

#include "tellumo/engine/json.h"

namespace tellumo::app {

class MapSheetChip;
class QuillonContinuousSlider;
class QuillonTextLine;

// The Map tab's search-radius sheet. It edits a working copy and closes with
// {"all": bool, "radius": km} on Apply, with nothing on Cancel.
class MapSettingsSheet final : public QWidget {
  Q_OBJECT

 public:
  // `radiusKm` is the page's radius; infinity stands for "All".
  explicit MapSettingsSheet(double radiusKm, QWidget* parent = nullptr);

  [[nodiscard]] double workingRadius() const { return _radius; }
  [[nodiscard]] bool allSelected() const { return _all; }
  [[nodiscard]] QString valueText() const;
  [[nodiscard]] QList<MapSheetChip*> presetChips() const { return _chips; }
  [[nodiscard]] QuillonContinuousSlider* slider() const { return _slider; }
  // What Apply and Cancel do (the buttons call these).
  void apply();
  void cancel();

 private:
  void refresh();
  void close(Json value);

  double _radius = 75;
  bool _all = false;
  QuillonTextLine* _value;
  QList<MapSheetChip*> _chips;
  QuillonContinuousSlider* _slider;
  QWidget* _sliderEnds;
};

}  // namespace tellumo::app
