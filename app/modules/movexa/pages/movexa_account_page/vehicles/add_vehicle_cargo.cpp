// Step 3's loading sections with their sheets, the cargo dimensions and the temperature range.
#include <QDateTime>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "modules/movexa/pages/movexa_account_page/vehicles/add_vehicle_modal.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_sections.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/utils/clock.h"
#include "shared/utils/decimal_format.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_slider.h"
#include "shared/widgets/quillon_swipe_action.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_value_slider.h"
#include "utils/number_formatters.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

// Reads the share in percent. A section that is no object, or whose "percentage" is missing or not
// a number, counts as 0. The object test is repeated after the lookup so that the iterator is
// dereferenced only when it came from find().
double cargoPercentOf(const Json& section) {
  const auto it = section.is_object() ? section.find("percentage") : section.end();
  return section.is_object() && it != section.end() && it->is_number() ? it->get<double>() : 0;
}

// Same guarded lookup as cargoPercentOf; without a usable name the result is an empty string.
QString cargoNameOf(const Json& section) {
  const auto it = section.is_object() ? section.find("name") : section.end();
  return section.is_object() && it != section.end() && it->is_string()
             ? QString::fromStdString(it->get<std::string>())
             : QString();
}

// The body of the truck: one segment per section, widths by weight, clipped to its shape.
class CargoBody final : public QWidget {
 public:
  // Keeps its own copy of the sections, so a repaint does not depend on the modal's list, which
  // may have changed since.
  explicit CargoBody(Json sections) : _sections(std::move(sections)) {
    setFixedHeight(56);
    setObjectName(QStringLiteral("truck_body"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 20, 20);
    // The segments are plain rectangles; the clip is what gives the first and last one their
    // rounded outer corners.
    p.setClipPath(shape);
    int total = 0;
    for (const Json& section : _sections) total += vehicles::segmentWeight(section);
    double x = 0;
    QFont font = p.font();
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    for (std::size_t i = 0; i < _sections.size(); ++i) {
      // The divisor is at least 1, so a zero total cannot divide by zero. With weights 60 and 40
      // on a width of 200, the segments are 120 and 80 wide.
      const double w = width() * vehicles::segmentWeight(_sections[i]) / double(std::max(total, 1));
      // The last segment takes whatever is left up to the right edge, so rounding in the earlier
      // widths cannot leave a strip unpainted.
      const QRectF segment(x, 0, i + 1 == _sections.size() ? width() - x : w, height());
      const QColor colour = vehicles::sectionColor(int(i));
      QLinearGradient fill(segment.topLeft(), segment.bottomRight());
      fill.setColorAt(0, colour);
      fill.setColorAt(1, ui::withAlpha(colour, 0.7));
      // Each segment but the last is painted one pixel short, which leaves a thin gap as a
      // separator.
      p.fillRect(segment.adjusted(0, 0, i + 1 == _sections.size() ? 0 : -1, 0), fill);
      p.setPen(Qt::white);
      // The label is the section's own percentage, while the width follows segmentWeight, so the
      // two need not be proportional.
      p.drawText(segment, Qt::AlignCenter, toFixed(cargoPercentOf(_sections[i]), 0) + "%");
      x += w;
    }
  }

 private:
  Json _sections;
};

// Looks up the scope from a widget inside the sheet; when there is none, nothing happens.
void cargoCloseSheet(QWidget* inside) {
  if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(inside)) scope->closeSheet();
}

QString cargoKindTitle(vehicles::SectionKind kind, const AppLocalizations& t) {
  switch (kind) {
    case vehicles::SectionKind::hopper:
      return t.hopperCompartments();
    case vehicles::SectionKind::tank:
      return t.tankCompartments();
    case vehicles::SectionKind::plain:
      break;
  }
  return QStringLiteral("Cargo Sections");
}

