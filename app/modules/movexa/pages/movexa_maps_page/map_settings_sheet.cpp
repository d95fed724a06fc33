/*
 * Builds the search-radius sheet and keeps its controls in step with a working copy made of
 * `_radius` and `_all`. A tap on a chip or a move of the slider changes that copy and then calls
 * refresh(), which updates the value text, the chips and the slider from it. Apply and Cancel both
 * end in close(), which hands a result to the enclosing bottom sheet. Nothing is written back to
 * the page directly.
 */
#include "modules/movexa/pages/movexa_maps_page/map_settings_sheet.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "modules/movexa/pages/movexa_maps_page/map_sheet_chip.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_continuous_slider.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_icons.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

// refresh() pairs these with the first three entries of `_chips` by index, so a change in number
// here must be matched there.
constexpr double kMapSettingsPresets[] = {25, 75, 150};

// Takes its colour from the theme at each paint instead of storing it, so a repaint after a theme
// change uses the new one.
class MapSettingsGlyph final : public QWidget {
 public:
  explicit MapSettingsGlyph(QWidget* parent) : QWidget(parent) { setFixedSize(22, 22); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintQuillonGlyph(p, QuillonGlyph::Map, QRectF(rect()), QuillonTheme::textColor(this));
  }
};

QuillonTextStyle mapSettingsTitleStyle(const QWidget* w) {
  return {
      .pixelSize = 20, .weight = 800, .letterSpacing = -0.4, .color = QuillonTheme::textColor(w)};
}
QuillonTextStyle mapSettingsCaptionStyle(const QWidget* w) {
  return {.pixelSize = 15, .weight = 600, .color = QuillonTheme::textColor(w)};
}
QuillonTextStyle mapSettingsHintStyle(const QWidget* w) {
  return {.pixelSize = 13, .weight = 400, .color = QuillonTheme::hintColor(w, 0.5)};
}

// The chips, the slider and the value line all format distances through here and so read alike;
// the radius itself stays in kilometres.
QString mapSettingsDistance(double km) { return AppSettings::instance().formatDistance(km); }

}  // namespace

MapSettingsSheet::MapSettingsSheet(double radiusKm, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("map_settings_sheet"));
  _all = std::isinf(radiusKm);
  // Infinity can't be placed on the slider, so "All" is kept in `_all` and the radius gets a
  // finite 75 to show meanwhile.
  _radius = _all ? 75 : radiusKm;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(parent);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 0, 4, 8);
  column->setSpacing(12);
  column->addWidget(new DragHandle(this));

  auto* title = new QHBoxLayout();
  title->setSpacing(10);
  title->addWidget(new MapSettingsGlyph(this));
  title->addWidget(new QuillonTextLine(l10n.tr("mapSettings"), mapSettingsTitleStyle, this), 1);
  column->addLayout(title);

  auto* caption = new QHBoxLayout();
  caption->addWidget(new QuillonTextLine(l10n.tr("searchRadius"), mapSettingsCaptionStyle, this),
                     1);
  _value = new QuillonTextLine(QString(), mapSettingsCaptionStyle, this);
  _value->setAlignment(Qt::AlignRight);
  caption->addWidget(_value);
  column->addLayout(caption);
  column->addWidget(
      new QuillonTextLine(l10n.tr("onlyOrdersWithinRadius"), mapSettingsHintStyle, this));

  auto* chips = new MapChipWrap(this);
  for (const double preset : kMapSettingsPresets) {
    // The chip is made without a parent; addChip gives it one. Tapping a preset also clears
    // `_all`, which is the way back from "All" while the slider is inactive.
    auto* chip = new MapSheetChip(mapSettingsDistance(preset), false, [this, preset] {
      _radius = preset;
      _all = false;
      refresh();
    });
    _chips << chip;
    chips->addChip(chip);
  }
  auto* allChip = new MapSheetChip(l10n.tr(QStringLiteral("All")), false, [this] {
    _all = true;
    refresh();
  });
  // Must be added after the presets: refresh() treats index 3 as the "All" chip.
  _chips << allChip;
  chips->addChip(allChip);
  column->addWidget(chips);

  // The range 1 to 200 in 199 divisions gives steps of (200 - 1) / 199 = 1 km.
  _slider = new QuillonContinuousSlider({.value = _radius,
                                         .min = 1,
                                         .max = 200,
                                         .divisions = 199,
                                         .onChanged =
                                             [this](double value) {
                                               // While "All" is chosen, a change reported by the
                                               // slider must not alter the kept radius.
                                               if (_all) return;
                                               _radius = value;
                                               refresh();
                                             },
                                         .labelBuilder = mapSettingsDistance},
                                        this);
  column->addWidget(_slider);

  _sliderEnds = new QWidget(this);
  auto* ends = new QHBoxLayout(_sliderEnds);
  ends->setContentsMargins(int(QuillonContinuousSlider::kTrackInset) - 4, 0,
                           int(QuillonContinuousSlider::kTrackInset) - 4, 0);
  ends->addWidget(new QuillonTextLine(mapSettingsDistance(1), mapSettingsHintStyle, _sliderEnds));
  ends->addStretch(1);
  auto* high = new QuillonTextLine(mapSettingsDistance(200), mapSettingsHintStyle, _sliderEnds);
  high->setAlignment(Qt::AlignRight);
  ends->addWidget(high);
  column->addWidget(_sliderEnds);

  column->addSpacing(8);
  column->addWidget(new QuillonButton(
      {.label = l10n.tr("apply"), .onPressed = [this] { apply(); }, .height = 48}, this));
  column->addWidget(new QuillonButton({.label = l10n.tr("cancel"),
                                       .onPressed = [this] { cancel(); },
                                       .isSecondary = true,
                                       .height = 48},
                                      this));
  // Has to come last, because refresh() uses the value line, the chips, the slider and its end
  // labels, whose pointers are unset until built above.
  refresh();
}

