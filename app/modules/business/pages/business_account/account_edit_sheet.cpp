// The business details edit sheet: three pages (personal, business, visibility) sent in one
// profile update, and the size, country, dial-code and birthdate sheets it opens.
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "auth/pages/register/register_pager.h"
#include "modules/business/pages/business_account/account_edit_rules.h"
#include "modules/business/pages/business_account/account_group_parts.h"
#include "modules/business/pages/business_account/business_account_page.h"
#include "shared/services/app_localizations.h"
#include "shared/utils/clock.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/page_indicator.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_switch.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/quillon_wheel_date_picker.h"

namespace tellumo::app {

namespace {

using account_edit::EditCountry;
using account_edit::EditState;
using group_parts::line;
using group_parts::mutedInk;
using group_parts::Symbol;
using group_parts::SymbolBox;

// Marks a visibility row that is switched on, in its icon and the icon's ground.
const QColor kEditGreen(0x34, 0xC7, 0x59);
// Used for picker rows that are tinted instead of inverted, both for the ground and the check
// mark.
const QColor kEditBlue(0x0A, 0x84, 0xFF);
// Applies to moves started by the buttons or by the end of a drag; the page indicator passes a
// duration of its own.
constexpr int kPageMoveMs = 250;

// Without a page the share is taken of a height of 720, so 0.5 gives 360.
double editWindowShare(const QWidget* page, double share) {
  return page && page->window() ? page->window()->height() * share : 720.0 * share;
}

// Derived from the text color, so the card stands out from its background in both themes; the dark
// one gets twice the opacity.
QColor cardGround(const QWidget* context, bool isLight) {
  return QuillonTheme::withAlpha(QuillonTheme::textColor(context), isLight ? 0.05 : 0.1);
}

// The card adds no padding, because the contents passed in set margins of their own. Leaving
// `onTap` out gives a card without an action.
QWidget* groundCard(const QWidget* context, bool isLight, QWidget* content, int radius,
                    std::function<void()> onTap = {}) {
  return new QuillonCard(content, QuillonCardOptions{.padding = QMargins(),
                                                     .color = cardGround(context, isLight),
                                                     .borderRadius = radius,
                                                     .onTap = std::move(onTap)});
}

// A sheet of choices opened from the edit sheet: its column under the head, and the choice that
// goes to the caller once.
struct ChoiceSheet {
  QWidget* sheet;
  QVBoxLayout* column;
  // Shared by the closures of all rows, so they hold one callback between them. It outlives the
  // ChoiceSheet value, which is a local of the function that opens the picker.
  std::shared_ptr<BusinessAccountPage::TextChoice> onChosen;