// The add and edit sheets: an amount, its share and a name; the button confirms while the
// share fits.
class SectionSheet final : public QWidget {
 public:
  // Everything in which the two sheets differ. The caller fills it in completely, so the sheet
  // itself never touches the modal's state.
  struct Setup {
    bool light = true;
    bool edit = false;
    QString title;
    QString limitLine;
    QString unit;
    double capacity = 0;
    // The meaning depends on edit: when adding, the percentage already taken by the existing
    // sections; when editing, the percentage this section may take at most. refresh() picks the
    // matching calculation.
    double totalOrRoom = 0;
    QString amount;
    QString name;
    QString nameHint;
    QString amountHint;
    QString buttonText;
    QString exceedsText;
    // Set by the edit sheet only. Besides the dot in the header it also colours the share text
    // while the share fits.
    std::optional<QColor> dot;
    // Gets the share after storedShare and the trimmed name. The name may be empty, so the
    // receiver has to supply a fallback.
    std::function<void(double share, QString name)> onConfirm;
  };

  explicit SectionSheet(Setup setup) : _setup(std::move(setup)) {
    setObjectName(_setup.edit ? QStringLiteral("section_edit_sheet")
                              : QStringLiteral("section_add_sheet"));
    const bool light = _setup.light;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto* header = ui::row(10);
    if (_setup.dot) {
      auto* dot = new QWidget();
      dot->setFixedSize(12, 12);
      dot->setStyleSheet(
          QStringLiteral("background:%1;border-radius:6px;").arg(_setup.dot->name()));
      header->addWidget(dot);
    }
    header->addWidget(ui::wrapped(new ui::Text(_setup.title, 22, 700, ui::foreground(light))), 1);
    column->addLayout(header);
    auto* limit = new ui::Text(_setup.limitLine, 14, 500, ui::tint(light, 0.6));
    limit->setObjectName(QStringLiteral("section_limit"));
    column->addWidget(limit);
    QuillonTextFieldOptions amount;
    amount.hint = _setup.amountHint;
    amount.keyboardType = QuillonKeyboardType::Decimal;
    amount.textAlign = Qt::AlignRight;
    amount.autofocus = !_setup.edit;
    // Judges the whole text after an edit and returns the previous value if a single character is
    // not a digit, dot or comma. Pasting "12 kg" therefore changes nothing, and a minus sign
    // cannot be entered.
    amount.inputFormatters.push_back(
        [](const QuillonEditValue& before, const QuillonEditValue& after) {
          for (const QChar c : after.text) {
            if (!c.isDigit() && c != QLatin1Char('.') && c != QLatin1Char(',')) return before;
          }
          return after;
        });
    amount.suffixText = _setup.unit;
    amount.onChanged = [this](const QString&) { refresh(); };
    _amount = new QuillonTextField(amount);
    _amount->setText(_setup.amount);
    _amount->setObjectName(QStringLiteral("section_amount"));
    column->addWidget(_amount);
    _share = new ui::Text(QString(), 16, 700, ui::foreground(light));
    _share->setObjectName(QStringLiteral("section_share"));
    column->addWidget(_share);
    QuillonTextFieldOptions name;
    name.hint = _setup.nameHint;
    name.textAlign = Qt::AlignCenter;
    _name = new QuillonTextField(name);
    _name->setText(_setup.name);
    _name->setObjectName(QStringLiteral("section_name"));
    column->addWidget(_name);
    _exceeds = new ui::Text(_setup.exceedsText, 14, 600, QColor(0xE5, 0x39, 0x35));
    _exceeds->setObjectName(QStringLiteral("section_exceeds"));
    column->addWidget(_exceeds);
    // An empty place at the bottom for the confirm button, which refresh() replaces without
    // disturbing the rest of the column.
    _buttonHost = new QVBoxLayout();
    column->addLayout(_buttonHost);
    // Fills the share text, sets the visibility of the warning and makes the first button. It
    // needs the amount field, both texts and the button host, so it comes after all of them.
    refresh();
  }

