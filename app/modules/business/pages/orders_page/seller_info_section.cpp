// The seller information section of the details sheet, its date picker and the self-managed
// shipping confirmation.
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "modules/business/pages/orders_page/order_details_sheet.h"
#include "modules/business/pages/orders_page/orders_page.h"
#include "modules/business/pages/orders_page/orders_rules.h"
#include "modules/business/pages/orders_page/orders_widgets.h"
#include "modules/business/pages/orders_page/seller_info_rules.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/utils/shown_text.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_section_header.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_wheel_date_picker.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// The leading FF is the alpha byte and the other six digits are the colour. Orange marks what is
// still open, green what is done, and blue the plain notes.
const QColor kSellerInfoOrange(0xFFFF9800);
const QColor kSellerInfoGreen(0xFF43A047);
const QColor kSellerInfoBlue(0xFF1E88E5);

// Text that wraps, plain (texts come from the tables and the server).
QLabel* sellerInfoWrapped(const QString& text, double size, int weight,
                          std::optional<QColor> color = std::nullopt) {
  auto* label = new QLabel(shown_text::bounded(text, shown_text::kBlock));
  // QLabel would otherwise guess the format, and a text holding tags such as <b> would be drawn as
  // markup instead of as written.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  QuillonTextStyle{size, weight, std::nullopt, QColor()}.applyTo(label);
  // Set after applyTo, so a given colour has the last word over the text style. Without one the
  // label keeps the palette the style left it.
  if (color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, *color);
    label->setPalette(palette);
  }
  return label;
}

// A tinted note: the glyph and the text take the full colour, and the card behind them the same
// colour at 12 %, so one argument sets the whole look.
QWidget* sellerInfoNote(const QString& text, QColor color, QuillonGlyph glyph) {
  auto* host = new QWidget();
  QHBoxLayout* row = ordersRow(host, 10, QMargins(14, 12, 14, 12));
  row->addWidget(new OrdersGlyph(glyph, 18, 1.0, color), 0, Qt::AlignTop);
  // The stretch gives the text all the width the glyph leaves, which is what lets it wrap inside
  // the card.
  row->addWidget(sellerInfoWrapped(text, 13, 500, color), 1);
  // The card adds no padding of its own because the row already carries the 14 and 12 pixel
  // margins; setting both would inset the text twice.
  return new QuillonCard(host, QuillonCardOptions{.padding = QMargins(),
                                                  .color = QuillonTheme::withAlpha(color, 0.12),
                                                  .borderRadius = 14});
}

// One row of a step list. The layout takes over `leading`, so a caller passes a fresh widget and
// must not use it in two rows. It is aligned to the top so that it stays beside the title when the
// description wraps over several lines.
QWidget* sellerInfoStep(QWidget* leading, const QString& title, const QString& description) {
  auto* host = new QWidget();
  QHBoxLayout* row = ordersRow(host, 12, QMargins(14, 12, 14, 12));
  row->addWidget(leading, 0, Qt::AlignTop);
  auto* texts = new QWidget();
  QVBoxLayout* column = ordersColumn(texts, 3);
  column->addWidget(ordersText(title, 15, 700, 1.0));
  column->addWidget(sellerInfoWrapped(description, 13, 400));
  row->addWidget(texts, 1);
  return host;
}

// A numbered circle of the confirmation's steps.
QWidget* sellerInfoNumber(int number, QColor color) {
  // The callback ignores the widget it is handed and returns the same white and `color` pair, so
  // the circle looks alike in the light and the dark theme.
  return ordersPill(
      QString::number(number), 13, 700,
      [color](const QWidget*) { return std::pair(QColor(Qt::white), color); },
      QMargins(10, 5, 10, 5));
}

