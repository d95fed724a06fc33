/*
 * Builds bottom sheets of selectable rows and hands the chosen key to a callback. The `show...`
 * functions compose a sheet with `optionSheet`, whose `fill` callback adds the `optionRow`s, and
 * then start a coroutine that awaits `QuillonBottomSheet::show`. A row or Cancel closes the sheet
 * with `kClosedByTheSheet`. The coroutine then decides whether the app-settings sheet closes as
 * well, from the settings sheet pointer and, for languages, also from the closing value. The
 * settings sheet and the page are held as `QPointer`, since either may be destroyed while a small
 * sheet is open.
 */
#include "shared/widgets/app_settings_sheet/settings_option_sheets.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "shared/widgets/driver_ui.h"
#include "shared/l10n/app_locales.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/frame_scheduler.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_tap.h"

namespace tellumo::app::settings_sheets {

namespace ui = driverui;

namespace {

// What a choice or Cancel closes a sheet with; a dismissal gives null.
const Json kClosedByTheSheet = true;

// The scope is looked up at the moment of closing, because the sheet is built before it is placed
// in a bottom sheet. Without a scope nothing happens.
void closeOwnSheet(QWidget* sheet, const Json& value) {
  if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(sheet)) scope->closeSheet(value);
}

// Closes with null, the same value a dismissal gives, and skips a settings sheet that has been
// destroyed meanwhile.
void closeSettings(const QPointer<QWidget>& settingsSheet) {
  if (settingsSheet) closeOwnSheet(settingsSheet, nullptr);
}

// One option: the label, "Follows device settings" under the System entry, and the selected
// one inverted with a check mark. Texts come from `t`: the sheet is built before it joins the
// page, so it cannot look them up itself.
QWidget* optionRow(const AppLocalizations& t, const QString& label, const QString& flag,
                   bool system, bool selected, bool light, std::function<void()> onTap) {
  // The selected panel is filled with the foreground colour, so its text has to take the opposite:
  // white in the light theme, black in the dark one.
  const QColor text = selected ? (light ? Qt::white : Qt::black) : ui::foreground(light);
  auto* panel =
      new ui::Panel(ui::PanelStyle{selected ? ui::foreground(light) : ui::tint(light, 0.04), 14,
                                   std::nullopt, 1, QMargins(16, 12, 16, 12)});
  panel->setObjectName(QStringLiteral("settings_option"));
  panel->setProperty("selected", selected);
  panel->setProperty("label", label);
  auto* line = ui::row(12);
  if (!flag.isEmpty()) line->addWidget(new ui::Text(flag, 24, 400, text));
  auto* texts = ui::column(2);
  texts->addWidget(new ui::Text(label, 16, 600, text));
  if (system) {
    texts->addWidget(new ui::Text(t.followsDeviceSettings(), 12, 500, ui::withAlpha(text, 0.6)));
  }
  // The stretch gives the texts the spare width, which keeps the check mark at the far end of the
  // line.
  line->addLayout(texts, 1);
  if (selected) line->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Check, text, 18}));
  panel->column()->addLayout(line);
  QuillonTapOptions options;
  options.onTap = std::move(onTap);
  // The returned widget is the tap around the panel, not the panel itself, so
  // `showLanguageOptions` has to search the row for its `ui::Panel`.
  auto* tap = new QuillonTap(panel, std::move(options));
  tap->setCursor(Qt::PointingHandCursor);
  return tap;
}

QWidget* sheetTitleRow(QuillonGlyph glyph, const QString& title, bool light) {
  auto* line = ui::row(10);
  line->addWidget(new ui::Glyph(ui::GlyphStyle{glyph, ui::foreground(light), 22}));
  line->addWidget(new ui::Text(title, 22, 700, ui::foreground(light)), 1);
  return ui::box(line);
}