 private:
  // Recalculates the share from the typed amount and brings the share text, the warning and the
  // button in line with it. It runs once at construction and again when the amount changes.
  void refresh() {
    const double amount = GermanNumberFormatter::parseGermanNumber(_amount->text());
    const vehicles::SectionShare share =
        _setup.edit ? vehicles::editShare(amount, _setup.capacity, _setup.totalOrRoom)
                    : vehicles::addShare(amount, _setup.capacity, _setup.totalOrRoom);
    _share->setText(toFixed(share.share, 1) + QLatin1Char('%'));
    _share->setColor(share.exceeding ? QColor(0xE5, 0x39, 0x35)
                                     : (_setup.dot ? *_setup.dot : ui::foreground(_setup.light)));
    _exceeds->setVisible(share.exceeding);
    // deleteLater() acts only once control is back in the event loop, so the old button is hidden
    // first; otherwise it would show next to its replacement for a moment.
    if (_button) {
      _button->hide();
      _button->deleteLater();
    }
    QuillonButtonOptions options;
    options.label = _setup.buttonText;
    options.height = 48;
    // The button gets a handler only while the share can be confirmed; otherwise onPressed stays
    // unset and a press cannot store anything.
    if (share.canConfirm) {
      // The share is captured as a value, which stays right because a new amount builds a new
      // button. The name is read at the moment of the press, since typing in the name field does
      // not call refresh().
      options.onPressed = [this, value = share.share] {
        const QString typed = _name->text().trimmed();
        _setup.onConfirm(vehicles::storedShare(value), typed);
        QuillonHaptics::lightImpact();
        cargoCloseSheet(this);
      };
    }
    _button = new QuillonButton(options);
    _button->setObjectName(QStringLiteral("section_confirm"));
    _buttonHost->addWidget(_button);
  }

  Setup _setup;
  QuillonTextField* _amount = nullptr;
  QuillonTextField* _name = nullptr;
  ui::Text* _share = nullptr;
  ui::Text* _exceeds = nullptr;
  QVBoxLayout* _buttonHost = nullptr;
  // Clears itself when the button is destroyed, so the test in refresh() does not reach a dead
  // widget.
  QPointer<QuillonButton> _button;
};

}  // namespace

// Builds the whole sections panel from the current state: header with the add button, total line,
// warning, and either the empty hint or the truck with its rows. It changes no state, so it can be
// called again at any time for a fresh panel.
QWidget* AddVehicleModal::_buildVehicleSectionsUI() {
  const bool light = _isLightMode;
  const vehicles::SectionKind kind = vehicles::sectionKind(_state._selectedVehicleType);
  const Json& sections = _state._vehicleSections;
  // The capacity is held as the text the user typed and is parsed each time it is needed, so the
  // amounts follow the latest entry.
  const double capacity = GermanNumberFormatter::parseGermanNumber(_state._cargoCapacityController);
  const double total = vehicles::totalPercentage(sections);
  auto* column = ui::column(12);
  auto* header = ui::row(10);
  const QuillonGlyph icon = kind == vehicles::SectionKind::hopper ? QuillonGlyph::LeafCycle
                            : kind == vehicles::SectionKind::tank ? QuillonGlyph::Drop
                                                                  : QuillonGlyph::Box;
  header->addWidget(new ui::Glyph(ui::GlyphStyle{icon, ui::foreground(light), 22}));
  auto* titles = ui::column(2);
  auto* title = new ui::Text(cargoKindTitle(kind, t()), 17, 700, ui::foreground(light));
  title->setObjectName(QStringLiteral("sections_title"));
  titles->addWidget(title);
  if (!sections.empty()) {
    // The line is muted only when the shares add up to exactly 100; a total of 90 or 110 turns it
    // orange. It is left out for an empty list, where a total would say nothing.
    auto* line = new ui::Text(
        t().totalCapacity() + QStringLiteral(": ") + toFixed(capacity, 0) + QLatin1Char(' ') +
            _state._cargoUnit + QStringLiteral(" (") + toFixed(total, 0) + QStringLiteral("%)"),
        13, 500, total == 100 ? ui::tint(light, 0.6) : QColor(0xFB, 0x8C, 0x00));
    line->setObjectName(QStringLiteral("sections_total"));
    titles->addWidget(line);
  }
  header->addLayout(titles, 1);
  QuillonIconButtonOptions round;
  round.size = 36;
  round.isSecondary = true;
  auto* add = QuillonButton::icon(
      {QuillonGlyph::Plus},
      [this] {
        QuillonHaptics::lightImpact();
        _showAddSectionModal();
      },
      round);
  add->setObjectName(QStringLiteral("sections_add"));
  header->addWidget(add);
  column->addLayout(header);
  if (vehicles::sectionsWarn(sections)) {
    auto* warning =
        ui::pill(t().sectionPercentagesWarning(), QColor(0xFB, 0x8C, 0x00),
                 ui::withAlpha(QColor(0xFB, 0x8C, 0x00), 0.12), 13, 600, QuillonGlyph::Exclamation);
    warning->setObjectName(QStringLiteral("sections_warning"));
    column->addWidget(warning);
  }
  if (sections.empty()) {
    auto* hint = new ui::Text(t().tapAddToCreateSections(), 14, 500, ui::tint(light, 0.5));
    hint->setAlignment(Qt::AlignCenter);
    hint->setObjectName(QStringLiteral("sections_empty"));
    column->addWidget(hint);
  } else {
    column->addWidget(_buildTruckWithSections());
  }
  ui::PanelStyle style;
  style.fill = ui::tint(light, 0.03);
  style.radius = 20;
  auto* panel = new ui::Panel(style);
  panel->column()->addLayout(column);
  panel->setObjectName(QStringLiteral("sections_panel"));
  return panel;
}

