// The account settings sheet's waiting-charge terms and AI order suggestions.
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

#include "modules/movexa/pages/movexa_account_page/account_sheet_parts.h"
#include "modules/movexa/pages/movexa_account_page/account_ui.h"
#include "modules/movexa/pages/movexa_account_page/security/account_settings_modal.h"
#include "modules/movexa/pages/movexa_account_page/security/account_settings_rules.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/services/stored_token.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_continuous_slider.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace ui = driverui;
namespace rules = account_settings;

namespace {

// The signed-in driver's id, none when absent or empty.
std::optional<QString> waitingDriverId() {
  const std::optional<QString> id =
      PreferenceStore::instance().getString(QStringLiteral("user_id"));
  return id && !id->isEmpty() ? id : std::nullopt;
}

// The load (GET) and the save (PUT) share this path, so both address the same driver record. The
// id passes through ApiClient::segment() before it becomes part of the path.
QString waitingPath(const QString& id) {
  return QStringLiteral("/api/movexa/driver/") + ApiClient::segment(id) +
         QStringLiteral("/waiting-settings");
}

// A selector sheet: a clock, its title and question above the rows.
QWidget* waitingSheet(const QString& title, const QString& question, bool light,
                      const QList<QWidget*>& rows, const QString& name) {
  auto* sheet = new accountsheet::AccountSheetBox(nullptr, 0);
  sheet->setObjectName(name);
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(8);
  column->addWidget(accountui::sheetTitle(QuillonGlyph::Clock, title, light));
  auto* note = new ui::Text(question, 14, 500, ui::tint(light, 0.6));
  note->setWordWrap(true);
  column->addWidget(note);
  column->addSpacing(6);
  for (QWidget* row : rows) column->addWidget(row);
  return sheet;
}

}  // namespace

// Draws the terms from the two waiting fields, so a choice shows up on the next rebuild, before
// the server has confirmed it. The minutes appear twice, in the tile and in the note below.
QWidget* AccountSettingsModal::buildWaitingSection() {
  const bool light = _isLightMode;
  const AppSettings& settings = AppSettings::instance();
  auto* note = new ui::Text(t().freeWaitingTimeQuestion() + QStringLiteral(": ") +
                                QString::number(_freeWaitingMinutes) + QStringLiteral(" min"),
                            12, 500, ui::tint(light, 0.55));
  note->setObjectName(QStringLiteral("settings_waiting_note"));
  note->setWordWrap(true);
  note->setContentsMargins(16, 4, 16, 4);
  auto* column = ui::column(0);
  column->addWidget(_buildSectionHeader(t().waitingTimeCharges()));
  column->addWidget(QuillonListTile::navigation(
      {QuillonGlyph::Clock, 20}, t().freeWaitingTime(),
      [this] { (void)_showFreeWaitingTimeSelector(); },
      QString::number(_freeWaitingMinutes) + u' ' + t().waitingFreeMinutesLabel()));
  // The tile was appended just above, so it is the last item of the column; naming it has to come
  // before anything else is added.
  column->itemAt(column->count() - 1)
      ->widget()
      ->setObjectName(QStringLiteral("settings_free_time"));
  column->addWidget(QuillonListTile::navigation(
      {QuillonGlyph::DollarCircle, 20}, t().rateAfterFreeTime(),
      [this] { (void)_showWaitingRateSelector(); },
      settings.formatCurrency(_waitingRatePerHour) + QStringLiteral("/hour")));
  column->itemAt(column->count() - 1)->widget()->setObjectName(QStringLiteral("settings_rate"));
  column->addWidget(note);
  return ui::box(column);
}

// Reads its values from AppSettings rather than from fields of the sheet. The sheet listens to
// AppSettings::changed, which is how a change made there leads to a redraw.
QWidget* AccountSettingsModal::buildSuggestionSection() {
  const bool light = _isLightMode;
  AppSettings& settings = AppSettings::instance();
  const bool on = settings.lastMileEnabled();
  auto* toggle = QuillonListTile::toggle(
      {QuillonGlyph::Sparkle, 20}, t().automaticSuggestions(),
      on ? t().aiSuggestsNearbyOrders() : t().noAutomaticSuggestions(), on,
      [](bool value) { (void)AppSettings::instance().setLastMileEnabled(value); });
  toggle->setObjectName(QStringLiteral("settings_suggestions"));
  auto* radius = QuillonListTile::navigation(
      {QuillonGlyph::Pin, 20}, t().searchRadius(), [this] { (void)_showAiRadiusSelector(); },
      settings.formatDistance(settings.aiSuggestionRadiusKm()));
  radius->setObjectName(QStringLiteral("settings_radius"));
  auto* info = new ui::Text(t().aiSuggestionInfoText(), 12, 500, ui::tint(light, 0.55));
  info->setWordWrap(true);
  info->setContentsMargins(16, 4, 16, 4);
  auto* column = ui::column(0);
  column->addWidget(_buildSectionHeader(t().aiOrderSuggestions()));
  column->addWidget(toggle);
  column->addWidget(radius);
  column->addWidget(info);
  return ui::box(column);
}