  // A row's tap: the choice goes to the caller, then the sheet closes.
  [[nodiscard]] std::function<void()> choose(const QString& value, bool haptic) const {
    // Captures copies and not `this`, since the struct is gone by the time a row is tapped.
    return [shared = onChosen, value, guard = QPointer(sheet), haptic] {
      if (haptic) QuillonHaptics::lightImpact();
      // An empty callback is skipped and the sheet still closes. The caller's code runs first and
      // might bring the sheet down, hence the guard before closing.
      if (*shared) (*shared)(value);
      if (guard) group_parts::closeSheetOf(guard);
    };
  }
};

// Returns the sheet before it is shown: the caller adds its rows to `column` and then passes
// `sheet` to QuillonBottomSheet::show.
ChoiceSheet choiceSheet(const QString& name, QuillonGlyph glyph, const QString& title,
                        BusinessAccountPage::TextChoice onChosen) {
  auto* sheet = new QWidget();
  sheet->setObjectName(name);
  QVBoxLayout* column = group_parts::sheetColumn(sheet, Symbol{glyph}, title);
  return {sheet, column, std::make_shared<BusinessAccountPage::TextChoice>(std::move(onChosen))};
}

// The rows of a long choice, in a list that scrolls under the head.
QVBoxLayout* choiceRows(QWidget* list) {
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(4);
  return rows;
}

// One row of a picker sheet; the chosen one is drawn inverted (or tinted) with a check mark.
QWidget* pickerRow(QWidget* leading, const QString& label, const QString& trailing, bool chosen,
                   bool inverted, bool isLight, std::function<void()> onTap, const QString& name) {
  // Ink and ground are opposites, and an inverted row swaps them: in the light theme the chosen
  // row is black with white text.
  const QColor ink = isLight ? QColor(Qt::black) : QColor(Qt::white);
  const QColor ground = isLight ? QColor(Qt::white) : QColor(Qt::black);
  // A chosen row that is tinted keeps the normal ink, because its ground is just a faint blue.
  const QColor text = chosen && inverted ? ground : ink;
  auto* content = new QWidget();
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(14, 10, 14, 10);
  row->setSpacing(12);
  if (leading) row->addWidget(leading);
  // The label takes the spare width, which pushes the trailing text and the check mark to the
  // right edge.
  row->addWidget(line(label, 15, chosen ? 600 : 500, 1.0, text), 1);
  if (!trailing.isEmpty()) row->addWidget(line(trailing, 14, 500, 0.5, text));
  if (chosen) {
    row->addWidget(new SymbolBox(Symbol{QuillonGlyph::Check}, 22, 18,
                                 group_parts::fixedInk(inverted ? text : kEditBlue)));
  }
  // Left unset for a row that is not chosen, so the card gets no fill color from here.
  std::optional<QColor> fill;
  if (chosen) fill = inverted ? ink : QuillonTheme::withAlpha(kEditBlue, 0.14);
  auto* card = new QuillonCard(content, QuillonCardOptions{.padding = QMargins(),
                                                           .color = fill,
                                                           .borderRadius = 12,
                                                           .onTap = std::move(onTap)});
  card->setObjectName(name);
  // Makes the choice readable from the widget itself, without looking at its colors.
  card->setProperty("chosen", chosen);
  return card;
}

// The style is a function of the widget, so the text color is read from that widget and not fixed
// here.
QuillonTextLine* flagLine(const QString& flag, double size) {
  return new QuillonTextLine(flag, [size](const QWidget* w) {
    return QuillonTextStyle{size, 400, std::nullopt, QuillonTheme::textColor(w)};
  });
}

// The birthdate on wheels: Cancel, the title and Done over them.
class BirthdateWheelSheet final : public QWidget {
 public:
  // `start` is the date the wheels open on and `latest` the last one they offer. `onDone` gets the
  // date as text when Done is tapped; Cancel closes the sheet without calling it.
  BirthdateWheelSheet(const AppLocalizations& l10n, bool isLight, QDate start, QDate latest,
                      std::function<void(const QString&)> onDone) {
    setObjectName(QStringLiteral("edit_birthdate_sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 12);
    column->setSpacing(8);
    auto* bar = new QHBoxLayout();
    QPointer guard(this);
    auto* cancel = new QuillonButton(QuillonButtonOptions{
        .label = l10n.cancel(),
        .onPressed = [guard] { if (guard) group_parts::closeSheetOf(guard); },
        .isSecondary = true,
        .width = 96,
        .height = 36});
    cancel->setObjectName(QStringLiteral("birthdate_cancel"));
    auto* done = new QuillonButton(QuillonButtonOptions{
        .label = l10n.tr(QStringLiteral("Done")),
        .onPressed =
            [this, guard, onDone = std::move(onDone)] {
              if (!guard) return;
              // The same year-month-day form that editStateFromProfile leaves in the field, so
              // birthdateStart can read it when the wheels open again. The date is handed over
              // before the sheet closes.
              onDone(_picker->date().toString(QStringLiteral("yyyy-MM-dd")));
              group_parts::closeSheetOf(guard);
            },
        .width = 96,
        .height = 36});
    done->setObjectName(QStringLiteral("birthdate_done"));
    QuillonTextLine* title = line(l10n.birthdate(), 16, 600, 1.0);
    title->setAlignment(Qt::AlignCenter);
    bar->addWidget(cancel);
    bar->addWidget(title, 1);
    bar->addWidget(done);
    column->addLayout(bar);
    // Made after the Done button whose action reads it; that works because the action looks at the
    // member when tapped, not when it is created.
    _picker = new QuillonWheelDatePicker(start, QDate(1900, 1, 1), latest);
    _picker->setObjectName(QStringLiteral("birthdate_wheels"));
    QuillonWheelDatePickerStyle style;
    style.foreground = isLight ? QColor(Qt::black) : QColor(Qt::white);
    _picker->setPickerStyle(style);
    column->addWidget(_picker, 1);
    // Stays below the 360 that openBirthdatePicker allows as the greatest height.
    setFixedHeight(300);
  }

 private:
  QuillonWheelDatePicker* _picker;
};

}  // namespace

// The sheet's own state lives here and goes with it when it closes.
class PersonalEditSheet final : public QWidget {
 public:
  // The order of building matters. showPage uses the subtitle, the indicator and the button row,
  // and fillPrivacyPage uses its column, so these have to exist before the calls. `height` is cut
  // to whole pixels for sizeHint.
  PersonalEditSheet(BusinessAccountPage* page, EditState state, bool isLight, double height)
      : _page(page), _state(std::move(state)), _isLight(isLight), _height(int(height)) {
    setObjectName(QStringLiteral("personal_edit_sheet"));
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(page);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(10);
    column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(10);
    titleRow->addWidget(new SymbolBox(Symbol{QuillonGlyph::Person}, 28, 22, mutedInk(0.9)));
    titleRow->addWidget(line(l10n.editPersonalInfo(), 20, 700, 1.0), 1);
    column->addLayout(titleRow);
    // Starts empty; showPage writes the text for the page in view.
    _subtitle = line(QString(), 14, 500, 0.55);
    _subtitle->setObjectName(QStringLiteral("edit_page_subtitle"));
    column->addWidget(_subtitle);
    _pager = new RegisterPager();
    _pager->setObjectName(QStringLiteral("edit_pager"));
    // Built for three pages. A move asked for on the indicator goes to the pager with the duration
    // and curve that the indicator supplies.
    _indicator = new PageIndicator(0, 3, [this](int index, int ms, const QEasingCurve& curve) {
      _pager->animateToPage(index, ms, curve);
    });
    column->addWidget(_indicator, 0, Qt::AlignHCenter);
    // The order of the addPage calls fixes the page numbers: 0 personal, 1 business, 2 visibility.
    // showPage, the drag and the Back and Next buttons count on them.
    _pager->addPage(group_parts::scrolling(buildPersonalPage()));
    _pager->addPage(group_parts::scrolling(buildBusinessPage()));
    // Kept as a member, unlike the other two pages, because its rows are built anew after each
    // switch change.
    _privacy = new QWidget();
    _privacyColumn = pageColumn(_privacy);
    _pager->addPage(group_parts::scrolling(_privacy));
    fillPrivacyPage();
    column->addWidget(_pager, 1);
    // A press reaches this filter when it lands on the pager or when a child widget lets it
    // through, so fields and switches that take the press do not start a drag.
    _pager->installEventFilter(this);
    // Subtitle, indicator and buttons follow the pager's report, so a swipe and a button tap end
    // in the same update.
    connect(_pager, &RegisterPager::pageChanged, this, [this](int index) { showPage(index); });
    _buttons = new QHBoxLayout();
    _buttons->setSpacing(12);
    column->addLayout(_buttons);
    // The pages were added before the connection was made, so the first page's subtitle and
    // buttons are set by a direct call.
    showPage(0);
  }

