/*
 * Builds the contents of three bottom sheets that pick a country, a business size or a date of
 * birth. Each reports its result by closing the sheet scope around it with a Json value: a string
 * for a choice, an empty Json for a cancelled date. The two lists send a tapped row's index to
 * their choose method, which looks the entry up again in the shared list. The date sheet instead
 * keeps a copy of the wheels' date up to date and formats it when it is confirmed.
 */
#include "auth/pages/register/register_picker_sheets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "auth/pages/register/register_format.h"
#include "auth/pages/register/register_widgets.h"
#include "auth/pages/sign_in_layout.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_icons.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/quillon_wheel_date_picker.h"

namespace tellumo::app {

namespace {

// The scope is looked up at the time of closing, not at construction, because the content is built
// before it sits in a sheet. Outside a sheet there is no scope and the call does nothing.
void closePickerWith(QWidget* content, Json value) {
  if (auto* scope = QuillonBottomSheetScope::of(content)) scope->closeSheet(std::move(value));
}

// The selected row's rounded tint behind a list row.
class RowBackground final : public QWidget {
 public:
  // The layout takes the row in as a child of this widget, so the row is drawn on top of the tint.
  RowBackground(QWidget* row, QColor fill, QWidget* parent = nullptr)
      : QWidget(parent), _fill(std::move(fill)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Rows that are not selected pass a transparent fill and skip the painting.
    if (_fill.alpha() == 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_fill);
    p.drawRoundedRect(rect(), 14, 14);
  }

 private:
  QColor _fill;
};

QWidget* checkMark(const QColor& color, int size) {
  auto* mark = new QLabel();
  mark->setObjectName(QStringLiteral("selected_mark"));
  mark->setPixmap(quillonIcon(QuillonGlyph::Check, color).pixmap(size, size));
  return mark;
}

}  // namespace

// The preferred height is worked out once and cut to whole pixels: a window 701 high gives 385.
// Resizing the window later does not change it.
CountryPickerSheet::CountryPickerSheet(const RegisterCountry& selected, bool light,
                                       int windowHeight, QWidget* parent)
    : QWidget(parent), _preferredHeight(static_cast<int>(windowHeight * 0.55)) {
  setObjectName(QStringLiteral("country_picker_sheet"));
  const QColor foreground = light ? Qt::black : Qt::white;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 16);
  column->setSpacing(0);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* title = new RegisterLabel(l10n.tr(QStringLiteral("Select Country")), 17, 700, 1.0, this);
  title->setContentsMargins(20, 0, 20, 0);
  column->addWidget(title);
  column->addSpacing(12);

  auto* scroll = new QScrollArea(this);
  applyQuillonScrollBars(scroll);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  auto* list = new QWidget();
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(12, 0, 12, 0);
  rows->setSpacing(0);
  const QList<RegisterCountry>& countries = registerCountries();
  for (int i = 0; i < countries.size(); ++i) {
    const RegisterCountry& country = countries.at(i);
    // Countries are matched by name, which is also the value the sheet returns; dial codes would
    // not do, as countries can share one.
    const bool isSelected = country.name == selected.name;
    QuillonListTileOptions o;
    o.title = country.flag + QStringLiteral("  ") + country.name;
    o.subtitle = country.dialCode;
    o.padding = QMargins(14, 12, 14, 12);
    o.trailing = isSelected ? checkMark(foreground, 16) : nullptr;
    // Captures the index by value, because the lambda outlives this loop.
    o.onTap = [this, i] { choose(i); };
    auto* tile = new QuillonListTile(std::move(o));
    tile->setObjectName(QStringLiteral("country_row"));
    auto* row = new RowBackground(
        tile, isSelected ? QuillonTheme::withAlpha(foreground, 0.08) : QColor(Qt::transparent));
    // These are the widget's own margins, not the layout's. They inset the tile by 3 px above and
    // below, while the tint is drawn over the whole rect and so reaches past the tile.
    row->setContentsMargins(0, 3, 0, 3);
    rows->addWidget(row);
  }
  // Takes up spare height, so that a short list stays at the top instead of spreading its rows.
  rows->addStretch(1);
  scroll->setWidget(list);
  // The stretch factor gives the list all the height the title leaves, so the list scrolls and the
  // title stays in place.
  column->addWidget(scroll, 1);
}

QSize CountryPickerSheet::sizeHint() const {
  return {QWidget::sizeHint().width(), _preferredHeight};
}

void CountryPickerSheet::choose(int index) {
  const QList<RegisterCountry>& countries = registerCountries();
  // The method is public and can be called without a tap, so an index outside the list is ignored
  // and the sheet stays open.
  if (index < 0 || index >= countries.size()) return;
  closePickerWith(this, Json(countries.at(index).name.toStdString()));
}

BusinessSizePickerSheet::BusinessSizePickerSheet(const QString& selected, bool light,
                                                 QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("business_size_sheet"));
  const QColor foreground = light ? Qt::black : Qt::white;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new RegisterLabel(QStringLiteral("Business size"), 17, 700, 1.0, this));
  column->addSpacing(10);
  const QStringList& sizes = businessSizes();
  for (int i = 0; i < sizes.size(); ++i) {
    QuillonListTileOptions o;
    o.title = sizes.at(i);
    o.padding = QMargins(0, 10, 0, 10);
    // Compares the exact text; a selection that is not in the list, such as an empty one, leaves
    // every row unmarked.
    o.trailing = sizes.at(i) == selected ? checkMark(foreground, 18) : nullptr;
    o.onTap = [this, i] { choose(i); };
    auto* tile = new QuillonListTile(std::move(o), this);
    tile->setObjectName(QStringLiteral("size_row"));
    column->addWidget(tile);
  }
}

