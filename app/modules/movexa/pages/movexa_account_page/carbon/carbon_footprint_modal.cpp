/*
 * Shows and edits a start and end odometer reading per month, and turns the readings into a
 * twelve-month CO2 balance and a PDF certificate. A click changes the working copy or the month
 * being edited and then asks for a rebuild, which throws the whole content away and builds it
 * again from those members. Text typed so far lives in the fields until captureFields copies it
 * out, so that has to happen before the fields go. Readings are stored in kilometres and converted
 * only for display and input. Saving and deleting change the copy first and tell the owner through
 * a callback last.
 */
#include "modules/movexa/pages/movexa_account_page/carbon/carbon_footprint_modal.h"
#include "modules/movexa/pages/movexa_account_page/account_sheet_parts.h"

#include <QDir>
#include <QHBoxLayout>
#include <QImageReader>
#include <QScrollArea>
#include <QVBoxLayout>

#include "modules/movexa/pages/movexa_account_page/carbon/carbon_rules.h"
#include "modules/movexa/pages/movexa_account_page/carbon/co2_certificate.h"
#include "modules/movexa/pages/movexa_account_page/carbon/mileage_rules.h"
#include "shared/widgets/driver_ui.h"
#include "shared/platform/printing_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/utils/clock.h"
#include "shared/utils/decimal_format.h"
#include "shared/widgets/frame_scheduler.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/rebuild_schedule.h"
#include "shared/widgets/top_notification.h"
#include "tellumo/engine/engine.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

const QColor kCarbonAccent(0x10, 0xB9, 0x81);
// The certificate is a white page whatever the theme: the dark word mark of the light theme.
constexpr const char* kCarbonLogoKey = "logo/tellumo_word_transparent_lightmode.png";

// One value shared by all sheets in the process. While it is empty, carbonLogo asks the engine for
// the directory instead.
QString& carbonAssetsOverride() {
  static QString directory;
  return directory;
}

// The word mark; a null image when the bundle does not hold it.
QImage carbonLogo() {
  QString directory = carbonAssetsOverride();
  if (directory.isEmpty()) {
    if (auto* engine = FrameScheduler::engine()) directory = engine->assetsDirectory();
  }
  QImageReader reader(QDir(directory).filePath(QString::fromLatin1(kCarbonLogoKey)));
  // The limit is in megabytes of decoded image, and Qt keeps it for the whole process, not for
  // this reader alone. An image that needs more fails to load and comes back null.
  reader.setAllocationLimit(64);
  return reader.read();
}

QuillonButton* carbonButton(const QString& label, std::function<void()> action,
                            std::optional<QColor> background, bool secondary, const QString& name,
                            QuillonIcon icon = {}) {
  QuillonButtonOptions options;
  options.label = label;
  options.onPressed = std::move(action);
  options.backgroundColor = background;
  // White is set only on top of a given background; a button without one keeps the default text
  // colour.
  if (background) options.foregroundColor = QColor(Qt::white);
  options.isSecondary = secondary;
  options.leadingIcon = icon;
  options.height = 40;
  auto* button = new QuillonButton(options);
  button->setObjectName(name);
  return button;
}

QuillonButton* carbonRound(QuillonGlyph glyph, std::optional<QColor> colour,
                           std::function<void()> action, const QString& name) {
  QuillonIconButtonOptions round;
  round.isSecondary = true;
  round.size = 36;
  round.foregroundColor = colour;
  auto* button = QuillonButton::icon({glyph}, std::move(action), round);
  button->setObjectName(name);
  return button;
}

}  // namespace

void CarbonFootprintModal::setAssetsDirectoryForTesting(const QString& directory) {
  carbonAssetsOverride() = directory;
}

CarbonFootprintModal::CarbonFootprintModal(bool isLightMode, Json mileageEntries, SaveMonth onSave,
                                           DeleteMonth onDelete, QWidget* parent)
    : QWidget(parent),
      _isLightMode(isLightMode),
      _entries(std::move(mileageEntries)),
      _onSave(std::move(onSave)),
      _onDelete(std::move(onDelete)) {
  setObjectName(QStringLiteral("carbon_sheet"));
  // Has to exist before the rebuild() at the end of the constructor, which uses it in its first
  // statement.
  _rebuildSchedule = new RebuildSchedule(
      this, [this] { rebuild(); }, RebuildSchedule::Watch::nothing);
  // Lookups, inserts and erases by month key need a JSON object, so a null or an array passed in
  // becomes an empty map here.
  if (!_entries.is_object()) _entries = Json::object();
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(24, 24, 24, 24);
  // The distance unit comes from the settings, so a change there has to redraw the summaries and
  // the editor's labels.
  connect(&AppSettings::instance(), &AppSettings::changed, this,
          &CarbonFootprintModal::scheduleRebuild);
  rebuild();
}