  [[nodiscard]] int pageIndex() const { return _pageIndex; }
  // As high as the sheet may be: the pages are laid side by side and give no height of their
  // own, and each scrolls within what it gets.
  [[nodiscard]] QSize sizeHint() const override { return {QWidget::sizeHint().width(), _height}; }
  // Just starts the move; `_pageIndex` changes later, when the pager reports the new page. Callers
  // keep `index` within 0 to 2.
  void moveTo(int index) {
    _pager->animateToPage(index, kPageMoveMs, QEasingCurve(QEasingCurve::InOutCubic));
  }
  // The state with the fields as they are now.
  [[nodiscard]] EditState current() const {
    // The copy brings along what is picked and not typed: dial code, country, size and the
    // visibility switches, which are written to `_state` at once. Typed texts live in their fields
    // until they are read here, so a new text field needs a line below or its edits are lost on
    // save.
    EditState state = _state;
    state.firstName = _firstName->text();
    state.lastName = _lastName->text();
    state.email = _email->text();
    state.birthdate = _birthdate->text();
    state.businessName = _businessName->text();
    state.businessDescription = _description->text();
    state.businessWebsite = _website->text();
    state.street = _street->text();
    state.houseNumber = _number->text();
    state.postalCode = _postalCode->text();
    state.city = _city->text();
    state.state = _region->text();
    state.phoneNumber = _phone->text();
    return state;
  }

