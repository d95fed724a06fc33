/*
 * Lays out the sheet once in the constructor and runs its two jobs, loading the kept code and
 * saving a new one. Colours, title and the save button's options are set by refreshLook(), which
 * runs again when the sheet is shown or its palette, parent or language changes. Both jobs are
 * coroutines that may outlast the sheet, so each holds a QPointer to it and checks it after its
 * co_await. _saving ties the buttons to the save: while it is true, refresh is disabled and save
 * has no press handler.
 */
#include "shared/widgets/two_factor_setup_bottom_sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "shared/services/app_localizations.h"
#include "shared/services/two_factor_service.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

enum class SheetGlyph { Shield, Info };

// The shield and information glyphs, painted in the theme's text colour.
class GlyphBox final : public QWidget {
 public:
  GlyphBox(SheetGlyph glyph, int size) : _glyph(glyph) { setFixedSize(size, size); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = QuillonTheme::textColor(this);
    // The shapes below are drawn on a 24 by 24 grid. A 28-pixel box scales them by 28 / 24, which
    // also widens the 1.8 pen to 2.1 pixels.
    const double s = width() / 24.0;
    p.scale(s, s);
    QPen pen(ink, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    if (_glyph == SheetGlyph::Shield) {
      QPainterPath shield;
      shield.moveTo(12, 2.5);
      shield.lineTo(19.5, 5.5);
      shield.cubicTo(19.5, 13, 16.5, 18.5, 12, 21.5);
      shield.cubicTo(7.5, 18.5, 4.5, 13, 4.5, 5.5);
      shield.closeSubpath();
      p.drawPath(shield);
      p.drawPolyline(QPolygonF({QPointF(8.8, 12), QPointF(11, 14.2), QPointF(15.4, 9.6)}));
    } else {
      p.drawEllipse(QPointF(12, 12), 9, 9);
      p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
      // The dot is filled without a pen, as an outline 1.8 wide would nearly double its 1.1
      // radius.
      p.setBrush(ink);
      p.setPen(Qt::NoPen);
      p.drawEllipse(QPointF(12, 7.8), 1.1, 1.1);
    }
  }

 private:
  SheetGlyph _glyph;
};

class NotesBox final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // A faint tint of the text colour rather than a fixed grey, so the box stands out on light and
    // dark sheets alike.
    p.setBrush(QuillonTheme::withAlpha(QuillonTheme::textColor(this), 0.05));
    p.drawRoundedRect(QRectF(rect()), 20, 20);
  }
};

// Changes one role in a copy of the label's palette and keeps the others. The resulting
// PaletteChange goes to the label, not up to the sheet, so calling this from refreshLook() does
// not start refreshLook() again.
void setInk(QLabel* label, const QColor& color) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
}