// Swaps just the sections panel for a newly built one, without a rebuild() of the modal. If there
// is no panel yet, or its parent has no layout, nothing is done.
void AddVehicleModal::refreshSectionsPanel() {
  QWidget* old = _sectionsPanel;
  QLayout* holder = old && old->parentWidget() ? old->parentWidget()->layout() : nullptr;
  if (!holder) return;
  QWidget* fresh = _buildVehicleSectionsUI();
  // replaceWidget() hands back the layout item of the old widget, which now belongs to the caller,
  // hence the delete. The old widget itself is not deleted by this and is dealt with below.
  delete holder->replaceWidget(old, fresh);
  // The member has to point to the new panel before the old one goes, or the next refresh would
  // work on a destroyed widget.
  _sectionsPanel = fresh;
  old->hide();
  // Deferred, so the old panel stays alive until the event loop runs again, even if this call was
  // started by one of its own children.
  old->deleteLater();
}

// Draws the cab and the cargo body, then one row per section with its name, amount and share.
// Colours come from the section's position, so a row matches its segment in the body above.
QWidget* AddVehicleModal::_buildTruckWithSections() {
  const bool light = _isLightMode;
  const Json& sections = _state._vehicleSections;
  const double capacity = GermanNumberFormatter::parseGermanNumber(_state._cargoCapacityController);
  auto* column = ui::column(8);
  auto* truck = ui::row(6);
  auto* cab = new QWidget();
  cab->setFixedSize(32, 48);
  // HexArgb keeps the alpha of the tint; the default name() would drop it and paint the cab
  // opaque.
  cab->setStyleSheet(QStringLiteral("background:%1;border-radius:10px;")
                         .arg(ui::tint(light, 0.7).name(QColor::HexArgb)));
  truck->addWidget(cab, 0, Qt::AlignBottom);
  truck->addWidget(new CargoBody(sections), 1, Qt::AlignBottom);
  auto* truckBox = ui::box(truck);
  truckBox->setFixedHeight(80);
  column->addWidget(truckBox);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    // The handlers below capture this position, not the section itself. It holds only for the list
    // as it is now, so changes to the list are followed by a rebuild, and _editSection and
    // _confirmDeleteSection check the range again.
    const int index = int(i);
    const QColor colour = vehicles::sectionColor(index);
    const double percent = cargoPercentOf(sections[i]);
    auto* row = ui::row(10);
    row->setContentsMargins(4, 8, 4, 8);
    auto* dot = new QWidget();
    dot->setFixedSize(10, 10);
    dot->setStyleSheet(QStringLiteral("background:%1;border-radius:5px;").arg(colour.name()));
    row->addWidget(dot);
    auto* texts = ui::column(2);
    // Upper case is for display only; the stored name keeps its spelling.
    auto* name = new ui::Text(cargoNameOf(sections[i]).toUpper(), 14, 700, ui::foreground(light));
    name->setObjectName(QStringLiteral("section_row_name"));
    texts->addWidget(name);
    // The amount is not stored but worked out from share and capacity: 25 percent of 8000 shows as
    // 2000. Changing the capacity therefore changes the amounts and leaves the shares alone.
    texts->addWidget(
        new ui::Text(toFixed(percent / 100 * capacity, 0) + QLatin1Char(' ') + _state._cargoUnit,
                     12, 500, ui::tint(light, 0.6)));
    row->addLayout(texts, 1);
    row->addWidget(ui::pill(toFixed(percent, 0) + QLatin1Char('%'), Qt::white, colour, 12, 700));
    // A tap edits and a long press asks to delete. The swipe actions below lead to the same two
    // methods, so both ways behave alike.
    QuillonTapOptions tap;
    tap.onTap = [this, index] {
      QuillonHaptics::selectionClick();
      _editSection(index);
    };
    tap.gestures.onLongPress = [this, index] {
      QuillonHaptics::heavyImpact();
      _confirmDeleteSection(index);
    };
    // The tap area sits inside the swipe widget, so the whole row slides and stays tappable.
    auto* tapRow = new QuillonTap(ui::box(row), tap);
    QuillonSwipeActionOptions swipe;
    swipe.leading = QuillonSwipeSpec{.icon = QuillonIcon{QuillonGlyph::Trash, {}, {}, {}},
                                     .label = t().deleteLabel(),
                                     .onTrigger = [this, index] { _confirmDeleteSection(index); },
                                     .backgroundColor = QColor(0xFF, 0x3B, 0x30),
                                     .foregroundColor = QColor(Qt::white)};
    swipe.trailing = QuillonSwipeSpec{.icon = QuillonIcon{QuillonGlyph::Pencil, {}, {}, {}},
                                      .label = t().editLabel(),
                                      .onTrigger = [this, index] { _editSection(index); }};
    auto* swipeRow = new QuillonSwipeAction(tapRow, swipe);
    swipeRow->setObjectName(QStringLiteral("section_%1").arg(index));
    column->addWidget(swipeRow);
    // Dividers go between rows only, so none follows the last one.
    if (i + 1 < sections.size()) {
      auto* divider = new QWidget();
      divider->setFixedHeight(1);
      divider->setStyleSheet(
          QStringLiteral("background:%1;").arg(ui::tint(light, 0.1).name(QColor::HexArgb)));
      column->addWidget(divider);
    }
  }
  return ui::box(column);
}