 protected:
  // Swiping the pages: a drag over the sheet's background follows the pointer and settles on
  // the nearer page (or the next one when flung past a fifth of the width).
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != _pager) return QWidget::eventFilter(watched, event);
    // Read in the three mouse cases alone, where the event really is a mouse event.
    const auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton) break;
        // A value here means that a drag is running; moves and releases without one go on to the
        // base class.
        _dragStart = mouse->position().x();
        // Positions are counted in pages, so 1.0 is the business page at rest.
        _dragOrigin = _pager->position();
        return true;
      case QEvent::MouseMove:
        // The width is the divisor in the next step, so a pager without width is left alone.
        if (!_dragStart || _pager->width() <= 0) break;
        // Pulling left moves on: with a width of 400, a pointer going from 300 to 200 takes the
        // position from 0 to 0.25.
        _pager->dragTo(_dragOrigin - (mouse->position().x() - *_dragStart) / _pager->width());
        return true;
      case QEvent::MouseButtonRelease: {
        if (!_dragStart) break;
        const double moved = _pager->position() - _dragOrigin;
        // A press can catch the pager between two pages, so the origin is rounded first: 0.6
        // counts as page 1.
        int target = int(std::lround(_dragOrigin));
        // Past a fifth of the width the target shifts by one page at most, however long the drag.
        // The 0.25 of the example leads to page 1, while 0.15 returns to page 0.
        if (moved > 0.2) target += 1;
        if (moved < -0.2) target -= 1;
        // Cleared before the move, so later pointer moves without a press no longer drag.
        _dragStart.reset();
        // Keeps a drag beyond the first or last page from asking for page -1 or 3.
        moveTo(std::clamp(target, 0, 2));
        return true;
      }
      default:
        break;
    }
    return QWidget::eventFilter(watched, event);
  }

 private:
  // A page of the pager: its column of cards.
  static QVBoxLayout* pageColumn(QWidget* page) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(10);
    return column;
  }

  // Fills in the page and theme for the free function of the same name. The `app::` is needed,
  // since the bare name would find this member.
  QWidget* groundCard(QWidget* content, int radius, std::function<void()> onTap = {}) {
    return app::groundCard(_page, _isLight, content, radius, std::move(onTap));
  }

  // `out` must not be null: the page's builder stores the new field there and the name is then set
  // through it. The name goes on the text field, not on the returned card.
  QWidget* field(const QString& label, const QString& text, QuillonGlyph icon,
                 QuillonKeyboardType keyboard, QuillonTextField** out, const char* name) {
    QWidget* card = _page->_buildEditableTextField(label, text, icon, _isLight, keyboard, out);
    (*out)->setObjectName(QString::fromLatin1(name));
    return card;
  }

  // Fills the first page from `_state` and keeps pointers to its fields for current() to read.
  QWidget* buildPersonalPage() {
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(_page);
    auto* body = new QWidget();
    QVBoxLayout* column = pageColumn(body);
    column->addWidget(field(l10n.firstName(), _state.firstName, QuillonGlyph::Person,
                            QuillonKeyboardType::Text, &_firstName, "edit_first_name"));
    column->addWidget(field(l10n.lastName(), _state.lastName, QuillonGlyph::Person,
                            QuillonKeyboardType::Text, &_lastName, "edit_last_name"));
    column->addWidget(field(l10n.email(), _state.email, QuillonGlyph::Mail,
                            QuillonKeyboardType::Email, &_email, "edit_email"));
    QWidget* birthdate = field(l10n.birthdate(), _state.birthdate, QuillonGlyph::Calendar,
                               QuillonKeyboardType::DateTime, &_birthdate, "edit_birthdate");
    // The date comes from the wheels only; a tap anywhere on the card opens them.
    if (_birthdate->lineEdit()) _birthdate->lineEdit()->setReadOnly(true);
    auto* birthdateTap = new QuillonTap(birthdate, QuillonTapOptions{.onTap = [this] {
                                          openBirthdatePicker();
                                        }});
    birthdateTap->setObjectName(QStringLiteral("edit_birthdate_tap"));
    // Lets clicks pass through the editor to the tap area around it; otherwise the editor would
    // catch them and the wheels would not open from there.
    _birthdate->editor()->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(birthdateTap);

    auto* phoneBox = new QWidget();
    auto* phoneColumn = new QVBoxLayout(phoneBox);
    phoneColumn->setContentsMargins(14, 10, 14, 12);
    phoneColumn->setSpacing(6);
    phoneColumn->addWidget(line(l10n.phone(), 12, 600, 0.55));
    auto* phoneRow = new QHBoxLayout();
    phoneRow->setSpacing(8);
    auto* chipContent = new QWidget();
    auto* chipRow = new QHBoxLayout(chipContent);
    chipRow->setContentsMargins(10, 8, 10, 8);
    chipRow->setSpacing(6);
    // Flag and code are kept as members because setDialCode rewrites both after a pick.
    _dialFlag = flagLine(account_edit::flagForDialCode(_state.dialCode), 18);
    _dialFlag->setObjectName(QStringLiteral("edit_dial_flag"));
    _dialText = line(_state.dialCode, 15, 600, 1.0);
    _dialText->setObjectName(QStringLiteral("edit_dial_code_text"));
    chipRow->addWidget(_dialFlag);
    chipRow->addWidget(_dialText, 1);
    chipRow->addWidget(new SymbolBox(Symbol{QuillonGlyph::ChevronDown}, 16, 14, mutedInk(0.5)));
    QPointer page = _page;
    // The dial code is read at the tap, so the picker marks the latest choice and not the one the
    // sheet opened with.
    auto* chip = groundCard(chipContent, 12, [this, page] {
      if (!page) return;
      // The pick arrives later, from another sheet, so this one is held by a guarded pointer and
      // checked before it is touched.
      QPointer self(this);
      page->_showCountryCodePicker(this, _isLight, account_edit::editCountries(), _state.dialCode,
                                   [self](const QString& code) {
                                     if (self) self->setDialCode(code);
                                   });
    });
    chip->setObjectName(QStringLiteral("edit_dial_code"));
    _phone = new QuillonTextField(
        QuillonTextFieldOptions{.hint = l10n.tr(QStringLiteral("123 456 7890")),
                                .keyboardType = QuillonKeyboardType::Phone});
    _phone->setObjectName(QStringLiteral("edit_phone"));
    // Holds the number without its dial code; saveFields puts the two together.
    _phone->setText(_state.phoneNumber);
    // The dial-code chip gets four tenths of the row's stretch and the number six.
    phoneRow->addWidget(chip, 4);
    phoneRow->addWidget(_phone, 6);
    phoneColumn->addLayout(phoneRow);
    column->addWidget(groundCard(phoneBox, 14));
    // Takes up the leftover height, so the cards stay together at the top.
    column->addStretch(1);
    return body;
  }

  // The caller creates `value` and keeps its pointer, which is how the card's text can change
  // after a pick.
  QWidget* choiceCard(QuillonGlyph icon, const QString& caption, QuillonTextLine* value,
                      std::function<void()> onTap, const char* name) {
    auto* content = new QWidget();
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(new SymbolBox(Symbol{icon}, 24, 20, mutedInk(0.6)));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(line(caption, 12, 600, 0.55));
    texts->addWidget(value);
    row->addLayout(texts, 1);
    row->addWidget(new SymbolBox(Symbol{QuillonGlyph::ChevronRight}, 18, 16, mutedInk(0.4)));
    QWidget* card = groundCard(content, 14, std::move(onTap));
    card->setObjectName(QString::fromLatin1(name));
    return card;
  }

  // A choice the page's own picker makes: the card shows it, a pick goes into `value` and the card.
  using Picker = void (BusinessAccountPage::*)(const QString&, bool,
                                               BusinessAccountPage::TextChoice);
  // `value` and `shown` point to members of this sheet, so they hold for as long as the sheet
  // does. The country and size cards differ in these pointers and in the page method passed as
  // `picker`.
  QWidget* pickerCard(QuillonGlyph icon, const QString& caption, QString* value,
                      QuillonTextLine** shown, Picker picker, const char* valueName,
                      const char* cardName) {
    *shown = line(*value, 15, 500, 1.0);
    (*shown)->setObjectName(QString::fromLatin1(valueName));
    QPointer page = _page;
    return choiceCard(
        icon, caption, *shown,
        [this, page, value, shown, picker] {
          if (!page) return;
          QPointer self(this);
          (page->*picker)(*value, _isLight, [self, value, shown](const QString& picked) {
            // Checked before either pointer is used, because both lead into the sheet.
            if (!self) return;
            *value = picked;
            (*shown)->setText(picked);
          });
        },
        cardName);
  }

  // Two fields side by side, sharing the width as `firstShare` to `secondShare`.
  static QHBoxLayout* fieldPair(QWidget* first, int firstShare, QWidget* second, int secondShare) {
    // Created without a parent; the page's column takes it over in addLayout.
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    row->addWidget(first, firstShare);
    row->addWidget(second, secondShare);
    return row;
  }

  // Typed fields are read back by current(), while the two picker cards at the end write straight
  // into `_state`.
  QWidget* buildBusinessPage() {
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(_page);
    auto* body = new QWidget();
    QVBoxLayout* column = pageColumn(body);
    column->addWidget(field(l10n.businessName(), _state.businessName, QuillonGlyph::Buildings,
                            QuillonKeyboardType::Text, &_businessName, "edit_business_name"));
    column->addWidget(field(l10n.businessDescription(), _state.businessDescription,
                            QuillonGlyph::Document, QuillonKeyboardType::Text, &_description,
                            "edit_business_description"));
    column->addWidget(field(l10n.businessWebsite(), _state.businessWebsite, QuillonGlyph::Globe,
                            QuillonKeyboardType::Url, &_website, "edit_business_website"));
    column->addLayout(fieldPair(field(l10n.street(), _state.street, QuillonGlyph::Pin,
                                      QuillonKeyboardType::Text, &_street, "edit_street"),
                                3,
                                field(l10n.numberLabel(), _state.houseNumber, QuillonGlyph::House,
                                      QuillonKeyboardType::Text, &_number, "edit_house_number"),
                                2));
    column->addLayout(fieldPair(field(l10n.zipCode(), _state.postalCode, QuillonGlyph::Mail,
                                      QuillonKeyboardType::Text, &_postalCode, "edit_postal_code"),
                                1,
                                field(l10n.city(), _state.city, QuillonGlyph::Buildings,
                                      QuillonKeyboardType::Text, &_city, "edit_city"),
                                1));
    // The state of the address is edited in `_region`; the member `_state` is the whole edit
    // state.
    column->addWidget(field(l10n.state(), _state.state, QuillonGlyph::Map,
                            QuillonKeyboardType::Text, &_region, "edit_state"));

    column->addWidget(pickerCard(QuillonGlyph::Globe, l10n.country(), &_state.country,
                                 &_countryValue, &BusinessAccountPage::_showCountrySelection,
                                 "edit_country_value", "edit_country_card"));
    column->addWidget(pickerCard(QuillonGlyph::Persons, l10n.businessSize(), &_state.businessSize,
                                 &_sizeValue, &BusinessAccountPage::_showBusinessSizeSelection,
                                 "edit_size_value", "edit_size_card"));
    column->addStretch(1);
    return body;
  }

  // Empties the page and builds its rows again from `_state`, both at the start and after each
  // switch change.
  void fillPrivacyPage() {
    while (QLayoutItem* item = _privacyColumn->takeAt(0)) {
      // Deleted later and not at once, because a refill can be started by the switch inside the
      // very row that is being removed. takeAt hands over the layout item alone, so the widget has
      // to be released separately.
      if (item->widget()) item->widget()->deleteLater();
      delete item;
    }
    // Leaves the third page empty; it still exists and still carries the Save button.
    if (!_state.supportsVisibility) return;
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(_page);
    // Titles, icons and kVisibilityKeys are matched by position, so the three lists need the same
    // order and length. A new key needs a row in each.
    const std::pair<QString, QString> texts[] = {
        {l10n.showBusinessPhone(), l10n.allowSeePhone()},
        {l10n.showBusinessEmail(), l10n.allowSeeEmail()},
        {l10n.showBusinessCompanyInfo(), l10n.allowSeeCompanyDetails()},
        {l10n.showBusinessSize(), l10n.allowSeeBusinessSize()},
        {l10n.showBusinessCountry(), l10n.allowSeeBusinessCountry()}};
    const QuillonGlyph icons[] = {QuillonGlyph::Phone, QuillonGlyph::Mail, QuillonGlyph::Buildings,
                                  QuillonGlyph::Persons, QuillonGlyph::Globe};
    for (std::size_t i = 0; i < account_edit::kVisibilityKeys.size(); ++i) {
      QWidget* row = _page->_buildVisibilityToggle(
          texts[i].first, texts[i].second, _state.visibility[i], icons[i], _isLight,
          [this, i](bool value) {
            // The value is stored first, since the refill draws the icon colors and the switch
            // from `_state`.
            _state.visibility[i] = value;
            fillPrivacyPage();
          });
      row->setObjectName(QStringLiteral("visibility_") +
                         QString::fromLatin1(account_edit::kVisibilityKeys[i]));
      _privacyColumn->addWidget(row);
    }
    _privacyColumn->addStretch(1);
  }

  // Changes the state and both parts of the chip together, so that what is shown is what
  // saveFields sends.
  void setDialCode(const QString& code) {
    _state.dialCode = code;
    _dialText->setText(code);
    _dialFlag->setText(account_edit::flagForDialCode(code));
  }

  // Opens the wheels on the date in the field, or on the fallback date when the field cannot be
  // read.
  void openBirthdatePicker() {
    if (!_page) return;
    // One reading of the clock serves both the fallback start and the last date offered, which is
    // today, so no future birthdate can be picked.
    const QDateTime now = Clock::now();
    QPointer self(this);
    auto* sheet = new BirthdateWheelSheet(
        AppLocalizations::ofOrEnglish(_page), _isLight,
        account_edit::birthdateStart(_birthdate->text(), now), now.date(),
        [self](const QString& date) {
          // Writing to the field is enough, as current() reads the birthdate from there.
          if (self) self->_birthdate->setText(date);
        });
    (void)QuillonBottomSheet::show(sheet, this, QuillonSheetOptions{.maxHeight = 360});
  }

  // Brings everything outside the pager in line with the page in view. Runs once from the
  // constructor and then on each page change.
  void showPage(int index) {
    _pageIndex = index;
    _indicator->setCurrentIndex(index);
    _subtitle->setText(index == 0   ? QStringLiteral("Personal details")
                       : index == 1 ? QStringLiteral("Business details")
                                    : QStringLiteral("Privacy & visibility"));
    while (QLayoutItem* item = _buttons->takeAt(0)) {
      // Deletion is put off because the page change can come from a tap on one of these buttons,
      // whose handler may still be running.
      if (item->widget()) item->widget()->deleteLater();
      delete item;
    }
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(_page);
    const double fill = std::numeric_limits<double>::infinity();
    // The first page has nothing to go back to, so its one button takes the whole row.
    if (index > 0) {
      auto* back = new QuillonButton(QuillonButtonOptions{
          .label = l10n.tr(QStringLiteral("Back")),
          .onPressed = [this] { moveTo(std::max(0, _pageIndex - 1)); },
          .isSecondary = true,
          .width = fill});
      back->setObjectName(QStringLiteral("edit_back"));
      _buttons->addWidget(back, 1);
    }
    QuillonButton* primary = nullptr;
    // Pages 0 and 1 lead on with Next; the last page saves the entries of all three at once.
    if (index < 2) {
      primary = new QuillonButton(QuillonButtonOptions{
          .label = QStringLiteral("Next"),
          .onPressed = [this] { moveTo(std::min(2, _pageIndex + 1)); },
          .width = fill});
      primary->setObjectName(QStringLiteral("edit_next"));
    } else {
      QPointer page = _page;
      // current() runs at the tap, so edits made after this button was built are included. The
      // sheet goes along as a guarded pointer because the update may finish after it has closed.
      primary = new QuillonButton(QuillonButtonOptions{
          .label = l10n.saveChanges(),
          .onPressed =
              [this, page] {
                if (page) {
                  page->_savePersonalDetails(account_edit::saveFields(current()),
                                             QPointer<QWidget>(this));
                }
              },
          .width = fill});
      primary->setObjectName(QStringLiteral("edit_save"));
    }
    // Next to Back the main button has twice the stretch, about two thirds of the row; alone it
    // fills the row.
    _buttons->addWidget(primary, index == 0 ? 1 : 2);
  }

  // Becomes null when the page is destroyed; the tap actions that open a picker or save check for
  // that.
  QPointer<BusinessAccountPage> _page;
  // Up to date for picked values and switches; typed texts are as they were at opening, and
  // current() supplies the present ones.
  EditState _state;
  bool _isLight;
  int _height;
  int _pageIndex = 0;
  std::optional<double> _dragStart;
  // Has a meaning only while `_dragStart` holds a value.
  double _dragOrigin = 0;
  RegisterPager* _pager;
  PageIndicator* _indicator;
  QuillonTextLine* _subtitle;
  QHBoxLayout* _buttons;
  QWidget* _privacy;
  QVBoxLayout* _privacyColumn;
  // These pointers are set while the constructor builds the pages, so the methods that run
  // afterwards use them without a null check.
  QuillonTextLine* _dialFlag = nullptr;
  QuillonTextLine* _dialText = nullptr;
  QuillonTextLine* _countryValue = nullptr;
  QuillonTextLine* _sizeValue = nullptr;
  QuillonTextField* _firstName = nullptr;
  QuillonTextField* _lastName = nullptr;
  QuillonTextField* _email = nullptr;
  QuillonTextField* _birthdate = nullptr;
  QuillonTextField* _phone = nullptr;
  QuillonTextField* _businessName = nullptr;
  QuillonTextField* _description = nullptr;
  QuillonTextField* _website = nullptr;
  QuillonTextField* _street = nullptr;
  QuillonTextField* _number = nullptr;
  QuillonTextField* _postalCode = nullptr;
  QuillonTextField* _city = nullptr;
  QuillonTextField* _region = nullptr;
};