// Plain text is set explicitly because QLabel otherwise guesses the format and could read a text
// as markup. The label starts without a parent; the layout it is added to gives it one.
QLabel* plainLabel() {
  auto* label = new QLabel();
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

TwoFactorSetupBottomSheet::TwoFactorSetupBottomSheet(bool isEnabled, QWidget* parent)
    : QWidget(parent),
      _isEnabled(isEnabled),
      _title(plainLabel()),
      _subtitle(plainLabel()),
      _close(nullptr),
      _field(nullptr),
      _notes(new NotesBox()),
      _notesTitle(plainLabel()),
      _notesText(plainLabel()) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new DragHandle());

  auto* header = new QHBoxLayout();
  header->setSpacing(0);
  auto* shield = new GlyphBox(SheetGlyph::Shield, 28);
  // Kept in a list so that refreshLook() can repaint the glyphs when the theme changes.
  _glyphs << shield;
  header->addWidget(shield, 0, Qt::AlignVCenter);
  header->addSpacing(12);
  auto* titles = new QVBoxLayout();
  titles->setSpacing(2);
  _title->setWordWrap(true);
  titles->addWidget(_title);
  _subtitle->setText(QStringLiteral("Enter an 8-digit numeric code"));
  titles->addWidget(_subtitle);
  header->addLayout(titles, 1);
  QuillonIconButtonOptions closeLook;
  closeLook.isSecondary = true;
  closeLook.size = 36;
  _close = QuillonButton::icon(
      QuillonIcon{QuillonGlyph::Close, 20, {}, {}}, [this]() { closeSheet(); }, closeLook);
  header->addWidget(_close, 0, Qt::AlignVCenter);
  column->addLayout(header);
  column->addSpacing(24);

  QuillonTextFieldOptions field;
  field.hint = QStringLiteral("12345678");
  field.keyboardType = QuillonKeyboardType::Number;
  field.inputFormatters = {quillonDigitsOnly(), quillonLengthLimit(8)};
  field.maxLines = 1;
  field.maxLength = 8;
  field.textAlign = Qt::AlignCenter;
  field.autofocus = false;
  field.textCapitalization = QuillonCapitalization::None;
  // The code is a secret: masked, and shown only on request.
  field.obscureText = true;
  field.showObscureToggle = true;
  _field = new QuillonTextField(field);
  column->addWidget(_field);
  column->addSpacing(24);

  auto* notesColumn = new QVBoxLayout(_notes);
  notesColumn->setContentsMargins(16, 16, 16, 16);
  notesColumn->setSpacing(0);
  auto* notesHeader = new QHBoxLayout();
  notesHeader->setSpacing(8);
  auto* info = new GlyphBox(SheetGlyph::Info, 20);
  _glyphs << info;
  notesHeader->addWidget(info);
  _notesTitle->setText(QStringLiteral("Important Notes:"));
  notesHeader->addWidget(_notesTitle, 1);
  notesColumn->addLayout(notesHeader);
  notesColumn->addSpacing(8);
  _notesText->setWordWrap(true);
  _notesText->setText(
      QStringLiteral("\u2022 Code must be exactly 8 digits (0-9 only)\n"
                     "\u2022 Remember this code well\n"
                     "\u2022 You will need it for every login\n"
                     "\u2022 Use the refresh button to generate a random code"));
  notesColumn->addWidget(_notesText);
  column->addWidget(_notes);
  column->addSpacing(24);

  // The controls the notes speak of: a random code, and saving the code.
  auto* bottom = new QHBoxLayout();
  bottom->setSpacing(0);
  QuillonIconButtonOptions roundLook;
  roundLook.isSecondary = true;
  roundLook.size = 48;
  _refresh = QuillonButton::icon(
      QuillonIcon{QuillonGlyph::Refresh, 22, {}, {}},
      [this]() {
        // Ignored during a save, so a press cannot swap the shown code for one other than that
        // being sent.
        if (!_saving) _generateCode();
      },
      roundLook);
  _refresh->setObjectName(QStringLiteral("two_factor_refresh"));
  bottom->addWidget(_refresh, 0);
  bottom->addSpacing(12);
  _save = new QuillonButton();
  _save->setObjectName(QStringLiteral("two_factor_save"));
  bottom->addWidget(_save, 1);
  column->addLayout(bottom);
  column->addStretch(1);

  // Must come after all the widgets are made: it touches every label, and the save button gets its
  // label and press handler only through it.
  refreshLook();
  // The returned task is dropped on purpose: a QCoro task starts at once and goes on by itself,
  // filling the field when the read completes.
  if (_isEnabled) loadLocalCode();
}

QString TwoFactorSetupBottomSheet::titleText() const {
  const AppLocalizations* l10n = AppLocalizations::of(this);
  if (_isEnabled) return l10n ? l10n->change2FACode() : QStringLiteral("Change 2FA Code");
  return l10n ? l10n->enableTwoFactorAuth() : QStringLiteral("Enable Two-Factor Authentication");
}

// Only replaces the field's text; the code reaches the service when _saveCode() runs.
void TwoFactorSetupBottomSheet::_generateCode() {
  _field->setText(TwoFactorService::randomCode());
  _field->setObscured(false);
}