// A white glyph on a solid tile: a glyph of 22 with margins of 10 on both sides makes a square of
// about 42.
QWidget* sellerInfoSquare(QuillonGlyph glyph, QColor color) {
  auto* tile = new QWidget();
  QHBoxLayout* row = ordersRow(tile, 0, QMargins(10, 10, 10, 10));
  row->addWidget(new OrdersGlyph(glyph, 22, 1.0, QColor(Qt::white)));
  return new QuillonCard(
      tile, QuillonCardOptions{.padding = QMargins(), .color = color, .borderRadius = 12});
}

// Joins the rows into one card and takes them over. `context` is only asked for the theme's fill
// colour; it does not become the parent of the card.
QWidget* sellerInfoRows(const QList<QWidget*>& rows, const QWidget* context) {
  auto* host = new QWidget();
  QVBoxLayout* column = ordersColumn(host, 0);
  for (int i = 0; i < rows.size(); ++i) {
    // The divider goes in front of every row but the first, so three rows get two dividers and
    // neither outer edge of the card has one.
    if (i > 0) column->addWidget(new QuillonDivider(QuillonDividerOptions{}));
    column->addWidget(rows[i]);
  }
  return new QuillonCard(host, QuillonCardOptions{.padding = QMargins(),
                                                  .color = QuillonTheme::fillColor(context),
                                                  .borderRadius = 16});
}

}  // namespace

// The one formatter for this section. The date fields hold text made by it, pickDate compares
// against it and saveSellerInfo hands it to isoForBackend, so these places have to keep using the
// same one.
QString OrderDetailsSheet::formatDate(const QDate& date) const {
  return AppSettings::instance().formatDate(date);
}

// Replaces all four form values at once and then rebuilds. The inputs read their text only while
// they are built, so without the rebuild the old values would stay on screen.
void OrderDetailsSheet::setFormValues(orders::DateFieldValue bestBefore,
                                      orders::DateFieldValue production, QString batch,
                                      QString notes) {
  _bestBefore = std::move(bestBefore);
  _production = std::move(production);
  _batchNumber = std::move(batch);
  _sellerNotes = std::move(notes);
  rebuild();
}

void OrderDetailsSheet::updateShown(const std::function<void(Json&)>& change) {
  // `change` edits the entry in place. The index is used as it is, so _currentIndex must point at
  // an existing entry of _family when this is called.
  change(_family[size_t(_currentIndex)]);
  rebuild();
}

// An input bound straight to a string: `value` supplies the starting text and receives every edit.
// The field keeps the bare pointer, so the string must live at least as long as the field; the
// callers here pass members of the sheet.
QWidget* OrderDetailsSheet::buildTextField(const QString& label, int glyph, QString* value,
                                           int maxLines, const char* name) {
  auto* host = new QWidget();
  QVBoxLayout* column = ordersColumn(host, 12);
  auto* labelRow = new QWidget();
  QHBoxLayout* row = ordersRow(labelRow, 8);
  row->addWidget(new OrdersGlyph(QuillonGlyph(glyph), 18, 0.7));
  row->addWidget(ordersText(label, 14, 600, 1.0));
  row->addStretch(1);
  column->addWidget(labelRow);
  QuillonTextFieldOptions options;
  options.maxLines = maxLines;
  options.initialValue = *value;
  // Typing changes the string and does not call rebuild(), which would replace the input under the
  // seller's cursor. The next rebuild picks the text up again through initialValue.
  options.onChanged = [value](const QString& text) { *value = text; };
  auto* field = new QuillonTextField(options);
  field->setObjectName(QString::fromLatin1(name));
  column->addWidget(field);
  return host;
}