// Opens the sheet on a copy of the profile: edits stay in the sheet until they are saved, and a
// reload of `_userData` does not alter what is being typed.
void BusinessAccountPage::_showPersonalEditModal(bool isLight) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // The stand-in records are no profile to edit: say so and try the real one again.
  if (!_hasRealProfile) {
    _showSafeNotification(l10n.unableToLoadAccountData(), true);
    _loadUserData();
    return;
  }
  EditState state = account_edit::editStateFromProfile(
      _userData, l10n.tr(account_edit::editBusinessSizes().first()));
  // One value serves as both the sheet's preferred height and its upper limit, so the two agree.
  const double height = editWindowShare(this, 0.92);
  auto* sheet = new PersonalEditSheet(this, std::move(state), isLight, height);
  _isEditingPersonal = true;
  _rebuild();
  // Not awaited: the coroutine starts at once, runs to its first wait and carries on by itself
  // when the sheet closes.
  _awaitPersonalEditSheet(sheet, height);
}

QCoro::Task<void> BusinessAccountPage::_awaitPersonalEditSheet(QWidget* sheet, double maxHeight) {
  // Taken before the wait, because the page can be destroyed while the sheet is open; after
  // resuming, members may be used only if it is still set.
  QPointer self(this);
  (void)co_await QuillonBottomSheet::show(sheet, this,
                                          QuillonSheetOptions{.maxHeight = maxHeight});
  if (!self) co_return;
  // Reached however the sheet was closed, by a save or by the user, so the editing flag does not
  // stay on.
  _isEditingPersonal = false;
  _rebuild();
}