// A title row, the rows, and Cancel. The seller's sheets have a drag handle above the title and
// more room under it.
QWidget* optionSheet(const AppLocalizations& t, QuillonGlyph glyph, const QString& title,
                     bool light, bool seller,
                     const std::function<void(QVBoxLayout*, QWidget*)>& fill, bool scrolling) {
  // Created without a parent; it gets one when it is presented or, for the languages, when it goes
  // into the layout of `LanguageBox`.
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("settings_option_sheet"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(24, seller ? 8 : 24, 24, 24);
  column->setSpacing(10);
  if (seller) column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  column->addWidget(sheetTitleRow(glyph, title, light));
  if (seller) column->addSpacing(20);
  auto* rowsBox = new QWidget();
  auto* rows = new QVBoxLayout(rowsBox);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(8);
  // `fill` runs before this function returns, so callers may capture their locals by reference in
  // it. The tap handlers it creates run much later and must capture by value.
  fill(rows, sheet);
  if (scrolling) {
    auto* scroll = new QScrollArea();
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    applyQuillonScrollBars(scroll);
    // The resizable scroll area stretches a short list to the height of the viewport; this stretch
    // takes the surplus, so the rows stay together at the top.
    rows->addStretch(1);
    scroll->setWidget(rowsBox);
    // Only the rows scroll: the title and Cancel are outside the scroll area and stay visible.
    column->addWidget(scroll, 1);
  } else {
    column->addWidget(rowsBox);
  }
  QuillonButtonOptions cancel;
  cancel.label = t.cancel();
  cancel.isSecondary = true;
  cancel.height = 50;
  cancel.onPressed = [sheet] { closeOwnSheet(sheet, kClosedByTheSheet); };
  auto* button = new QuillonButton(cancel);
  button->setObjectName(QStringLiteral("settings_option_cancel"));
  column->addWidget(button);
  return sheet;
}

// The action runs before the close, so the choice has been handed over by the time the coroutine
// awaiting the sheet continues.
void choose(QWidget* sheet, const Choice& action, const QString& key) {
  QuillonHaptics::lightImpact();
  action(key);
  closeOwnSheet(sheet, kClosedByTheSheet);
}

// Every ending of a seller's option sheet closes the app-settings sheet after it.
QCoro::Task<void> presentOptions(QWidget* sheet, QPointer<QWidget> context,
                                 QPointer<QWidget> settingsSheet) {
  // Read before the wait, as the pointer may become null while the sheet is open; `closeSettings`
  // checks it once more afterwards.
  const bool seller = !settingsSheet.isNull();
  // The callers drop the returned task, and a QCoro task runs on regardless. The parameters are
  // taken by value so that they live in the coroutine frame through this wait.
  const Json closed = co_await QuillonBottomSheet::show(sheet, context);
  (void)closed;
  if (seller) closeSettings(settingsSheet);
}

// Sized at three quarters of the window.
class LanguageBox final : public QWidget {
 public:
  explicit LanguageBox(const QWidget* context) : _context(context) {}
  [[nodiscard]] QSize sizeHint() const override {
    const QWidget* window = _context ? _context->window() : nullptr;
    // A window 800 high gives 600. Without a context the height is taken as 900, which gives 675.
    return {460, int((window ? window->height() : 900) * 0.75)};
  }

 private:
  QPointer<const QWidget> _context;
};

// The seller's closeLanguageAndSettings: a choice or Cancel closes the language sheet and, a
// frame later and only while the seller's page is there, the app-settings sheet; a dismissal
// leaves the app-settings sheet open.
QCoro::Task<void> presentLanguages(QWidget* box, QPointer<QWidget> context,
                                   QPointer<QWidget> settingsSheet, QPointer<QWidget> page) {
  const Json closed = co_await QuillonBottomSheet::show(box, context);
  // A dismissal gives null, which differs from `kClosedByTheSheet`, so it ends here with the
  // settings sheet untouched. So does a call without a settings sheet, as on the driver's side.
  if (closed != kClosedByTheSheet || settingsSheet.isNull()) co_return;
  // Both pointers are copied into the callback and tested when it runs, as the page or the
  // settings sheet may disappear within that frame.
  FrameScheduler::addPostFrameCallback([settingsSheet, page] {
    if (page) closeSettings(settingsSheet);
  });
  FrameScheduler::requestFrame();
}

}  // namespace

QWidget* sectionHeader(const QString& text, bool light) {
  auto* header = new ui::Text(text, 11, 700, ui::tint(light, 0.5));
  header->setObjectName(QStringLiteral("settings_section_header"));
  QFont font = header->font();
  font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  header->setFont(font);
  header->setContentsMargins(16, 16, 16, 4);
  return header;
}

QWidget* plainSection(const QString& header, const QList<QWidget*>& rows, bool light,
                      const QString& name) {
  auto* column = ui::column(2);
  column->addWidget(sectionHeader(header, light));
  for (QWidget* row : rows) column->addWidget(row);
  QWidget* box = ui::box(column);
  box->setObjectName(name);
  return box;
}