// Prepares the add sheet and opens it. The list is changed only in onConfirm, so closing the sheet
// in another way leaves the sections as they were.
void AddVehicleModal::_showAddSectionModal() {
  const vehicles::SectionKind kind = vehicles::sectionKind(_state._selectedVehicleType);
  const double capacity = GermanNumberFormatter::parseGermanNumber(_state._cargoCapacityController);
  const double total = vehicles::totalPercentage(_state._vehicleSections);
  // The free share is clamped before it becomes an amount, so a total above 100 shows 0 and not a
  // negative value. With 70 percent taken and a capacity of 8000, 2400 is available.
  const double available = std::clamp(100 - total, 0.0, 100.0) / 100 * capacity;
  const bool german = AppSettings::instance().effectiveNumberFormat() == QLatin1String("1.234,56");
  // Numbered one past the current count, so with two sections present the suggestion ends in 3. It
  // fills the name field and also steps in if the user clears that field.
  const QString fallbackName =
      vehicles::sectionPrefix(kind) + QString::number(_state._vehicleSections.size() + 1);
  SectionSheet::Setup setup;
  setup.light = _isLightMode;
  setup.title = kind == vehicles::SectionKind::hopper ? t().newHopper()
                : kind == vehicles::SectionKind::tank ? t().newTank()
                                                      : t().newSection();
  setup.limitLine =
      toFixed(available, 0) + QLatin1Char(' ') + _state._cargoUnit + QStringLiteral(" available");
  setup.unit = _state._cargoUnit;
  setup.capacity = capacity;
  // For adding, this is the share already taken, not the free remainder; SectionSheet chooses
  // addShare because edit stays false.
  setup.totalOrRoom = total;
  setup.name = fallbackName;
  setup.nameHint = t().nameOptional();
  setup.amountHint = german ? QStringLiteral("0,00") : QStringLiteral("0.00");
  setup.buttonText = t().add();
  setup.exceedsText = t().exceedsCapacity();
  // The sheet may still call back after the modal is gone; the guarded pointer turns null then and
  // the callback returns without touching the state.
  QPointer self(this);
  setup.onConfirm = [self, fallbackName](double share, QString name) {
    if (!self) return;
    // The second argument is the current time in milliseconds since the epoch, as text.
    vehicles::appendSection(self->_state._vehicleSections,
                            QString::number(Clock::now().toMSecsSinceEpoch()),
                            name.isEmpty() ? fallbackName : name, share);
    self->rebuild();
  };
  (void)QuillonBottomSheet::show(new SectionSheet(std::move(setup)), this);
}