QString MapSettingsSheet::valueText() const {
  // The literal stays English in every language, unlike the chip's label.
  return _all ? QStringLiteral("All") : mapSettingsDistance(_radius);
}

// The one place where the controls are brought in line with `_radius` and `_all`; code that
// changes either must call it afterwards.
void MapSettingsSheet::refresh() {
  _value->setText(valueText());
  for (int i = 0; i < _chips.size(); ++i) {
    const bool preset = i < 3;
    // A preset lights up when the radius is less than 0.5 km away: 74.6 selects 75, 74 selects
    // none. Under "All" no preset is selected, even though `_radius` may equal one.
    _chips[i]->setSelected(preset ? !_all && std::abs(_radius - kMapSettingsPresets[i]) < 0.5
                                  : _all);
  }
  // Starts from the slider's current options, so its range and callbacks are kept and only the
  // value changes.
  QuillonContinuousSliderOptions options = _slider->options();
  options.value = _radius;
  _slider->setOptions(options);
  // Under "All" the slider takes neither mouse nor focus; both are restored as soon as a preset is
  // tapped.
  _slider->setAttribute(Qt::WA_TransparentForMouseEvents, _all);
  _slider->setFocusPolicy(_all ? Qt::NoFocus : Qt::StrongFocus);
  // Reuses the widget's opacity effect once it exists. Setting a new one on each refresh would
  // make Qt delete the old effect and install another every time the slider moves.
  const auto fade = [](QWidget* widget, double opacity) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
      effect = new QGraphicsOpacityEffect(widget);
      widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
  };
  fade(_slider, _all ? 0.35 : 1.0);
  fade(_sliderEnds, _all ? 0.35 : 1.0);
}

// Without an enclosing bottom sheet scope there is nothing to close, and the value is dropped.
void MapSettingsSheet::close(Json value) {
  if (auto* scope = QuillonBottomSheetScope::of(this)) scope->closeSheet(std::move(value));
}

void MapSettingsSheet::apply() {
  QuillonHaptics::mediumImpact();
  // With "All" chosen, "radius" still holds the last finite value, so the receiver has to look at
  // "all" first.
  close(Json{{"all", _all}, {"radius", _radius}});
}

void MapSettingsSheet::cancel() {
  QuillonHaptics::lightImpact();
  // The null value lets the receiver tell Cancel from Apply, which sends an object.
  close(Json());
}

}  // namespace tellumo::app

#include "moc_map_settings_sheet.cpp"