// `field` chooses the value: 0 is the best-before date, anything else the production date.
// pickDate uses the same rule, so the number can be handed on unchanged.
QWidget* OrderDetailsSheet::buildDateField(const QString& label, int glyph, int field,
                                           const char* name) {
  orders::DateFieldValue& value = field == 0 ? _bestBefore : _production;
  auto* host = new QWidget();
  QVBoxLayout* column = ordersColumn(host, 12);
  auto* labelRow = new QWidget();
  QHBoxLayout* row = ordersRow(labelRow, 8);
  row->addWidget(new OrdersGlyph(QuillonGlyph(glyph), 18, 0.7));
  row->addWidget(ordersText(label, 14, 600, 1.0));
  row->addStretch(1);
  column->addWidget(labelRow);
  QuillonTextFieldOptions options;
  options.readOnly = true;
  options.initialValue = value.text;
  auto* input = new QuillonTextField(options);
  input->setObjectName(QString::fromLatin1(name));
  // Only the picker writes the field: no typing.
  input->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Keeps the keyboard out as well: the input cannot be reached with Tab or hold a cursor.
  input->setFocusPolicy(Qt::NoFocus);
  column->addWidget(input);
  QPointer self(this);
  // The tap area wraps the label and the input. As the input lets mouse events through, a press on
  // it lands here and opens the picker.
  auto* tap = new QuillonTap(host, QuillonTapOptions{.onTap = [self, field] {
                               if (self) self->pickDate(field);
                             }});
  // The input and its tap area get separate names, for example "field_production" and
  // "field_production_tap", so each can be found by itself.
  tap->setObjectName(QString::fromLatin1(name) + QStringLiteral("_tap"));
  return tap;
}

// Opens the wheel picker in a bottom sheet, waits for its answer and writes the chosen date into
// the field. The details sheet may be destroyed during the wait, so members are touched afterwards
// only once `self` has been checked.
QCoro::Task<void> OrderDetailsSheet::pickDate(int field) {
  QPointer self(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(_page ? (QWidget*)_page : this);
  orders::DateFieldValue& value = field == 0 ? _bestBefore : _production;
  // The starting date is found in three tries, each overriding the one before: today, then a date
  // isoStatedDate reads from the text, then the held date. The held date counts only while the
  // text is still its formatted form, so a text that was replaced since wins over an old date.
  QDate start = Clock::now().date();
  if (const auto held = orders::isoStatedDate(value.text)) start = *held;
  if (value.date && value.text == formatDate(*value.date)) start = *value.date;

  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("date_picker_sheet"));
  QWidget* window = _page ? _page->window() : this->window();
  // 40 % of the window but at least 320 pixels: a window 1000 high gives 400, while one 700 high
  // would give 280 and gets 320.
  content->setFixedHeight(std::max(320, int(window->height() * 0.4)));
  QVBoxLayout* column = ordersColumn(content, 14, QMargins(24, 0, 24, 24));
  column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  auto* titleRow = new QWidget();
  QHBoxLayout* row = ordersRow(titleRow, 10);
  row->addWidget(new OrdersGlyph(QuillonGlyph::Calendar, 22, 1.0));
  row->addWidget(ordersText(field == 0 ? l10n.bestBefore() : l10n.productionDate(), 22, 700, 1.0));
  row->addStretch(1);
  column->addWidget(titleRow);
  // The wheels need a valid date to stand on, so an invalid start falls back to 1 January 2026,
  // which lies inside the range of 2020 to 2030 passed with it.
  auto* picker = new QuillonWheelDatePicker(start.isValid() ? start : QDate(2026, 1, 1),
                                            QDate(2020, 1, 1), QDate(2030, 12, 31));
  picker->setObjectName(QStringLiteral("date_picker"));
  const bool light = _isLight;
  QuillonWheelDatePickerStyle wheels;
  wheels.foreground = light ? QColor(Qt::black) : QColor(Qt::white);
  picker->setPickerStyle(wheels);
  column->addWidget(picker, 1);
  auto* confirm = new QuillonButton(QuillonButtonOptions{
      .label = l10n.confirm(),
      .onPressed =
          [picker] {
            // The scope is looked up at the press, not while the content is built, because the
            // content is not inside a bottom sheet until show() has placed it.
            if (auto* scope = QuillonBottomSheetScope::of(picker)) {
              // The answer travels as ISO text, such as "2027-04-30", so reading it back does not
              // depend on the date format chosen in the settings.
              scope->closeSheet(Json(picker->date().toString(Qt::ISODate).toStdString()));
            }
          },
      .backgroundColor = light ? QColor(Qt::black) : QColor(Qt::white),
      .foregroundColor = light ? QColor(Qt::white) : QColor(Qt::black)});
  confirm->setObjectName(QStringLiteral("date_confirm"));
  column->addWidget(confirm);

  const Json picked = co_await QuillonBottomSheet::show(content, _page ? (QWidget*)_page : this);
  // `self` is tested first because everything below uses members. An answer that is not a string
  // leaves the field as it was.
  if (!self || !picked.is_string()) co_return;
  const QDate date =
      QDate::fromString(QString::fromStdString(picked.get<std::string>()), Qt::ISODate);
  if (!date.isValid()) co_return;
  // Chosen again from the members after the check on `self`, rather than relying on the reference
  // taken before the wait.
  orders::DateFieldValue& target = field == 0 ? _bestBefore : _production;
  // Date and text are set as a pair. If they drifted apart, the next pickDate would no longer
  // recognise the held date and would start from another one.
  target.date = date;
  target.text = formatDate(date);
  // The input is read-only and shows its initialValue, so the new date appears only once the
  // section is built again.
  rebuild();
}