// Fills the two waiting fields from the server. Each early return leaves them untouched, so the
// sheet keeps 15 minutes and 25.0 per hour, or whatever was chosen since.
QCoro::Task<void> AccountSettingsModal::_loadWaitingTimeSettings() {
  QPointer self(this);
  const std::optional<QString> id = waitingDriverId();
  if (!id) co_return;
  QCoro::Task<std::optional<QString>> reading = StoredToken::read();
  const std::optional<QString> token = co_await reading;
  if (!self) co_return;
  QCoro::Task<ApiResponse> call =
      ApiClient::send(StoredToken::request("GET", waitingPath(*id), token));
  const ApiResponse reply = co_await call;
  if (!self || !open()) co_return;
  // Both signs of success are required: a 200 whose "success" member is not the JSON value true is
  // ignored without a message.
  if (reply.status != 200 || reply.member("success") != Json(true)) co_return;
  const Json* minutes = json::first(reply.json, {"waiting_free_minutes"});
  const Json* rate = json::first(reply.json, {"waiting_rate_per_hour"});
  // A missing member and an unusable one are treated differently. A missing one falls back to 15
  // minutes or 25.0 per hour; one that is present but cannot be read as a number leaves the
  // optional empty and is turned down below.
  const std::optional<qint64> whole = minutes ? json::integer(*minutes) : std::optional<qint64>(15);
  const std::optional<double> real = rate ? json::number(*rate) : std::optional<double>(25.0);
  // A value of another type keeps what the sheet shows.
  if (!whole || !real) {
    consoleLine(QStringLiteral("❌ Error loading waiting settings: unexpected value"));
    co_return;
  }
  // Assigned only after both values passed, so the pair changes together: 20 minutes beside an
  // unreadable rate changes neither field.
  _freeWaitingMinutes = static_cast<int>(*whole);
  _waitingRatePerHour = *real;
  scheduleRebuild();
}

// Sends both terms on each save, whichever of them was chosen. Without a driver id it ends with no
// request and no message.
QCoro::Task<void> AccountSettingsModal::_saveWaitingTimeSettings() {
  QPointer self(this);
  const std::optional<QString> id = waitingDriverId();
  if (!id) co_return;
  QCoro::Task<std::optional<QString>> reading = StoredToken::read();
  const std::optional<QString> token = co_await reading;
  // Only the object's existence is checked here, so closing the sheet while the token is being
  // read does not hold back the save.
  if (!self) co_return;
  ApiRequest request = StoredToken::request("PUT", waitingPath(*id), token);
  // The fields are read after the wait for the token, so the request carries the values as they
  // stand now, including a choice made in the meantime.
  request.body = Json{{"waiting_free_minutes", _freeWaitingMinutes},
                      {"waiting_rate_per_hour", _waitingRatePerHour}};
  QCoro::Task<ApiResponse> call = ApiClient::send(std::move(request));
  const ApiResponse reply = co_await call;
  // The request has already gone out; a closed sheet skips just the notification.
  if (!self || !open()) co_return;
  if (reply.status == 200 && reply.member("success") == Json(true)) {
    TopNotification::success(this, t().waitingTimeSettingsSaved());
    co_return;
  }
  // The log line is for a request that got no answer, where reply.error has the reason. A refusal
  // by the server shows the same error to the driver but is not logged here.
  if (!reply.answered())
    consoleLine(QStringLiteral("❌ Error saving waiting settings: ") + reply.error);
  TopNotification::error(this, t().failedToSaveWaitingTimeSettings());
}

// Waits until the selector is gone and discards its result, because the selectors act through
// callbacks on their rows and buttons.
QCoro::Task<void> AccountSettingsModal::showOptionSheet(QWidget* sheet) {
  QCoro::Task<Json> shown = QuillonBottomSheet::show(sheet, this);
  (void)co_await shown;
}