void showMappedOptions(QWidget* context, bool light, Choice action,
                       const settings_rows::SettingsOptions& options, const QString& current,
                       const QString& title, QPointer<QWidget> settingsSheet) {
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(context);
  QWidget* sheet = optionSheet(
      t, QuillonGlyph::Grid, title, light, !settingsSheet.isNull(),
      [&](QVBoxLayout* rows, QWidget* owner) {
        // The key is what gets compared with `current` and passed to the action; the label is only
        // shown. `key = key` copies the key into the handler, which outlives this loop and must
        // not refer to `options`.
        for (const auto& [key, label] : options) {
          rows->addWidget(optionRow(t, label, {}, key == u"System", key == current, light,
                                    [owner, action, key = key] { choose(owner, action, key); }));
        }
      },
      false);
  (void)presentOptions(sheet, context, settingsSheet);
}

void showOptions(QWidget* context, bool light, Choice action, const QStringList& options,
                 const QString& current, const QString& title) {
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(context);
  // Here an option's text is its key too, so the System entry is recognised by its localized text,
  // and `current` has to be in the same wording to be marked.
  const QString system = t.system();
  QWidget* sheet = optionSheet(
      t, QuillonGlyph::Grid, title, light, false,
      [&](QVBoxLayout* rows, QWidget* owner) {
        for (const QString& option : options) {
          rows->addWidget(optionRow(t, option, {}, option == system, option == current, light,
                                    [owner, action, option] { choose(owner, action, option); }));
        }
      },
      false);
  (void)presentOptions(sheet, context, {});
}

void showLanguageOptions(QWidget* context, bool light, QPointer<QWidget> settingsSheet,
                         QPointer<QWidget> page) {
  AppSettings& settings = AppSettings::instance();
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(context);
  const QString current = settings.selectedLanguage();
  const Choice pick = [](const QString& code) {
    (void)AppSettings::instance().setSelectedLanguage(code);
  };
  QWidget* list = optionSheet(
      t, QuillonGlyph::Globe, t.language(), light, !settingsSheet.isNull(),
      [&](QVBoxLayout* rows, QWidget* owner) {
        // The System row comes first, outside the regions. Its label is localized, but the key
        // stored and compared is the fixed "System".
        rows->addWidget(
            optionRow(t, t.system(), QStringLiteral("🌐"), true, current == u"System", light,
                      [owner, pick] { choose(owner, pick, QStringLiteral("System")); }));
        // Adds a header and then the entries whose country passes `belongs`, in the order of
        // `AppLocales::entries()`. Each call walks the whole list again.
        const auto group = [&](const QString& header, auto belongs) {
          rows->addWidget(sectionHeader(header, light));
          for (const SupportedLocale& entry : AppLocales::entries()) {
            if (!belongs(entry.countryName)) continue;
            QWidget* row =
                optionRow(t, entry.languageName, entry.flag, entry.languageName == t.system(),
                          current == entry.code(), light,
                          [owner, pick, code = entry.code()] { choose(owner, pick, code); });
            // The country under the language, as the entry names it.
            if (auto* texts = row->findChild<ui::Panel*>()) {
              // Added to the panel's own column, so the country stands below the whole line of
              // flag, name and check mark.
              auto* country = new ui::Text(entry.countryName, 12, 500, ui::tint(light, 0.6));
              country->setObjectName(QStringLiteral("settings_option_country"));
              // The selected row is inverted, so the country needs the inverted colour as well to
              // stay readable.
              if (current == entry.code())
                country->setColor(ui::withAlpha(light ? Qt::white : Qt::black, 0.6));
              texts->column()->addWidget(country);
            }
            row->setProperty("region", header);
            rows->addWidget(row);
          }
        };
        // The three tests divide the entries so that each lands in exactly one group. They compare
        // the country name as the entry spells it, accents included. The European group takes
        // whatever the other two do not, so an entry with a new country appears there unless a
        // test is changed.
        const auto northAmerican = [](const QString& c) {
          return c == u"USA" || c == u"Canada" || c == QStringLiteral("México");
        };
        group(t.northAmerica(), northAmerican);
        group(t.europeanUnion(),
              [&](const QString& c) { return !northAmerican(c) && c != QStringLiteral("Россия"); });
        group(t.russia(), [](const QString& c) { return c == QStringLiteral("Россия"); });
      },
      true);
  // The box supplies the height through its size hint, and the scrolling list inside fills it.
  auto* box = new LanguageBox(context);
  box->setObjectName(QStringLiteral("language_sheet"));
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list);
  (void)presentLanguages(box, context, settingsSheet, page);
}

}  // namespace tellumo::app::settings_sheets