// Builds one of two bodies under a common header: plain rows when the record says the information
// is complete, otherwise the form with its save button. The form shows the sheet's own members,
// not the record's fields, so unsaved input survives a rebuild.
QWidget* OrderDetailsSheet::buildSellerInfoSection(const Json& shownRecord) {
  // The save button captures this copy, so a press passes on the record as it stood when the
  // section was built, even if the shown one has changed since.
  const Json record = shownRecord;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(_page ? (QWidget*)_page : this);
  const Json* completedValue = json::first(record, {"seller_info_completed"});
  // Only the number 1 counts as complete. A missing field, the text "1" or the number 2 all leave
  // the form open.
  const bool complete =
      completedValue && completedValue->is_number() && completedValue->get<double>() == 1.0;
  auto* section = new QWidget();
  section->setObjectName(QStringLiteral("seller_info_section"));
  QVBoxLayout* column = ordersColumn(section, 14, QMargins(16, 16, 16, 16));
  // Stays null for a complete record, and the header is then given no trailing widget.
  QWidget* badge = nullptr;
  if (!complete) {
    badge = ordersPill(
        l10n.required(), 11, 700,
        [](const QWidget*) { return std::pair(QColor(Qt::white), kSellerInfoOrange); },
        QMargins(10, 3, 10, 3));
    badge->setObjectName(QStringLiteral("seller_info_required"));
  }
  column->addWidget(new QuillonSectionHeader(QuillonSectionHeaderOptions{
      .title = l10n.sellerInformation(),
      .subtitle = complete ? QString() : l10n.completeToProcessOrder(),
      .leading = complete
                     ? new OrdersGlyph(QuillonGlyph::CheckCircleFilled, 20, 1.0, kSellerInfoGreen)
                     : new OrdersGlyph(QuillonGlyph::Pencil, 20, 1.0, kSellerInfoOrange),
      .trailing = badge}));

  // Lets formatDisplayDate use the sheet's own date format without knowing the sheet. It is called
  // while the rows are being built, so capturing `this` needs no guard.
  const auto format = [this](const QDate& date) { return formatDate(date); };
  if (complete) {
    QList<QWidget*> rows;
    rows << buildInfoDisplayRow(
        QStringLiteral("Best Before Date (MHD)"),
        orders::formatDisplayDate(json::firstText(record, {"best_before_date"}), format),
        int(QuillonGlyph::Calendar), "info_best_before");
    rows << buildInfoDisplayRow(
        l10n.productionDate(),
        orders::formatDisplayDate(json::firstText(record, {"production_date"}), format),
        int(QuillonGlyph::Buildings), "info_production");
    // A missing batch number becomes an empty text and the row is still shown, unlike the notes
    // below.
    rows << buildInfoDisplayRow(l10n.batchNumber(),
                                json::firstText(record, {"batch_number"}).value_or(QString()),
                                int(QuillonGlyph::Box), "info_batch");
    const QString notes = json::firstText(record, {"seller_notes"}).value_or(QString());
    // Notes are optional, so their row is left out when there are none: the card then has three
    // rows instead of four.
    if (!notes.isEmpty()) {
      rows << buildInfoDisplayRow(l10n.notes(), notes, int(QuillonGlyph::Document), "info_notes");
    }
    column->addWidget(sellerInfoRows(rows, this));
  } else {
    // The 0 here and the 1 below are the field numbers that buildDateField and pickDate turn into
    // _bestBefore and _production.
    column->addWidget(
        buildDateField(l10n.bestBefore(), int(QuillonGlyph::Calendar), 0, "field_best_before"));
    column->addWidget(
        buildDateField(l10n.productionDate(), int(QuillonGlyph::Buildings), 1, "field_production"));
    // The address of the member goes into the input, so saveSellerInfo finds the latest typing in
    // _batchNumber without asking the widget.
    column->addWidget(buildTextField(l10n.batchNumber(), int(QuillonGlyph::Box), &_batchNumber, 1,
                                     "field_batch"));
    column->addWidget(buildTextField(l10n.notesOptional(), int(QuillonGlyph::Document),
                                     &_sellerNotes, 3, "field_notes"));
    QPointer self(this);
    auto* save =
        new QuillonButton(QuillonButtonOptions{.label = l10n.saveAndContinue(),
                                               .onPressed =
                                                   [self, record] {
                                                     // The press does nothing once the sheet is gone. The
                                                     // values to save are read from the members at this
                                                     // moment, while the record is the captured copy.
                                                     if (self) self->saveSellerInfo(record);
                                                   },
                                               .backgroundColor = kSellerInfoGreen,
                                               .foregroundColor = QColor(Qt::white),
                                               .leadingIcon = QuillonIcon{QuillonGlyph::Check}});
    save->setObjectName(QStringLiteral("seller_info_save"));
    column->addWidget(save);
  }
  return new QuillonCard(section, QuillonCardOptions{.padding = QMargins(),
                                                     .color = QuillonTheme::fillColor(this),
                                                     .borderRadius = 18});
}