// Both parameters are taken by value, since the coroutine goes on after its caller has returned
// and references could dangle.
QCoro::Task<void> BusinessAccountPage::_savePersonalDetails(Json fields, QPointer<QWidget> sheet) {
  QPointer self(this);
  const bool saved = co_await _updateUserData(std::move(fields));
  if (!self) co_return;
  // The profile is loaded again even after a refused update; `saved` keeps the outcome until then.
  co_await _loadUserData();
  // Each wait gives the page another chance to disappear, so the check is repeated.
  if (!self) co_return;
  // A refused update keeps the sheet and its entries; the update's banner says why.
  if (!saved) co_return;
  // The user may have closed the sheet during the update; the message is shown all the same.
  if (sheet) group_parts::closeSheetOf(sheet);
  _showSafeNotification(AppLocalizations::ofOrEnglish(this).personalInfoUpdated());
}

// Builds the card with its label, and hands the text field out through `field` for callers that
// read it later.
QWidget* BusinessAccountPage::_buildEditableTextField(const QString& label, const QString& text,
                                                      QuillonGlyph icon, bool isLight,
                                                      QuillonKeyboardType keyboard,
                                                      QuillonTextField** field) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(14, 10, 14, 12);
  column->setSpacing(6);
  column->addWidget(line(label, 12, 600, 0.55));
  // The hint is put together from the translated "Enter" and the label, so it needs no text of its
  // own for each field.
  auto* input = new QuillonTextField(QuillonTextFieldOptions{
      .hint = l10n.tr(QStringLiteral("Enter")) + QLatin1Char(' ') + label,
      .prefixIcon = QuillonIcon{icon},
      .keyboardType = keyboard});
  input->setText(text);
  // Long entries show from their start.
  if (input->lineEdit()) input->lineEdit()->setCursorPosition(0);
  column->addWidget(input);
  // The pointer is optional here; a caller that does not need the field may pass null.
  if (field) *field = input;
  return groundCard(this, isLight, content, 14);
}