// Offers the fixed list and marks the entry equal to the current minutes. A loaded value outside
// the list, such as 25, marks no row and stays in force until another is picked.
QCoro::Task<void> AccountSettingsModal::_showFreeWaitingTimeSelector() {
  QList<WaitingChoice> choices;
  for (const int minutes : rules::kFreeMinuteChoices) {
    // The callback takes the sheet as an argument instead of capturing this, so
    // showWaitingChoices() can first check that the sheet still exists.
    choices.push_back(
        {minutes == 0 ? t().noFreeWaiting() : QString::number(minutes) + u' ' + t().minutes(),
         minutes == _freeWaitingMinutes, QStringLiteral("free_option_%1").arg(minutes),
         [minutes](AccountSettingsModal& sheet) { sheet._freeWaitingMinutes = minutes; }});
  }
  QCoro::Task<void> shown =
      showWaitingChoices(t().freeWaitingTime(), t().freeWaitingTimeQuestion(), std::move(choices),
                         QStringLiteral("free_time_sheet"));
  co_await shown;
}

QCoro::Task<void> AccountSettingsModal::_showWaitingRateSelector() {
  const AppSettings& settings = AppSettings::instance();
  QList<WaitingChoice> choices;
  // Exact comparison of doubles works for the listed rates because they are whole numbers: 25.0
  // marks the row "rate_option_25", while a loaded 22.5 marks none. Zero gets its own wording
  // instead of a formatted amount.
  for (const double rate : rules::kRateChoices) {
    choices.push_back(
        {rate == 0 ? t().freeNoCharge() : settings.formatCurrency(rate) + QStringLiteral("/hour"),
         rate == _waitingRatePerHour, QStringLiteral("rate_option_%1").arg(int(rate)),
         [rate](AccountSettingsModal& sheet) { sheet._waitingRatePerHour = rate; }});
  }
  QCoro::Task<void> shown = showWaitingChoices(t().hourlyWaitingRate(), t().waitingRateQuestion(),
                                               std::move(choices), QStringLiteral("rate_sheet"));
  co_await shown;
}

// A selector of the waiting terms: a choice takes effect, closes the selector and is saved.
QCoro::Task<void> AccountSettingsModal::showWaitingChoices(QString title, QString question,
                                                           QList<WaitingChoice> choices,
                                                           QString name) {
  QPointer self(this);
  // The rows need the selector to close it, yet they are built before it exists. They share this
  // holder, which is filled once the selector has been made, and the QPointer inside turns null if
  // the selector is destroyed first.
  const auto holder = std::make_shared<QPointer<QWidget>>();
  QList<QWidget*> rows;
  for (const WaitingChoice& choice : choices) {
    // On a tap the selector closes first, then the sheet is checked, the value applied, and the
    // redraw and save started. Applying must come before saving, since the save reads the fields.
    rows << accountsheet::optionRow(
        {}, choice.label, choice.selected, _isLightMode,
        [self, holder, apply = choice.apply] {
          accountsheet::closeSheetOf(*holder);
          if (!self) return;
          apply(*self);
          self->scheduleRebuild();
          (void)self->_saveWaitingTimeSettings();
        },
        choice.name);
  }
  *holder = waitingSheet(title, question, _isLightMode, rows, name);
  // The holder is already filled here, before the selector can be shown and a row tapped.
  QCoro::Task<void> shown = showOptionSheet(*holder);
  co_await shown;
}

namespace {

// The radius selector: its own selection, kept until Save. The slider is the owner's: it shows
// the value it is given, so each change goes back into it.
class RadiusSheet final : public QWidget {
 public:
  // Builds the controls once; afterwards present() alone updates them. The start value is already
  // in the scale's unit, and _selected keeps that unit until save() converts it.
  RadiusSheet(bool light, rules::RadiusScale scale, double start, QPointer<QWidget> settings)
      : _scale(scale), _selected(start), _settings(std::move(settings)) {
    setObjectName(QStringLiteral("radius_sheet"));
    // The language is looked up through the settings sheet because this widget has no parent yet
    // while it is being constructed.
    const AppLocalizations& t = AppLocalizations::ofOrEnglish(_settings.data());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addWidget(accountui::sheetTitle(QuillonGlyph::Pin, t.searchRadius(), light));
    auto* question = new ui::Text(t.howFarSearchOrders(), 14, 500, ui::tint(light, 0.6));
    question->setWordWrap(true);
    column->addWidget(question);
    // Left empty here; the present() call at the end of the constructor writes the first text.
    _value = new ui::Text(QString(), 40, 800, ui::foreground(light));
    _value->setObjectName(QStringLiteral("radius_value"));
    _value->setAlignment(Qt::AlignCenter);
    column->addWidget(_value);
    QuillonContinuousSliderOptions options;
    options.min = 1;
    options.max = _scale.maximum();
    // One step per whole unit: 1 to 150 miles has 149 steps, 1 to 200 kilometres has 199.
    options.divisions = _scale.maximum() - 1;
    options.labelBuilder = [scale = _scale](double v) { return rules::fmtRadius(v, scale); };
    // Slider and presets both go through select(), so the large number, the thumb and the marked
    // preset stay in step.
    options.onChanged = [this](double v) { select(v); };
    _slider = new QuillonContinuousSlider(options);
    _slider->setObjectName(QStringLiteral("radius_slider"));
    column->addWidget(_slider);
    auto* ends = ui::row(0);
    ends->addWidget(new ui::Text(rules::fmtRadius(1, _scale), 12, 500, ui::tint(light, 0.5)));
    ends->addStretch(1);
    ends->addWidget(
        new ui::Text(rules::fmtRadius(_scale.maximum(), _scale), 12, 500, ui::tint(light, 0.5)));
    column->addLayout(ends);
    auto* presets = ui::row(8);
    for (const int preset : _scale.presets()) {
      QuillonButtonOptions button;
      button.label = QString::number(preset);
      button.height = 40;
      button.padding = QMargins(4, 0, 4, 0);
      button.onPressed = [this, preset] { select(preset); };
      auto* presetButton = new QuillonButton(button);
      presetButton->setObjectName(QStringLiteral("radius_preset_%1").arg(preset));
      // Keeps the number on the button itself, so present() can compare it without reading the
      // label back.
      presetButton->setProperty("preset", preset);
      _presets << presetButton;
      presets->addWidget(presetButton, 1);
    }
    column->addLayout(presets);
    column->addSpacing(6);
    QuillonButtonOptions saveOptions;
    saveOptions.label = t.save();
    saveOptions.height = 50;
    saveOptions.onPressed = [this] { save(); };
    auto* saveButton = new QuillonButton(saveOptions);
    saveButton->setObjectName(QStringLiteral("radius_save"));
    column->addWidget(saveButton);
    // Has to come last: present() writes to the value text, the slider and the preset buttons,
    // which must all exist.
    present(_selected);
  }