// Asks for 85% of the height of the window the sheet sits in: 850 for a window of 1000, and 765
// from the fallback of 900 when there is no parent.
QSize CarbonFootprintModal::sizeHint() const {
  const QWidget* top = parentWidget() ? parentWidget()->window() : nullptr;
  return {560, int((top ? top->height() : 900) * 0.85)};
}

QString CarbonFootprintModal::_currentMonthKey() { return mileage::monthKey(Clock::now().date()); }

QStringList CarbonFootprintModal::_last12MonthKeys() {
  return carbon::last12MonthKeys(Clock::now().date());
}

bool CarbonFootprintModal::miles() const {
  return AppSettings::instance().effectiveDistanceUnit() == QLatin1String("Miles");
}

// Dropping the pointers makes a second call harmless: with no fields left, the texts stay as they
// are. _startEditing relies on this to put in new texts that the next rebuild will not overwrite.
void CarbonFootprintModal::captureFields() {
  if (_startField) _startText = _startField->text();
  if (_endField) _endText = _endField->text();
  _startField = nullptr;
  _endField = nullptr;
}

// Deferred: the control that asked for it is among the views the rebuild replaces.
void CarbonFootprintModal::scheduleRebuild() { _rebuildSchedule->request(); }

void CarbonFootprintModal::_startEditing(const QString& monthKey, bool miles) {
  // Lets go of the fields of an editor that is already open. Otherwise the rebuild would read the
  // old month's text back over the values set below.
  captureFields();
  const auto it = _entries.find(monthKey.toStdString());
  const double factor = miles ? carbon::kKmToMiles : 1.0;
  if (it != _entries.end()) {
    _startText = toFixed(it->value("startKm", 0.0) * factor, 0);
    _endText = toFixed(it->value("endKm", 0.0) * factor, 0);
  } else {
    _startText.clear();
    _endText.clear();
  }
  // Remembers the rounded text exactly as shown, so that _saveMonth can tell an untouched field
  // from an edited one. For a month without readings both are empty.
  _shownStart = _startText;
  _shownEnd = _endText;
  _editingMonthKey = monthKey;
  scheduleRebuild();
}

void CarbonFootprintModal::_saveMonth(const QString& monthKey, bool miles) {
  // Reads the fields but keeps the pointers, unlike captureFields, because a rejected save returns
  // with the same editor still open.
  if (_startField) _startText = _startField->text();
  if (_endField) _endText = _endField->text();
  const std::optional<double> start = carbon::parseReading(_startText);
  const std::optional<double> end = carbon::parseReading(_endText);
  // Equal readings pass, so a month without driving can be saved as 500 to 500. The negated form
  // also turns down a NaN, which fails every comparison.
  if (!start || !end || !(*start <= *end)) {
    TopNotification::error(this, AppLocalizations::ofOrEnglish(this).endValueMustBeGreater());
    return;
  }
  double startKm = miles ? *start / carbon::kKmToMiles : *start;
  double endKm = miles ? *end / carbon::kKmToMiles : *end;
  // Shown without decimals (and in miles), an untouched reading would not read back exactly.
  if (const auto it = _entries.find(monthKey.toStdString()); it != _entries.end()) {
    const double storedStart = it->value("startKm", 0.0);
    const double storedEnd = it->value("endKm", 0.0);
    // Each side is judged alone. A stored start of 1000.4 km is shown as "1000"; if only the end
    // is edited, the start stays 1000.4 and does not drop to 1000.
    if (_startText == _shownStart) startKm = storedStart;
    if (_endText == _shownEnd) endKm = storedEnd;
    // Mixing an exact stored value with a typed one can reverse an order that passed the check
    // above. With a stored start of 1000.4 shown as "1000" and a typed end of 1000, the start
    // would come out larger, so both sides go back to what the fields say.
    if (startKm > endKm) {
      startKm = miles ? *start / carbon::kKmToMiles : *start;
      endKm = miles ? *end / carbon::kKmToMiles : *end;
    }
  }
  Json entry = Json::object();
  entry["startKm"] = startKm;
  entry["endKm"] = endKm;
  _entries[monthKey.toStdString()] = entry;
  captureFields();
  _editingMonthKey.reset();
  scheduleRebuild();
  // Called last, when the copy already holds the month and the editor is closed, and always with
  // kilometres, whatever unit was typed.
  if (_onSave) _onSave(monthKey, startKm, endKm);
}

void CarbonFootprintModal::_deleteMonth(const QString& monthKey) {
  _entries.erase(monthKey.toStdString());
  // Only the deleted month's own editor closes; one open on another month keeps its text through
  // the rebuild.
  if (_editingMonthKey == monthKey) {
    captureFields();
    _editingMonthKey.reset();
  }
  // `monthKey` refers to the copy held by the clicked button's handler. As the rebuild is
  // deferred, that button still exists when the callback below uses the key.
  scheduleRebuild();
  if (_onDelete) _onDelete(monthKey);
}