// Draws one state of the switch. Icon and ground colors are fixed from `value` at build time, so a
// change shows in them only once the row is built again.
QWidget* BusinessAccountPage::_buildVisibilityToggle(const QString& title, const QString& subtitle,
                                                     bool value, QuillonGlyph icon, bool isLight,
                                                     std::function<void(bool)> onChanged) {
  auto* content = new QWidget();
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(12);
  const SymbolBox::Ink ink = value ? group_parts::fixedInk(kEditGreen) : mutedInk(0.5);
  const QColor ground =
      value ? QuillonTheme::withAlpha(kEditGreen, 0.15) : QuillonTheme::withAlpha(QColor(128, 128, 128), 0.14);
  row->addWidget(new SymbolBox(Symbol{icon}, 36, 20, ink, ground, 10));
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  texts->addWidget(line(title, 15, 600, 1.0));
  texts->addWidget(group_parts::paragraph(subtitle, 12, 0.55, false, this));
  row->addLayout(texts, 1);
  auto* toggle = new QuillonSwitch(value, std::move(onChanged), 40);
  // The switches share this name; it is the name of the surrounding row that tells them apart.
  toggle->setObjectName(QStringLiteral("visibility_switch"));
  row->addWidget(toggle);
  return groundCard(this, isLight, content, 14);
}