// Checks first, then hands over: an unpaid waiting charge stops the save, then an empty required
// field does, and only after both is the body built and given to the page. Each stop shows a
// message and leaves the form as it is.
void OrderDetailsSheet::saveSellerInfo(const Json& record) {
  if (!_page) return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(_page);
  // Tested before the fields, so a seller with both problems hears about the charge first. The
  // message carries the amount in the currency format of the settings.
  if (const auto charge = orders::blockingWaitingCharge(record)) {
    TopNotification::error(_page, l10n.waitingCharges() + QStringLiteral(" — ") +
                                      AppSettings::instance().formatCurrency(*charge) +
                                      QLatin1Char(' ') + l10n.mustBePaidFirst());
    return;
  }
  // The dates are judged by their text, so a value set through setFormValues without a picked date
  // counts as filled in. The notes may stay empty.
  if (_bestBefore.text.isEmpty() || _production.text.isEmpty() || _batchNumber.isEmpty()) {
    TopNotification::error(_page, l10n.pleaseFillInAllRequiredFields());
    return;
  }
  const auto format = [this](const QDate& date) { return formatDate(date); };
  // isoForBackend gets the same formatter that pickDate wrote the text with, because the fields
  // hold display text while the body needs the backend's form.
  Json body = orders::sellerInfoBody(record, _bestBefore.isoForBackend(format),
                                     _production.isoForBackend(format), _batchNumber, _sellerNotes);
  // The page receives a guarded pointer, which turns null if this sheet is destroyed before the
  // save ends; the page has to check it before use.
  _page->_saveSellerInfo(record, std::move(body), QPointer<OrderDetailsSheet>(this));
}