// The index was captured when the row was built, so it is checked against the present list before
// the section is looked up.
void AddVehicleModal::_editSection(int index) {
  const Json& sections = _state._vehicleSections;
  if (index < 0 || index >= int(sections.size())) return;
  _showEditSectionModal(sections[std::size_t(index)], index);
}

// Opens the sheet filled with the section's present values. Its limit is what the other sections
// leave free, since the section's own share may be used again.
void AddVehicleModal::_showEditSectionModal(const Json& section, int index) {
  const vehicles::SectionKind kind = vehicles::sectionKind(_state._selectedVehicleType);
  const double capacity = GermanNumberFormatter::parseGermanNumber(_state._cargoCapacityController);
  // With shares of 25, 40 and 30 and the first one being edited, the others sum to 70, so the room
  // is 30. Had the section's own share been counted, only 5 would be left.
  double others = 0;
  for (std::size_t i = 0; i < _state._vehicleSections.size(); ++i) {
    if (int(i) != index) others += cargoPercentOf(_state._vehicleSections[i]);
  }
  const double room = std::clamp(100 - others, 0.0, 100.0);
  const bool german = AppSettings::instance().effectiveNumberFormat() == QLatin1String("1.234,56");
  SectionSheet::Setup setup;
  setup.light = _isLightMode;
  setup.edit = true;
  setup.dot = vehicles::sectionColor(index);
  setup.title = kind == vehicles::SectionKind::hopper ? t().editHopper()
                : kind == vehicles::SectionKind::tank ? t().editTank()
                                                      : t().editSection();
  setup.limitLine = t().maxCapacity() + QLatin1Char(' ') + toFixed(room / 100 * capacity, 0) +
                    QLatin1Char(' ') + _state._cargoUnit;
  setup.unit = _state._cargoUnit;
  setup.capacity = capacity;
  setup.totalOrRoom = room;
  // The sheet works with amounts, so the stored share is turned back into one: 25 percent of a
  // capacity of 8000 is filled in as 2000.
  setup.amount = AppSettings::instance().formatNumber(2, cargoPercentOf(section) / 100 * capacity);
  setup.name = cargoNameOf(section);
  setup.nameHint = t().name();
  setup.amountHint = german ? QStringLiteral("0,00") : QStringLiteral("0.00");
  setup.buttonText = t().save();
  setup.exceedsText = t().exceedsCapacity();
  const QString fallbackName = vehicles::sectionPrefix(kind) + QString::number(index + 1);
  QPointer self(this);
  // section is a reference into the modal's list, while entry is a copy of it. The copy is needed
  // because the callback runs later, when the list may have been altered and the reference may no
  // longer hold.
  setup.onConfirm = [self, index, fallbackName, entry = section](double share, QString name) {
    // The list may have become shorter while the sheet was open, so the index is tested again
    // before writing.
    if (!self || index >= int(self->_state._vehicleSections.size())) return;
    // Starting from the copied section keeps its other keys; only the name and the percentage are
    // replaced.
    Json changed = entry;
    changed["name"] = (name.isEmpty() ? fallbackName : name).toStdString();
    changed["percentage"] = share;
    self->_state._vehicleSections[std::size_t(index)] = std::move(changed);
    self->rebuild();
  };
  (void)QuillonBottomSheet::show(new SectionSheet(std::move(setup)), this);
}