QCoro::Task<void> CarbonFootprintModal::_downloadCertificate() {
  // The sheet can be closed while the share is pending. The guard is tested right after the wait,
  // before `this` is used again.
  QPointer self(this);
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
  const carbon::CertificateFigures figures =
      carbon::certificateFigures(_entries, _last12MonthKeys());
  if (figures.months.empty()) {
    TopNotification::warning(this, t.noCertificateData());
    co_return;
  }
  const QImage logo = carbonLogo();
  // A missing logo does not stop the certificate: it is noted in the log and the null image is
  // passed on.
  if (logo.isNull()) consoleLine(QStringLiteral("⚠️ Certificate logo not found; left out"));
  QString error;
  const QByteArray pdf = buildCo2Certificate(figures, t, logo, &error);
  // An empty result is the sign of failure, and `error` then holds the text to show.
  if (pdf.isEmpty()) {
    TopNotification::error(this, error);
    co_return;
  }
  const Printing printing;
  const QString name = carbon::certificateFileName(figures);
  const ShareResult shared = co_await printing.sharePdf(name, pdf);
  if (!self) co_return;
  if (!shared.ok()) {
    TopNotification::error(this, shared.errorMessage.isEmpty()
                                     ? QString::fromStdString(shared.errorCode)
                                     : shared.errorMessage);
    co_return;
  }
  // Without a PDF viewer nothing else tells the driver where the file went.
  TopNotification::info(this, t.tr(QStringLiteral("savedTo")) + QStringLiteral(": ") +
                                  QDir::toNativeSeparators(*shared.path));
}

void CarbonFootprintModal::rebuild() {
  _rebuildSchedule->begin();
  // Must come before the delete below: the editor's fields are children of the old content, and
  // their text would go with them. On the first run there are no fields and no content, and both
  // steps do nothing.
  captureFields();
  const bool light = _isLightMode;
  const bool inMiles = miles();
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
  delete _content;
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);

  auto* header = ui::row(12);
  header->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::LeafCycle, kCarbonAccent, 24,
                                                 ui::withAlpha(kCarbonAccent, 0.12), 44, 12}));
  auto* titles = ui::column(2);
  titles->addWidget(ui::wrapped(new ui::Text(t.co2Balance(), 22, 700, ui::foreground(light))));
  titles->addWidget(
      ui::wrapped(new ui::Text(t.monthlyOdometerEntry(), 13, 500, ui::tint(light, 0.5))));
  header->addLayout(titles, 1);
  column->addLayout(header);

  // One list of keys feeds both the total and the cards, so the balance covers exactly the months
  // listed under it.
  const QStringList keys = _last12MonthKeys();
  auto* balance = new ui::Panel(ui::PanelStyle{ui::withAlpha(kCarbonAccent, 0.08), 16});
  auto* balanceRow = ui::row(12);
  auto* figures = ui::column(4);
  figures->addWidget(new ui::Text(t.totalCo2_12months(), 13, 500, ui::tint(light, 0.6)));
  auto* total =
      new ui::Text(toFixed(carbon::twelveMonthTotal(_entries, keys), 1) + QStringLiteral(" kg"), 28,
                   700, kCarbonAccent);
  total->setObjectName(QStringLiteral("carbon_total"));
  figures->addWidget(total);
  balanceRow->addLayout(figures, 1);
  // A QCoro task starts at once and runs on after its handle is dropped, so discarding it does not
  // cancel the certificate.
  balanceRow->addWidget(carbonButton(t.certificate(), [this] { (void)_downloadCertificate(); },
                                     kCarbonAccent, false, QStringLiteral("carbon_certificate"),
                                     {QuillonGlyph::Document}));
  balance->column()->addLayout(balanceRow);
  column->addWidget(balance);
  column->addWidget(new ui::Text(t.last12Months(), 15, 600, ui::foreground(light)));

  auto* scroll = accountsheet::scrollArea();
  auto* cards = new QWidget();
  auto* rows = new QVBoxLayout(cards);
  // Room on the right for the scroll bar, which lies over the content.
  rows->setContentsMargins(0, 0, 12, 24);
  rows->setSpacing(10);
  for (const QString& key : keys) rows->addWidget(monthCard(key, light, inMiles));
  rows->addStretch(1);
  accountsheet::setScrollContent(scroll, cards);
  // The stretch gives the scroll area the height left over, so the header and balance stay in
  // place while the cards scroll.
  column->addWidget(scroll, 1);
  _content = content;
  _column->addWidget(content);
}

