/*
 * Builds the period sheet: a heading and one tappable row per period, with the current one marked.
 * The rows are stored in the order of the option table, and option() finds one through the index
 * of its key in periodKeys(), so the two orders must agree. A tap leads to choose(), which records
 * the key, closes the surrounding sheet and then calls the handler.
 */
#include "modules/business/pages/business_home_page/period_selection_sheet.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "modules/business/pages/business_home_page/dashboard_rules.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

// Without a colour of its own the glyph asks the theme at each paint, so it follows a theme
// change; a given colour stays as it is.
class PeriodSheetGlyph final : public QWidget {
 public:
  PeriodSheetGlyph(QuillonGlyph glyph, double size, std::optional<QColor> color,
                   QWidget* parent = nullptr)
      : QWidget(parent), _glyph(glyph), _color(color) {
    setFixedSize(int(size), int(size));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintQuillonGlyph(p, _glyph, QRectF(rect()), _color.value_or(QuillonTheme::textColor(this)),
                      2.0);
  }

 private:
  QuillonGlyph _glyph;
  std::optional<QColor> _color;
};

// The label is a pointer to a method of AppLocalizations, called on the sheet's own localizations
// when its row is built.
struct PeriodSheetOption {
  const char* key;
  QuillonGlyph glyph;
  QString (AppLocalizations::*label)() const;
};

}  // namespace

// _selected keeps the key as given, even an unknown one; only the marking falls back to
// "all-time". selectedKey() can therefore return a key that has no row.
PeriodSelectionSheet::PeriodSelectionSheet(QString selectedKey,
                                           std::function<void(const QString&)> onSelected,
                                           QWidget* parent)
    : QWidget(parent), _selected(std::move(selectedKey)), _onSelected(std::move(onSelected)) {
  setObjectName(QStringLiteral("period_selection_sheet"));
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(2);
  column->addWidget(new DragHandle(this));

  auto* heading = new QHBoxLayout();
  heading->setContentsMargins(6, 4, 6, 12);
  heading->setSpacing(10);
  heading->addWidget(new PeriodSheetGlyph(QuillonGlyph::Calendar, 22, std::nullopt, this));
  heading->addWidget(new QuillonTextLine(
                         l10n.timePeriod(),
                         [](const QWidget* w) {
                           return QuillonTextStyle{20, 800, -0.4, QuillonTheme::textColor(w)};
                         },
                         this),
                     1);
  column->addLayout(heading);

  // Same keys in the same order as periodKeys(). A period added or moved in one place only would
  // make option() return the wrong row.
  const PeriodSheetOption options[] = {
      {"all-time", QuillonGlyph::Infinity, &AppLocalizations::allTime},
      {"this-month", QuillonGlyph::Calendar, &AppLocalizations::thisMonth},
      {"last-month", QuillonGlyph::CalendarMonth, &AppLocalizations::lastMonth},
      {"last-3-months", QuillonGlyph::DateRange, &AppLocalizations::lastThreeMonths},
      {"this-year", QuillonGlyph::EventNote, &AppLocalizations::thisYear},
      {"last-year", QuillonGlyph::History, &AppLocalizations::lastYear},
  };
  // Anything outside the table counts as "all-time".
  const QString shown =
      dashboard::periodKeys().contains(_selected) ? _selected : QStringLiteral("all-time");
  const QColor blue = QColor::fromRgba(kSelectedBlue);
  for (const PeriodSheetOption& option : options) {
    const QString key = QString::fromLatin1(option.key);
    // True for exactly one row, since `shown` is one of the table's keys by now.
    const bool selected = key == shown;
    QuillonListTileOptions tile;
    tile.title = (l10n.*option.label)();
    tile.leadingIcon = QuillonIcon{option.glyph, std::nullopt,
                                   selected ? std::optional<QColor>(blue) : std::nullopt};
    if (selected) {
      tile.titleColor = blue;
      tile.trailing = new PeriodSheetGlyph(QuillonGlyph::Check, 20, blue);
    }
    // The key is captured by value because it is local to this turn of the loop and the tap comes
    // much later.
    tile.onTap = [this, key] { choose(key); };
    auto* row = new QuillonListTile(std::move(tile), this);
    row->setObjectName(QStringLiteral("period_option_") + key);
    column->addWidget(row);
    _options.append(row);
  }
  column->addStretch(1);
}

// An unknown key has index -1 and gives null; "last-month" has index 2 and gives the third row.
QuillonListTile* PeriodSelectionSheet::option(const QString& key) const {
  const qsizetype i = dashboard::periodKeys().indexOf(key);
  return i >= 0 && i < _options.size() ? _options[i] : nullptr;
}

// The handler is copied before the sheet closes, so the call does not depend on the member
// afterwards. Outside a sheet scope there is nothing to close and the handler still runs; an empty
// handler is skipped.
void PeriodSelectionSheet::choose(const QString& key) {
  const auto handler = _onSelected;
  _selected = key;
  if (auto* scope = QuillonBottomSheetScope::of(this)) scope->closeSheet(nullptr);
  if (handler) handler(key);
}

}  // namespace tellumo::app

#include "moc_period_selection_sheet.cpp"