QCoro::Task<void> TwoFactorSetupBottomSheet::_saveCode() {
  QPointer<TwoFactorSetupBottomSheet> self(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // Copied before the wait, so typing during the save does not alter the code being sent.
  const QString code = _field->text();
  // Only the length is checked here. An empty field or 7 digits end in the error message, with the
  // sheet still open and _saving untouched.
  if (code.size() != 8) {
    TopNotification::error(this, l10n.enter2FACode());
    co_return;
  }
  // Set before refreshButtons(), which reads it to show the loading state and withhold the
  // handler, so a second press cannot start a second save.
  _saving = true;
  refreshButtons();
  const std::optional<QString> failure = co_await TwoFactorService::enableTwoFactor(code);
  // The sheet may have been deleted during the wait, and then no member may be touched. The call
  // has still run to its end; its outcome is just not shown.
  if (!self) co_return;
  // Cleared ahead of the check for failure, so the buttons come back either way and the user can
  // try again.
  _saving = false;
  refreshButtons();
  // A value here means failure and holds the text to append; an empty optional means success.
  if (failure) {
    TopNotification::error(this, l10n.failedEnable2FA() + QStringLiteral(": ") + *failure);
    co_return;
  }
  TopNotification::success(this, l10n.twoFAEnabledSuccess());
  closeSheet();
}

void TwoFactorSetupBottomSheet::refreshButtons() {
  if (!_refresh || !_save) return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  QPointer<TwoFactorSetupBottomSheet> self(this);
  _refresh->setEnabled(!_saving);
  QuillonButtonOptions save;
  save.label = l10n.save();
  save.height = 48;
  save.isLoading = _saving;
  if (!_saving) {
    // The options are built anew on each call, so while saving the handler simply stays empty. It
    // captures a QPointer because the button's options may hold it longer than this call lasts.
    save.onPressed = [self] {
      if (self) (void)self->_saveCode();
    };
  }
  _save->setOptions(save);
}

QCoro::Task<void> TwoFactorSetupBottomSheet::loadLocalCode() {
  QPointer<TwoFactorSetupBottomSheet> self(this);
  const std::optional<QString> code = co_await TwoFactorService::getLocalTwoFactorCode();
  // With no kept code the field stays as it was. Unlike _generateCode(), this path does not unmask
  // the field.
  if (!self || !code) co_return;
  _field->setText(*code);
}

void TwoFactorSetupBottomSheet::refreshLook() {
  const QColor ink = QuillonTheme::textColor(this);
  QuillonTextStyle{20, 700, {}, {}}.applyTo(_title);
  setInk(_title, ink);
  _title->setText(titleText());
  QuillonTextStyle{14, 400, {}, {}}.applyTo(_subtitle);
  // The theme's text colour: a fixed black would vanish on the dark sheet.
  setInk(_subtitle, QuillonTheme::withAlpha(ink, 0.5));
  QuillonTextStyle{14, 700, {}, {}}.applyTo(_notesTitle);
  setInk(_notesTitle, ink);
  QuillonTextStyle{12, 400, {}, {}}.applyTo(_notesText);
  setInk(_notesText, QuillonTheme::withAlpha(ink, 0.7));
  // The glyphs and the notes box read the theme colour while painting, so a repaint is enough for
  // them.
  for (QWidget* glyph : _glyphs) glyph->update();
  _notes->update();
  refreshButtons();
}

void TwoFactorSetupBottomSheet::closeSheet() {
  if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(this)) scope->closeSheet();
}

void TwoFactorSetupBottomSheet::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // show() creates the sheet without a parent, so the theme and texts looked up in the constructor
  // must be looked up again once it has one.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange ||
      event->type() == QEvent::LanguageChange) {
    refreshLook();
  }
}

void TwoFactorSetupBottomSheet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refreshLook();
}

QCoro::Task<void> TwoFactorSetupBottomSheet::show(QWidget* context, bool isEnabled) {
  QuillonSheetOptions options;
  options.isDismissible = true;
  options.enableDrag = true;
  co_await QuillonBottomSheet::show(new TwoFactorSetupBottomSheet(isEnabled), context, options);
}

}  // namespace tellumo::app

#include "moc_two_factor_setup_bottom_sheet.cpp"