// Shows where a self-shipped order stands: a green step for what is done and an orange one for
// what is pending, with a blue note below. It has no buttons and reads nothing from the record;
// its texts are all localized.
QWidget* OrderDetailsSheet::buildSelfShippedWaitingCard() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(_page ? (QWidget*)_page : this);
  auto* host = new QWidget();
  host->setObjectName(QStringLiteral("self_shipped_waiting"));
  QVBoxLayout* column = ordersColumn(host, 12, QMargins(16, 16, 16, 16));
  auto* top = new QWidget();
  QHBoxLayout* row = ordersRow(top, 12);
  row->addWidget(sellerInfoSquare(QuillonGlyph::CubeBoxFilled, kSellerInfoOrange));
  auto* texts = new QWidget();
  QVBoxLayout* titles = ordersColumn(texts, 2);
  titles->addWidget(ordersText(l10n.selfShipWaitingTitle(), 17, 700, 1.0));
  titles->addWidget(ordersText(l10n.selfShipWaitingSubtitle(), 13, 500, 0.5));
  row->addWidget(texts, 1);
  column->addWidget(top);
  column->addWidget(new QuillonDivider(QuillonDividerOptions{}));
  // Takes a glyph as its leading widget where the confirmation uses numbered circles;
  // sellerInfoStep accepts either.
  column->addWidget(
      sellerInfoStep(new OrdersGlyph(QuillonGlyph::CheckCircleFilled, 22, 1.0, kSellerInfoGreen),
                     l10n.selfShipStepDoneTitle(), l10n.selfShipStepDoneDesc()));
  column->addWidget(new QuillonDivider(QuillonDividerOptions{}));
  column->addWidget(sellerInfoStep(new OrdersGlyph(QuillonGlyph::Clock, 22, 1.0, kSellerInfoOrange),
                                   l10n.selfShipStepPendingTitle(),
                                   l10n.selfShipStepPendingDesc()));
  column->addWidget(
      sellerInfoNote(l10n.selfShipTellumoNote(), kSellerInfoBlue, QuillonGlyph::Info));
  return new QuillonCard(
      host, QuillonCardOptions{
                .padding = QMargins(), .color = QuillonTheme::fillColor(this), .borderRadius = 18});
}