void BusinessSizePickerSheet::choose(int index) {
  const QStringList& sizes = businessSizes();
  if (index < 0 || index >= sizes.size()) return;
  closePickerWith(this, Json(sizes.at(index).toStdString()));
}

// The order of the steps matters. The header has to enter the column before the wheels to stand
// above them, while the layout with Confirm below is built after the picker exists, because it
// sizes and places the picker itself.
BirthdateSheet::BirthdateSheet(bool light, QDate initial, QDate minimum, QDate maximum,
                               QWidget* parent, BirthdateSheetOptions options)
    : QWidget(parent), _options(options), _selectedDate(initial) {
  setObjectName(QStringLiteral("birthdate_sheet"));
  const QColor foreground = light ? Qt::black : Qt::white;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (!_options.confirmBelow) buildHeaderButtons(foreground, column);

  _picker = new QuillonWheelDatePicker(initial, minimum, maximum, this);
  QuillonWheelDatePickerStyle style;
  style.foreground = foreground;
  _picker->setPickerStyle(style);
  // Reads the date back from the picker rather than trusting the initial one, so that confirming
  // without turning a wheel returns the date the picker holds.
  _selectedDate = _picker->date();
  connect(_picker, &QuillonWheelDatePicker::dateChanged, this,
          [this](QDate date) { _selectedDate = date; });
  if (_options.confirmBelow) {
    buildConfirmBelow(column);
  } else {
    column->addWidget(_picker, 1);
  }
}

// Runs before the picker is created and must not touch it. The button callbacks only use the
// selected date, and not before they are pressed.
void BirthdateSheet::buildHeaderButtons(const QColor& foreground, QVBoxLayout* column) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* header = new QWidget(this);
  header->setFixedHeight(52);
  auto* bar = new QHBoxLayout(header);
  bar->setContentsMargins(8, 0, 8, 0);
  auto* cancelButton = new QuillonButton({.label = l10n.cancel(),
                                          .onPressed = [this] { cancel(); },
                                          .isSecondary = true,
                                          .width = 88,
                                          .height = 36,
                                          .padding = QMargins(6, 0, 6, 0)},
                                         header);
  cancelButton->setObjectName(QStringLiteral("cancel_button"));
  auto* doneButton = new QuillonButton({.label = l10n.done(),
                                        .onPressed = [this] { done(); },
                                        .width = 88,
                                        .height = 36,
                                        .padding = QMargins(6, 0, 6, 0)},
                                       header);
  doneButton->setObjectName(QStringLiteral("done_button"));
  auto* title = new RegisterLabel(l10n.dateOfBirth(), 16, 600, 1.0, header);
  title->setAlignment(Qt::AlignCenter);
  bar->addWidget(cancelButton);
  // The title takes the remaining width between two buttons of equal width, which keeps it centred
  // in the bar.
  bar->addWidget(title, 1);
  bar->addWidget(doneButton);
  column->addWidget(header);
  auto* line = new QWidget(this);
  line->setFixedHeight(1);
  // A plain QWidget does not paint its palette's Window colour unless this is on; the line would
  // be invisible.
  line->setAutoFillBackground(true);
  QPalette pal = line->palette();
  pal.setColor(QPalette::Window, QuillonTheme::withAlpha(foreground, 0.08));
  line->setPalette(pal);
  column->addWidget(line);
}

void BirthdateSheet::buildConfirmBelow(QVBoxLayout* column) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // Replaces the zero margins set in the constructor; the layout with header buttons keeps them so
  // its line runs edge to edge.
  column->setContentsMargins(24, 8, 24, 16);
  column->addWidget(new DragHandle(this));
  column->addWidget(signInTitleRow(QuillonGlyph::Calendar, l10n.dateOfBirth(), this));
  column->addSpacing(16);
  // Here the wheels have a fixed height and the sheet's height follows from its contents, whereas
  // beside the header layout they stretch to fill what is left.
  _picker->setFixedHeight(_options.wheelHeight);
  column->addWidget(_picker);
  column->addSpacing(20);
  QuillonButton* confirm = signInButton(
      l10n.confirm(),
      [this] {
        QuillonHaptics::lightImpact();
        done();
      },
      true, 48, this);
  confirm->setObjectName(QStringLiteral("confirm_button"));
  column->addWidget(confirm);
}

QSize BirthdateSheet::sizeHint() const {
  if (_options.confirmBelow) return QWidget::sizeHint();
  return {QWidget::sizeHint().width(), 300};
}

// Sends the date as text, so 5 March 1990 becomes "1990-03-05".
void BirthdateSheet::done() { closePickerWith(this, Json(formatDateYmd(_selectedDate).toStdString())); }

// Any date turned to on the wheels is dropped; the empty Json tells the opener that nothing was
// chosen.
void BirthdateSheet::cancel() { closePickerWith(this, Json()); }

}  // namespace tellumo::app

#include "moc_register_picker_sheets.cpp"