  [[nodiscard]] double selected() const { return _selected; }
  [[nodiscard]] QSize sizeHint() const override { return {480, QWidget::sizeHint().height()}; }

 private:
  void select(double value) {
    _selected = value;
    present(value);
  }

  // Shows a value without storing it. The slider and the buttons get a changed copy of their
  // current options, so their callbacks and sizes carry over.
  void present(double value) {
    _value->setText(rules::fmtRadius(value, _scale));
    QuillonContinuousSliderOptions options = _slider->options();
    // Only the thumb is limited to the range. A stored 300 km puts it at 200, while the text reads
    // "300 km" and an untouched Save keeps 300.
    options.value = rules::sliderPosition(value, _scale);
    _slider->setOptions(options);
    for (QuillonButton* button : _presets) {
      QuillonButtonOptions look = button->options();
      // The comparison uses the rounded value, matching the whole number on display: 24.6 marks
      // the 25 preset, 26 marks none.
      const bool marked = rules::presetSelected(value, button->property("preset").toInt());
      look.isSecondary = !marked;
      button->setOptions(look);
      button->setProperty("marked", marked);
    }
  }

  // Stores the radius in kilometres whatever the display unit, so 25 mi is handed over as 40.2335.
  // Leaving the selector any other way stores nothing, as no other method here writes the setting.
  void save() {
    (void)AppSettings::instance().setAiSuggestionRadius(rules::radiusToKm(_selected, _scale));
    const QString shown = rules::fmtRadius(_selected, _scale);
    // Copied to a local, like the text above, because closing may end this object; after the close
    // no member is read.
    const QPointer<QWidget> settings = _settings;
    accountsheet::closeSheetOf(this);
    // The confirmation appears on the settings sheet, so it is skipped if that sheet was closed or
    // destroyed.
    if (settings && accountsheet::stillOpen(settings)) {
      TopNotification::success(
          settings, AppLocalizations::ofOrEnglish(settings).radiusSetTo() + u' ' + shown);
    }
  }

  rules::RadiusScale _scale;
  double _selected;
  QPointer<QWidget> _settings;
  ui::Text* _value;
  QuillonContinuousSlider* _slider;
  QList<QuillonButton*> _presets;
};

}  // namespace

QCoro::Task<void> AccountSettingsModal::_showAiRadiusSelector() {
  const AppSettings& settings = AppSettings::instance();
  // Any unit other than "Miles" counts as kilometres. The scale is fixed when the selector opens
  // and serves both conversions, so a unit change in between cannot mix the two.
  const rules::RadiusScale scale{settings.effectiveDistanceUnit() == u"Miles"};
  // The selector holds the settings sheet through a QPointer, so it does not rely on that sheet
  // outliving it.
  auto* sheet = new RadiusSheet(_isLightMode, scale,
                                rules::radiusStart(settings.aiSuggestionRadiusKm(), scale), this);
  QCoro::Task<void> shown = showOptionSheet(sheet);
  co_await shown;
}

}  // namespace tellumo::app