// Builds the content of the question only. Its buttons close the surrounding bottom sheet with
// true or false, and onShippingSwitchChanged, which shows it, acts on that answer.
QWidget* OrderDetailsSheet::buildSelfShipConfirmation() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(_page ? (QWidget*)_page : this);
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("self_ship_confirmation"));
  QVBoxLayout* outer = ordersColumn(content, 0);
  outer->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  auto* scroll = new QScrollArea();
  applyQuillonScrollBars(scroll);
  scroll->setFrameShape(QFrame::NoFrame);
  // The body follows the width of the viewport, so the long texts wrap and the sheet scrolls
  // vertically when they need more room.
  scroll->setWidgetResizable(true);
  // Neither the area nor its viewport paints a ground, so the one behind them shows through.
  scroll->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  auto* body = new QWidget();
  QVBoxLayout* column = ordersColumn(body, 16, QMargins(24, 8, 24, 24));
  auto* top = new QWidget();
  QHBoxLayout* row = ordersRow(top, 12);
  row->addWidget(sellerInfoSquare(QuillonGlyph::CubeBox, kSellerInfoOrange));
  auto* texts = new QWidget();
  QVBoxLayout* titles = ordersColumn(texts, 2);
  titles->addWidget(ordersText(l10n.selfShipTitle(), 22, 700, 1.0));
  titles->addWidget(ordersText(l10n.selfShipSubtitle(), 13, 500, 0.5));
  row->addWidget(texts, 1);
  column->addWidget(top);
  column->addWidget(
      sellerInfoNote(l10n.selfShipPlatformNote(), kSellerInfoBlue, QuillonGlyph::Info));
  // The three steps are numbered in order; the last one is green because it is the end of the
  // process, the two before it orange.
  column->addWidget(
      sellerInfoRows({sellerInfoStep(sellerInfoNumber(1, kSellerInfoOrange),
                                     l10n.selfShipStep1Title(), l10n.selfShipStep1Desc()),
                      sellerInfoStep(sellerInfoNumber(2, kSellerInfoOrange),
                                     l10n.selfShipStep2Title(), l10n.selfShipStep2Desc()),
                      sellerInfoStep(sellerInfoNumber(3, kSellerInfoGreen),
                                     l10n.selfShipStep3Title(), l10n.selfShipStep3Desc())},
                     this));
  column->addWidget(
      sellerInfoNote(l10n.selfShipWarning(), kSellerInfoOrange, QuillonGlyph::Warning));
  // The buttons search for their bottom sheet from this widget when pressed. At this point it has
  // no sheet around it yet, so the scope could not be fetched here.
  QWidget* anchor = content;
  auto* yes = new QuillonButton(
      QuillonButtonOptions{.label = l10n.selfShipConfirmButton(),
                           .onPressed =
                               [anchor] {
                                 if (auto* s = QuillonBottomSheetScope::of(anchor))
                                   s->closeSheet(true);
                               },
                           .backgroundColor = kSellerInfoOrange,
                           .foregroundColor = QColor(Qt::white),
                           .leadingIcon = QuillonIcon{QuillonGlyph::Check}});
  yes->setObjectName(QStringLiteral("self_ship_yes"));
  column->addWidget(yes);
  auto* no = new QuillonButton(
      QuillonButtonOptions{.label = l10n.cancel(),
                           .onPressed =
                               [anchor] {
                                 // An explicit false. The caller goes on only with a true answer,
                                 // so this ends the same way as an answer that is not a boolean.
                                 if (auto* s = QuillonBottomSheetScope::of(anchor))
                                   s->closeSheet(false);
                               },
                           .isSecondary = true});
  no->setObjectName(QStringLiteral("self_ship_cancel"));
  column->addWidget(no);
  // Takes up the spare height, so in a tall sheet the buttons stay under the text instead of being
  // spread out.
  column->addStretch(1);
  scroll->setWidget(body);
  outer->addWidget(scroll, 1);
  return content;
}

// Handles switching off only, and in a fixed order: ask the seller, let the page make the change,
// then update the shown record. The record is written last, so a refused or failed change leaves
// it untouched.
QCoro::Task<void> OrderDetailsSheet::onShippingSwitchChanged(bool value) {
  QPointer self(this);
  // Turning the switch on is not handled here, and without a page nobody could carry the change
  // out.
  if (value || !_page) co_return;
  QuillonHaptics::mediumImpact();
  const Json answer = co_await QuillonBottomSheet::show(buildSelfShipConfirmation(), this);
  // Both the sheet and the page may have gone while the question was open, so both are tested
  // again. `self` comes first because _page is a member of it.
  if (!self || !answer.is_boolean() || !answer.get<bool>() || !_page) co_return;
  // Read after the wait, so the id belongs to the record shown now.
  const QString id = orders::orderIdText(shown());
  if (!orders::isRealOrderId(id)) co_return;
  // A local guarded copy, so the call below goes through a pointer that does not depend on this
  // sheet's members.
  QPointer<OrdersPage> page = _page;
  const bool switched = co_await page->_toggleMovexaShipping(id, false);
  if (!self || !switched) co_return;
  // Stores the number 0, not false, and updateShown then rebuilds the sheet from the changed
  // record.
  updateShown([](Json& record) { record["movexa"] = 0; });
}

}  // namespace tellumo::app