// Reports the pick through `onChosen` and changes nothing on the page itself.
void BusinessAccountPage::_showBusinessSizeSelection(const QString& current, bool isLight,
                                                     TextChoice onChosen) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const ChoiceSheet choice = choiceSheet(QStringLiteral("edit_size_sheet"), QuillonGlyph::Buildings,
                                         l10n.selectBusinessSize(), std::move(onChosen));
  // Read by the index of the size, so there must be at least as many icons as sizes.
  const QuillonGlyph icons[] = {QuillonGlyph::House, QuillonGlyph::Buildings, QuillonGlyph::Briefcase,
                                QuillonGlyph::Grid, QuillonGlyph::Buildings};
  const QStringList& sizes = account_edit::editBusinessSizes();
  for (int i = 0; i < sizes.size(); ++i) {
    const QString size = sizes[i];
    // Compared as exact text, so a current value that is not in the list leaves all rows unmarked.
    const bool chosen = size == current;
    // The chosen row is inverted, so its icon has to take the ground color to remain visible:
    // white in the light theme, black in the dark one.
    const QColor iconInk = chosen ? (isLight ? QColor(Qt::white) : QColor(Qt::black))
                                  : QuillonTheme::withAlpha(QuillonTheme::textColor(this), 0.6);
    choice.column->addWidget(pickerRow(
        new SymbolBox(Symbol{icons[i]}, 24, 20, group_parts::fixedInk(iconInk)), size, QString(),
        chosen, true, isLight, choice.choose(size, true), QStringLiteral("size_row_%1").arg(i)));
  }
  choice.column->addStretch(1);
  (void)QuillonBottomSheet::show(choice.sheet, this,
                                 QuillonSheetOptions{.maxHeight = editWindowShare(this, 0.5)});
}

// The country is handed back by name, which is also how the edit state stores it.
void BusinessAccountPage::_showCountrySelection(const QString& current, bool isLight,
                                                TextChoice onChosen) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const ChoiceSheet choice = choiceSheet(QStringLiteral("edit_country_sheet"), QuillonGlyph::Globe,
                                         l10n.selectCountry(), std::move(onChosen));
  auto* list = new QWidget();
  QVBoxLayout* rows = choiceRows(list);
  const std::vector<EditCountry>& countries = account_edit::editCountries();
  for (std::size_t i = 0; i < countries.size(); ++i) {
    const QString name = countries[i].name;
    // A country read from an address as "Deutschland" marks no row, since the table lists it as
    // "Germany".
    rows->addWidget(pickerRow(flagLine(countries[i].flag, 24), name, QString(), name == current,
                              true, isLight, choice.choose(name, true),
                              QStringLiteral("country_row_%1").arg(i)));
  }
  // The list takes the height left under the head and scrolls inside it, which keeps the title in
  // view.
  choice.column->addWidget(group_parts::scrolling(list), 1);
  (void)QuillonBottomSheet::show(choice.sheet, this,
                                 QuillonSheetOptions{.maxHeight = editWindowShare(this, 0.4)});
}

// `context` is the widget the sheet is opened on, here the edit sheet; with null the page itself
// is used.
void BusinessAccountPage::_showCountryCodePicker(QWidget* context, bool isLight,
                                                 const std::vector<EditCountry>& table,
                                                 const QString& current, TextChoice onChosen) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const ChoiceSheet choice =
      choiceSheet(QStringLiteral("edit_dial_code_sheet"), QuillonGlyph::Phone,
                  l10n.selectCountryCode(), std::move(onChosen));
  auto* list = new QWidget();
  QVBoxLayout* rows = choiceRows(list);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const QString code = table[i].dialCode;
    // Rows with the same code are marked together, so "+1" checks both US and CA. The chosen rows
    // are tinted and not inverted, and a pick gives no haptic.
    rows->addWidget(pickerRow(flagLine(table[i].flag, 20), table[i].isoCode, code, code == current,
                              false, isLight, choice.choose(code, false),
                              QStringLiteral("dial_row_%1").arg(i)));
  }
  choice.column->addWidget(group_parts::scrolling(list), 1);
  (void)QuillonBottomSheet::show(choice.sheet, context ? context : this,
                                 QuillonSheetOptions{.maxHeight = editWindowShare(this, 0.6)});
}

}  // namespace tellumo::app