// Asks before deleting. Row tap, long press and swipe deliver an index from build time, so one
// outside the list ends here without opening a sheet.
void AddVehicleModal::_confirmDeleteSection(int index) {
  if (index < 0 || index >= int(_state._vehicleSections.size())) return;
  QuillonHaptics::mediumImpact();
  const bool light = _isLightMode;
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("section_delete_sheet"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(14);
  auto* header = ui::row(10);
  header->addWidget(
      new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Trash, QColor(0xFF, 0x3B, 0x30), 24}));
  header->addWidget(ui::wrapped(new ui::Text(t().deleteSection(), 22, 700, ui::foreground(light))),
                    1);
  column->addLayout(header);
  auto* text = new ui::Text(t().deleteSectionConfirm(), 15, 400, ui::tint(light, 0.6));
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  column->addWidget(text);
  QPointer self(this);
  QuillonButtonOptions remove;
  remove.label = t().delete_();
  remove.height = 48;
  // The plain sheet pointer is good here because the button lives inside that sheet. The modal is
  // not its child, so it is held by a guarded pointer and tested before use.
  remove.onPressed = [self, sheet, index] {
    QuillonHaptics::heavyImpact();
    // The sheet is told to close before the section is removed, so the close request does not
    // depend on what the rebuild does to the modal.
    cargoCloseSheet(sheet);
    if (self) self->_deleteSection(index);
  };
  auto* removeButton = new QuillonButton(remove);
  removeButton->setObjectName(QStringLiteral("section_delete_confirm"));
  column->addWidget(removeButton);
  QuillonButtonOptions cancel;
  cancel.label = t().cancel();
  cancel.isSecondary = true;
  cancel.height = 48;
  cancel.onPressed = [sheet] {
    QuillonHaptics::lightImpact();
    cargoCloseSheet(sheet);
  };
  column->addWidget(new QuillonButton(cancel));
  (void)QuillonBottomSheet::show(sheet, this);
}

// Positions after the removed section shift, while the row handlers hold the old indexes;
// rebuild() is therefore part of the deletion and must follow it.
void AddVehicleModal::_deleteSection(int index) {
  QuillonHaptics::mediumImpact();
  vehicles::deleteSection(_state._vehicleSections, index);
  rebuild();
}

// Builds the unit switch and the fields for length, width and height. The fields receive the
// addresses of the state's texts, so they are bound to the state and not to copies.
QWidget* AddVehicleModal::cargoDimensionsBlock() {
  auto* column = ui::column(12);
  auto* header = ui::row(10);
  header->addWidget(_buildSectionHeader(t().cargoDimensions()), 1);
  QuillonSliderOptions unit;
  unit.options = {QStringLiteral("ft"), QStringLiteral("m")};
  // Any unit other than "ft" selects the metre position.
  unit.selectedIndex = _state._dimensionUnit == QLatin1String("ft") ? 0 : 1;
  unit.segmentWidth = 56;
  unit.height = 40;
  // Only the unit is changed here; the three typed dimensions are not converted.
  unit.onChanged = [this](int index) {
    _state._dimensionUnit = index == 0 ? QStringLiteral("ft") : QStringLiteral("m");
    rebuild();
  };
  auto* unitSwitch = new QuillonSlider(unit);
  unitSwitch->setObjectName(QStringLiteral("wizard_dimension_unit"));
  header->addWidget(unitSwitch);
  column->addLayout(header);
  auto* pair = ui::row(12);
  pair->addWidget(
      _buildModernTextField(&_state._cargoLengthController, QuillonGlyph::ArrowsLeftRight,
                            t().length(), QStringLiteral("wizard_length"), std::nullopt, true),
      1);
  pair->addWidget(
      _buildModernTextField(&_state._cargoWidthController, QuillonGlyph::ArrowsLeftRight,
                            t().width(), QStringLiteral("wizard_width"), std::nullopt, true),
      1);
  column->addLayout(pair);
  column->addWidget(_buildModernTextField(&_state._cargoHeightController, QuillonGlyph::Loop,
                                          t().height(), QStringLiteral("wizard_height"),
                                          std::nullopt, true));
  auto* block = ui::box(column);
  block->setObjectName(QStringLiteral("cargo_dimensions"));
  return block;
}

// The one place in this code that writes the temperature range. Both limits, the unit and the two
// texts are set together, so numbers and texts cannot drift apart; a limit of -18 is also stored
// as the text "-18". The rebuild comes last because it has to see all five values.
void AddVehicleModal::applyTemperature(const vehicles::TemperatureRange& range) {
  _state._minTemperature = range.min;
  _state._maxTemperature = range.max;
  _state._temperatureUnit = range.unit;
  _state._minTemperatureController = toFixed(range.min, 0);
  _state._maxTemperatureController = toFixed(range.max, 0);
  rebuild();
}