// Builds one month in one of three forms: the open editor with a close button, a stored month with
// its summary and buttons to delete and edit, or an empty month with a button to enter readings.
// The buttons change state through the methods above and leave the redraw to the rebuild.
QWidget* CarbonFootprintModal::monthCard(const QString& key, bool light, bool inMiles) {
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
  // With no editor open the optional is empty and equals no key, so each card takes one of its two
  // closed forms.
  const bool editing = _editingMonthKey == key;
  const auto entry = _entries.find(key.toStdString());
  const bool has = entry != _entries.end();
  auto* card = new ui::Panel(
      ui::PanelStyle{editing ? ui::withAlpha(kCarbonAccent, 0.10) : ui::tint(light, 0.04), 14});
  card->setObjectName(QStringLiteral("carbon_month_") + key);
  auto* top = ui::row(8);
  auto* left = ui::column(4);
  auto* titleRow = ui::row(8);
  auto* label = new ui::Text(carbon::formatMonth(key, t), 15, 600, ui::foreground(light));
  label->setObjectName(QStringLiteral("carbon_month_label"));
  label->setElided(true);
  titleRow->addWidget(label);
  if (key == _currentMonthKey()) {
    auto* badge = ui::pill(t.current(), kCarbonAccent, ui::withAlpha(kCarbonAccent, 0.14), 10, 700);
    badge->setObjectName(QStringLiteral("carbon_current_badge"));
    titleRow->addWidget(badge);
  }
  titleRow->addStretch(1);
  left->addLayout(titleRow);
  if (!editing) {
    // `entry` may be read only when `has` is true; for a missing month it is the end iterator.
    auto* summary = new ui::Text(has ? carbon::monthSummary(*entry, inMiles) : t.notEnteredYet(),
                                 12, 500, ui::tint(light, has ? 0.6 : 0.4));
    summary->setObjectName(QStringLiteral("carbon_month_summary"));
    // A miles summary is wider than a narrow sheet: it wraps rather than pushing the buttons out.
    summary->setWordWrap(true);
    left->addWidget(summary);
  }
  top->addLayout(left, 1);
  if (editing) {
    top->addWidget(carbonRound(
        QuillonGlyph::Close, std::nullopt,
        [this] {
          // Closes without saving: `_entries` is not touched, and the captured texts are replaced
          // the next time an editor is opened.
          captureFields();
          _editingMonthKey.reset();
          scheduleRebuild();
        },
        QStringLiteral("carbon_close_editor")));
  } else if (has) {
    // The key is captured by value because the parameter refers to a list local to rebuild(), gone
    // long before a click.
    top->addWidget(carbonRound(
        QuillonGlyph::Trash, QColor(0xE5, 0x39, 0x35),
        [this, key] {
          QuillonHaptics::mediumImpact();
          _deleteMonth(key);
        },
        QStringLiteral("carbon_delete")));
    top->addWidget(carbonButton(
        t.edit(), [this, key, inMiles] { _startEditing(key, inMiles); }, std::nullopt, true,
        QStringLiteral("carbon_edit")));
  } else {
    top->addWidget(carbonButton(
        t.enterLabel(), [this, key, inMiles] { _startEditing(key, inMiles); }, kCarbonAccent, false,
        QStringLiteral("carbon_enter")));
  }
  card->column()->addLayout(top);
  if (editing) {
    const QString unit = inMiles ? QStringLiteral("mi") : QStringLiteral("km");
    auto* fields = ui::row(12);
    _startField = QuillonTextField::withLabel(
        t.egAbbr() + (inMiles ? QStringLiteral(" 77000") : QStringLiteral(" 125000")),
        t.odometerStart() + QStringLiteral(" (") + unit + u')');
    _startField->setObjectName(QStringLiteral("carbon_start_field"));
    // Filled from the kept text, not from the stored entry, so a rebuild in the middle of typing
    // brings back what was typed.
    _startField->setText(_startText);
    _endField = QuillonTextField::withLabel(
        t.egAbbr() + (inMiles ? QStringLiteral(" 78100") : QStringLiteral(" 126800")),
        t.odometerEnd() + QStringLiteral(" (") + unit + u')');
    _endField->setObjectName(QStringLiteral("carbon_end_field"));
    _endField->setText(_endText);
    fields->addWidget(_startField, 1);
    fields->addWidget(_endField, 1);
    card->column()->addLayout(fields);
    // The unit is fixed when the card is built, so the text is converted by the unit its label
    // shows, even if the setting changes before the redraw.
    auto* save = carbonButton(
        t.save(), [this, key, inMiles] { _saveMonth(key, inMiles); }, kCarbonAccent, false,
        QStringLiteral("carbon_save"));
    card->column()->addWidget(save);
  }
  return card;
}

}  // namespace tellumo::app

#include "moc_carbon_footprint_modal.cpp"