// Shows the range with a unit switch and one slider for each limit. The handlers do not write the
// state themselves: they compute a new range from the old one and pass it to applyTemperature.
QWidget* AddVehicleModal::_buildTemperatureRangeWidget() {
  const bool light = _isLightMode;
  const vehicles::TemperatureBounds bounds = vehicles::temperatureBounds(_state._temperatureUnit);
  // A snapshot which the handlers capture by value. It stays current because applyTemperature ends
  // in a rebuild, which should produce new handlers with a new snapshot.
  const vehicles::TemperatureRange now{_state._minTemperature, _state._maxTemperature,
                                       _state._temperatureUnit};
  auto* column = ui::column(10);
  auto* header = ui::row(10);
  header->addWidget(new ui::Text(t().temperatureRange(), 17, 700, ui::foreground(light)), 1);
  QuillonSliderOptions unit;
  unit.options = {QStringLiteral("°C"), QStringLiteral("°F")};
  unit.selectedIndex = _state._temperatureUnit == QStringLiteral("°F") ? 1 : 0;
  unit.segmentWidth = 56;
  unit.height = 40;
  unit.onChanged = [this, now](int index) {
    const QString chosen = index == 1 ? QStringLiteral("°F") : QStringLiteral("°C");
    // Choosing the unit already in use must not run the conversion or cause a rebuild.
    if (chosen == now.unit) return;
    applyTemperature(vehicles::switchTemperatureUnit(now, chosen));
  };
  auto* unitSwitch = new QuillonSlider(unit);
  unitSwitch->setObjectName(QStringLiteral("wizard_temperature_unit"));
  header->addWidget(unitSwitch);
  column->addLayout(header);
  // Captures by reference, which is fine as long as it is called only within this method and not
  // stored in a handler.
  const auto endRow = [&](QuillonGlyph glyph, const QString& label, double value,
                          const QString& name) {
    auto* row = ui::row(8);
    row->addWidget(new ui::Glyph(ui::GlyphStyle{glyph, ui::foreground(light), 18}));
    row->addWidget(new ui::Text(label, 14, 600, ui::foreground(light)), 1);
    auto* shown = new ui::Text(toFixed(value, 0) + QLatin1Char(' ') + _state._temperatureUnit, 14,
                               700, ui::foreground(light));
    shown->setObjectName(name);
    row->addWidget(shown);
    return row;
  };
  column->addLayout(endRow(QuillonGlyph::Snowflake, t().minTemp(), _state._minTemperature,
                           QStringLiteral("temperature_min")));
  QuillonValueSliderOptions low;
  low.min = bounds.minLow;
  low.max = bounds.minHigh;
  // One step per whole degree: bounds of -30 and 10 would give 40 divisions.
  low.divisions = int(bounds.minHigh - bounds.minLow);
  // Only the thumb position is clamped to the bounds of the unit. The text above shows the value
  // from the state, and building the widget does not alter that value.
  low.value = std::clamp(_state._minTemperature, bounds.minLow, bounds.minHigh);
  low.activeColor = QColor(0x1E, 0x88, 0xE5);
  // The whole range goes in and a whole range comes back, so moving the lower limit is able to
  // change the upper one as well.
  low.onChanged = [this, now](double v) { applyTemperature(vehicles::moveMinTemperature(now, v)); };
  auto* lowSlider = new QuillonValueSlider(low);
  lowSlider->setObjectName(QStringLiteral("temperature_min_slider"));
  column->addWidget(lowSlider);
  column->addLayout(endRow(QuillonGlyph::Thermometer, t().maxTemp(), _state._maxTemperature,
                           QStringLiteral("temperature_max")));
  QuillonValueSliderOptions high;
  high.min = bounds.maxLow;
  high.max = bounds.maxHigh;
  high.divisions = int(bounds.maxHigh - bounds.maxLow);
  // The upper limit has bounds of its own, separate from those of the lower slider, and is clamped
  // for display in the same way.
  high.value = std::clamp(_state._maxTemperature, bounds.maxLow, bounds.maxHigh);
  high.activeColor = QColor(0xFB, 0x8C, 0x00);
  high.onChanged = [this, now](double v) {
    applyTemperature(vehicles::moveMaxTemperature(now, v));
  };
  auto* highSlider = new QuillonValueSlider(high);
  highSlider->setObjectName(QStringLiteral("temperature_max_slider"));
  column->addWidget(highSlider);
  ui::PanelStyle style;
  style.fill = ui::tint(light, 0.03);
  style.radius = 20;
  auto* panel = new ui::Panel(style);
  panel->column()->addLayout(column);
  panel->setObjectName(QStringLiteral("temperature_range"));
  return panel;
}

}  // namespace tellumo::app
