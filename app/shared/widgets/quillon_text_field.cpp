/*
 * Builds a themed text input around either a QLineEdit or a QPlainTextEdit, with optional label,
 * icons, suffix, counter and error line. build() creates the widgets from the options, and
 * setOptions() tears them down and builds again, carrying the text over. User edits pass through
 * onUserEdit(), which runs the formatters against the last accepted value, writes back what they
 * changed and then notifies the owner. Focus is watched through an event filter on the editor and
 * drives an animated level that the surface reads for its outline.
 */
#include "shared/widgets/quillon_text_field.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "shared/widgets/quillon_animated_value.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_text_line.h"

namespace tellumo::app {

namespace {

constexpr int kIconBoxMin = 40;
const QColor kErrorColor(0xFF, 0x3B, 0x30);

QColor muted(const QWidget* w) { return QuillonTheme::withAlpha(QuillonTheme::textColor(w), 0.5); }

// Hidden text shows each character as a bullet, whatever the platform style prefers.
class BulletStyle final : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* ret) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return 0x2022;
    // No delay means a typed character is masked at once, without first showing in clear.
    if (hint == SH_LineEdit_PasswordMaskDelay) return 0;
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }
};

// A glyph in the muted colour (or the icon's own), centred in a box at least 40 wide.
class PrefixIcon final : public QWidget {
 public:
  explicit PrefixIcon(QuillonIcon icon) : _icon(std::move(icon)) {
    setFixedWidth(kIconBoxMin);
    // Presses fall through to the surface, which then focuses the editor.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintQuillonIcon(p, _icon, QRectF(rect()).center(), 20, muted(this));
  }

 private:
  QuillonIcon _icon;
};

}  // namespace

// The rounded surface the editor sits on; it paints fill and focus outline.
class QuillonTextFieldSurface final : public QWidget {
 public:
  explicit QuillonTextFieldSurface(QuillonTextField* field) : QWidget(field), _field(field) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = QuillonTheme::inputSurfaceBorderRadius;
    // The pen lies just inside the box, so a one-pixel edge covers whole pixels.
    const double inset = _field->outlineWidth() / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath shape;
    shape.addRoundedRect(box, r, r);
    p.fillPath(shape, _field->surfaceFillColor());
    const QColor outline = _field->outlineColor();
    if (outline.alpha() > 0) {
      p.setPen(QPen(outline, _field->outlineWidth()));
      p.drawPath(shape);
    }
  }

  // Presses arrive here from the padding and the prefix icon; the editor handles those on its own
  // area.
  void mousePressEvent(QMouseEvent* event) override {
    // A press on the surface's padding focuses the editor, as a click on the text would.
    if (QWidget* editor = _field->editor(); editor && editor->isEnabled()) {
      editor->setFocus(Qt::MouseFocusReason);
    }
    QWidget::mousePressEvent(event);
  }

 private:
  QuillonTextField* _field;
};

// Keeps ASCII digits and moves the cursor back by the characters dropped before it: "a1b2" with
// the cursor at 3 becomes "12" with the cursor after the 1.
QuillonInputFormatter quillonDigitsOnly() {
  return [](const QuillonEditValue&, const QuillonEditValue& after) {
    QuillonEditValue out;
    for (int i = 0; i < after.text.size(); ++i) {
      // isDigit() also accepts digits of other scripts, so the code point check narrows it to 0-9.
      if (after.text[i].isDigit() && after.text[i].unicode() < 128) {
        out.text += after.text[i];
        if (i < after.cursor) ++out.cursor;
      }
    }
    return out;
  };
}

// Cuts text to maxLength, except that a text already at the limit is left as it was. With a limit
// of 5, "abc" growing to "abcdefg" becomes "abcde", while typing inside "hello" changes nothing
// instead of pushing out its last letter.
QuillonInputFormatter quillonLengthLimit(int maxLength) {
  return [maxLength](const QuillonEditValue& before, const QuillonEditValue& after) {
    if (after.text.size() <= maxLength) return after;
    // A paste that would overflow keeps the old text when that already fits.
    if (before.text.size() <= maxLength && after.text.size() > before.text.size() &&
        before.text.size() == maxLength) {
      return before;
    }
    return QuillonEditValue{after.text.left(maxLength), std::min<int>(after.cursor, maxLength)};
  };
}

QuillonTextField::QuillonTextField(QuillonTextFieldOptions options, QWidget* parent)
    : QWidget(parent),
      _options(std::move(options)),
      _obscured(_options.obscureText),
      _focusLevel(new QuillonAnimatedValue(0, 200, QEasingCurve::OutCubic, this)) {
  connect(_focusLevel, &QuillonAnimatedValue::changed, this, [this] {
    if (_surface) _surface->update();
  });
  // The editor must exist before the initial text can go in. That text is applied in the
  // constructor alone; setOptions() keeps the current text instead.
  build();
  if (_options.initialValue) setText(*_options.initialValue);
}

QuillonTextField::~QuillonTextField() {
  // The editors go before the proxy style they use.
  delete _surface;
  _surface = nullptr;
  _line = nullptr;
  _plain = nullptr;
  delete _styleOwner;
}

// Hidden text always gets the single-line editor, because QPlainTextEdit has no echo mode.
// Otherwise any maxLines but 1 is multi-line, including 0 for no upper limit.
bool QuillonTextField::isMultiLine() const {
  return !_options.obscureText && _options.maxLines != 1;
}

QuillonKeyboardType QuillonTextField::resolvedKeyboardType() const {
  if (_options.keyboardType) return *_options.keyboardType;
  return _options.maxLines == 1 ? QuillonKeyboardType::Text : QuillonKeyboardType::Multiline;
}

// An explicit action wins. Otherwise single-line and numeric fields finish on Enter, so a Number
// field with maxLines 3 gives Done, while a plain one with maxLines 3 gives Newline.
QuillonInputAction QuillonTextField::resolvedInputAction() const {
  if (_options.textInputAction) return *_options.textInputAction;
  const auto k = _options.keyboardType;
  const bool numeric =
      k && (*k == QuillonKeyboardType::Number || *k == QuillonKeyboardType::Phone ||
            *k == QuillonKeyboardType::DateTime || *k == QuillonKeyboardType::Decimal ||
            *k == QuillonKeyboardType::SignedDecimal);
  return _options.maxLines == 1 || numeric ? QuillonInputAction::Done : QuillonInputAction::Newline;
}

QuillonTextStyle QuillonTextField::resolvedTextStyle() const {
  QuillonTextStyle s = _options.style.value_or(QuillonTheme::inputStyle(this));
  if (!s.color.isValid()) s.color = QuillonTheme::textColor(this);
  return s;
}

// A caller's hint style is used whole apart from the colour; without one, the theme's hint style
// takes size, weight and spacing from the text style. applyLook() uses just the colour of the
// result.
QuillonTextStyle QuillonTextField::resolvedHintStyle() const {
  QuillonTextStyle h;
  if (_options.hintStyle) {
    h = *_options.hintStyle;
    if (!h.color.isValid()) h.color = QuillonTheme::hintColor(this, 0.3);
  } else {
    const QuillonTextStyle text = resolvedTextStyle();
    h = QuillonTheme::inputHintStyle(this);
    h.pixelSize = text.pixelSize;
    h.weight = text.weight;
    h.letterSpacing = text.letterSpacing;
  }
  // The hint is the only text an empty field shows: it stays readable on the field's surface.
  const QColor ground = QuillonTheme::surfaceColor(this);
  // The fill may be translucent, so contrast is judged against the fill laid over the ground, not
  // the fill alone.
  h.color = QuillonTheme::readableOn(h.color, QuillonTheme::composite(surfaceFillColor(), ground));
  return h;
}

// filled = false wins over a given fillColor. Without a fillColor the surface is tinted only in
// the light theme.
QColor QuillonTextField::surfaceFillColor() const {
  if (!_options.filled) return Qt::transparent;
  if (_options.fillColor) return *_options.fillColor;
  return QuillonTheme::isLight(this) ? QuillonTheme::withAlpha(Qt::black, 0.05)
                                     : QColor(Qt::transparent);
}

QColor QuillonTextField::outlineColor() const {
  const QColor base = QuillonTheme::isLight(this) ? QColor(Qt::black) : QColor(Qt::white);
  const double focus = _focusLevel->value();
  // A filled field keeps an edge that tells it from the ground (3:1) at rest; the focus
  // outline is stronger still. A field without a surface shows none at rest.
  const double rest = _options.filled ? restOutlineAlpha() : 0.0;
  // Blends from the resting alpha to the focus alpha. An unfilled field starts from 0, where the
  // surface skips the stroke, and at level 0.5 has half of kFocusOutlineAlpha.
  return QuillonTheme::withAlpha(base, rest + (kFocusOutlineAlpha - rest) * focus);
}

double QuillonTextField::restOutlineAlpha() const {
  const QColor ground = QuillonTheme::surfaceColor(this);
  const QColor base = QuillonTheme::isLight(this) ? QColor(Qt::black) : QColor(Qt::white);
  return QuillonTheme::readableOn(QuillonTheme::withAlpha(base, 0.2), ground,
                                  QuillonTheme::kPartContrast + 0.3)
      .alphaF();
}

// The width affects painting alone: the surface insets its shape by half of it, so the layout does
// not move as focus fades in.
double QuillonTextField::outlineWidth() const {
  return kRestOutlineWidth + (kFocusOutlineWidth - kRestOutlineWidth) * _focusLevel->value();
}

// After build() exactly one of the two editors exists. Both pointers are null during a rebuild, so
// callers that can run then have to check the result.
QWidget* QuillonTextField::editor() const {
  return _line ? static_cast<QWidget*>(_line) : static_cast<QWidget*>(_plain);
}

QString QuillonTextField::text() const {
  if (_line) return _line->text();
  if (_plain) return _plain->toPlainText();
  return {};
}

// Sets the text from code, without formatters, textEdited or onChanged. The flag is needed for
// QPlainTextEdit, whose textChanged also fires for setPlainText(); the textEdited signal of
// QLineEdit fires for user edits only.
void QuillonTextField::setText(const QString& text) {
  _applyingFormat = true;
  if (_line) _line->setText(text);
  if (_plain) _plain->setPlainText(text);
  _applyingFormat = false;
  // Becomes the "before" value that formatters see at the next edit.
  _last = {text, static_cast<int>(text.size())};
  refreshUnderline();
  fitLines();
}

void QuillonTextField::setOptions(QuillonTextFieldOptions options) {
  const QString keep = text();
  const bool obscureChanged = options.obscureText != _options.obscureText;
  _options = std::move(options);
  // A rebuild with the same obscureText keeps what the user chose with the eye button.
  if (obscureChanged) _obscured = _options.obscureText;
  // The editor, eye button and icons are children of the surface and die with it, so their
  // pointers are only cleared. The label and under line belong to the field and are deleted
  // separately.
  delete _surface;
  _surface = nullptr;
  _line = nullptr;
  _plain = nullptr;
  _eye = nullptr;
  delete _label;
  _label = nullptr;
  delete _under;
  _under = nullptr;
  // The old layout has to go before build(), as a QWidget does not accept a second one.
  delete layout();
  build();
  setText(keep);
}

void QuillonTextField::build() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (!_options.label.isEmpty()) {
    _label = new QuillonTextLine(_options.label, [](const QWidget* w) {
      return QuillonTextStyle{13, 600, -0.2, QuillonTheme::hintColor(w, 0.6)};
    });
    auto* labelRow = new QHBoxLayout;
    labelRow->setContentsMargins(4, 0, 0, 8);
    labelRow->addWidget(_label);
    column->addLayout(labelRow);
  }

  _surface = new QuillonTextFieldSurface(this);
  auto* row = new QHBoxLayout(_surface);
  const QMargins pad = _options.contentPadding.value_or(QMargins(16, 14, 16, 14));
  row->setSpacing(0);
  const bool hasTrailing = _options.showObscureToggle || _options.suffixIcon;
  // Vertical padding belongs to the editor, so a 36 eye button sits inside it rather than
  // adding to the height.
  row->setContentsMargins(_options.prefixIcon.isNull() ? pad.left() : 0, 0,
                          hasTrailing ? 0 : pad.right(), 0);
  auto* editorBox = new QVBoxLayout;
  editorBox->setContentsMargins(0, pad.top(), 0, pad.bottom());
  editorBox->setSpacing(0);
  if (!_options.prefixIcon.isNull()) row->addWidget(new PrefixIcon(_options.prefixIcon));

  if (isMultiLine()) {
    _plain = new QPlainTextEdit(_surface);
    _plain->setFrameShape(QFrame::NoFrame);
    _plain->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    _plain->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _plain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Removes the document's own margin, so the padding of editorBox alone places the text.
    _plain->document()->setDocumentMargin(0);
    _plain->setPlaceholderText(_options.hint);
    _plain->setReadOnly(_options.readOnly);
    // Tab moves the focus instead of typing a tab character. submit() depends on this too when it
    // sends a Tab for the Next action.
    _plain->setTabChangesFocus(true);
    _plain->viewport()->setAutoFillBackground(false);
    _plain->setAutoFillBackground(false);
    // textChanged also fires when code sets the text, so onUserEdit() checks _applyingFormat
    // first.
    connect(_plain, &QPlainTextEdit::textChanged, this, &QuillonTextField::onUserEdit);
    editorBox->addWidget(_plain);
  } else {
    _line = new QLineEdit(_surface);
    _line->setFrame(false);
    _line->setPlaceholderText(_options.hint);
    _line->setReadOnly(_options.readOnly);
    _line->setAlignment(_options.textAlign | Qt::AlignVCenter);
    _line->setAutoFillBackground(false);
    // QLineEdit enforces the limit itself; the multi-line editor has no such setting and gets it
    // in onUserEdit().
    if (_options.maxLength) _line->setMaxLength(*_options.maxLength);
    // The toggle alone is reason enough for the bullet style, since setObscured() can turn masking
    // on later without a rebuild.
    if (_options.obscureText || _options.showObscureToggle) {
      auto* style = new BulletStyle;
      // QWidget::setStyle() takes no ownership, so the pointer is kept for the destructor.
      _styleOwner = style;
      _line->setStyle(style);
    }
    connect(_line, &QLineEdit::textEdited, this, &QuillonTextField::onUserEdit);
    connect(_line, &QLineEdit::returnPressed, this, &QuillonTextField::submit);
    editorBox->addWidget(_line);
  }
  row->addLayout(editorBox, 1);
  // The filter reports focus changes for both editors and catches Enter for the multi-line one;
  // QLineEdit signals Enter through returnPressed.
  editor()->installEventFilter(this);
  editor()->setEnabled(_options.enabled);
  // Calling setFocus() on the field lands in the editor.
  setFocusProxy(editor());

  if (!_options.suffixText.isEmpty()) {
    const auto suffixStyle = _options.suffixStyle;
    auto* suffix = new QuillonTextLine(_options.suffixText, [this, suffixStyle](const QWidget*) {
      return suffixStyle.value_or(resolvedTextStyle());
    });
    suffix->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(suffix, 0, Qt::AlignVCenter);
  }
  // The eye button takes precedence: with the toggle on, suffixIcon is not placed. At its minimum
  // width of 44 the box has a 4 margin on the right, leaving 40 for the 36 button, 2 on each side.
  if (_options.showObscureToggle) {
    _eye = QuillonButton::icon({}, [this] { setObscured(!_obscured); },
                               {.foregroundColor = muted(this), .isSecondary = true, .size = 36});
    // Reachable by Tab, but a click does not take the focus away from the editor.
    _eye->setFocusPolicy(Qt::TabFocus);
    auto* box = new QWidget;
    box->setMinimumWidth(kIconBoxMin + 4);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 4, 0);
    boxLayout->addWidget(_eye, 0, Qt::AlignCenter);
    row->addWidget(box, 0, Qt::AlignVCenter);
  } else if (_options.suffixIcon) {
    // Raises a narrow icon to 40 and leaves a wider one alone: 24 becomes 40, 60 stays 60.
    _options.suffixIcon->setMinimumWidth(
        std::max(kIconBoxMin, _options.suffixIcon->minimumWidth()));
    row->addWidget(_options.suffixIcon, 0, Qt::AlignVCenter);
  }
  column->addWidget(_surface);

  // The style depends on _error when it is asked for, so one line serves as both red error and
  // plain counter.
  _under = new QuillonTextLine({}, [this](const QWidget* w) {
    if (_error) return QuillonTextStyle{12, 500, std::nullopt, kErrorColor};
    return QuillonTheme::bodySmall(w);
  });
  _under->setContentsMargins(0, 0, 0, 0);
  auto* underRow = new QHBoxLayout;
  underRow->setContentsMargins(12, 4, 12, 0);
  underRow->addWidget(_under);
  column->addLayout(underRow);
  // The height follows the content; spare vertical space in the parent does not stretch the field.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  applyLook();
  updateEye();
  refreshUnderline();
  fitLines();
}

void QuillonTextField::applyLook() {
  const QuillonTextStyle text = resolvedTextStyle();
  const QuillonTextStyle hint = resolvedHintStyle();
  QWidget* ed = editor();
  text.applyTo(ed);
  QPalette pal = ed->palette();
  QColor shown = text.color;
  if (!_options.enabled) shown = QuillonTheme::withAlpha(shown, 0.5);
  // All three groups are set, so the colours do not shift when the window loses focus or the field
  // is disabled; disabling is shown by the halved alpha alone.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    pal.setColor(group, QPalette::Text, shown);
    pal.setColor(group, QPalette::PlaceholderText, hint.color);
    pal.setColor(group, QPalette::Base, Qt::transparent);
    pal.setColor(group, QPalette::Window, Qt::transparent);
  }
  ed->setPalette(pal);
  if (_plain) _plain->viewport()->setPalette(pal);
  if (_line) _line->setEchoMode(_obscured ? QLineEdit::Password : QLineEdit::Normal);
  if (_plain) {
    QTextOption opt = _plain->document()->defaultTextOption();
    opt.setAlignment(_options.textAlign);
    _plain->document()->setDefaultTextOption(opt);
  }
  if (_eye) {
    QuillonButtonOptions o = _eye->options();
    o.foregroundColor = muted(this);
    _eye->setOptions(o);
  }
  // The font may have changed, and the editor height is derived from it.
  fitLines();
}

void QuillonTextField::updateEye() {
  if (!_eye) return;
  // The glyph shows the present state, while the tooltip names what a click will do.
  _eye->setIcon({_obscured ? QuillonGlyph::EyeSlash : QuillonGlyph::Eye, 20.0, std::nullopt, {}});
  _eye->setToolTip(_obscured ? tr("Show") : tr("Hide"));
}

// Switches the echo mode in place, without a rebuild, and leaves _options.obscureText as the owner
// set it.
void QuillonTextField::setObscured(bool obscured) {
  _obscured = obscured;
  if (_line) _line->setEchoMode(_obscured ? QLineEdit::Password : QLineEdit::Normal);
  updateEye();
}

void QuillonTextField::fitLines() {
  if (!_plain) {
    if (_line) {
      const QFontMetricsF fm(_line->font());
      _line->setFixedHeight(static_cast<int>(std::ceil(fm.height())) + 2);
    }
    return;
  }
  const QFontMetricsF fm(_plain->font());
  // For QPlainTextEdit the document height is counted in lines, not pixels, and wrapped lines
  // count too.
  const int lines = std::max(1, static_cast<int>(_plain->document()->size().height()));
  const int minLines = _options.minLines.value_or(1);
  const int maxLines = _options.maxLines <= 0 ? lines : _options.maxLines;
  // With minLines 2 and maxLines 5, one line shows as 2, three as 3 and nine as 5 with scrolling.
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires.
  const int shown = std::clamp(lines, minLines, std::max(minLines, maxLines));
  _plain->setFixedHeight(static_cast<int>(std::ceil(fm.lineSpacing() * shown)) + 4);
}

void QuillonTextField::onUserEdit() {
  // Writing formatted text back below fires textChanged again in the multi-line editor; without
  // this check the method would re-enter itself.
  if (_applyingFormat) return;
  QuillonEditValue after;
  if (_line) {
    after = {_line->text(), _line->cursorPosition()};
  } else {
    after = {_plain->toPlainText(), _plain->textCursor().position()};
  }
  QuillonEditValue value = after;
  // Formatters run in order: each gets the last accepted value as "before" and the previous
  // formatter's result as "after".
  for (const auto& format : _options.inputFormatters) value = format(_last, value);
  if (_plain && _options.maxLength) value = quillonLengthLimit(*_options.maxLength)(_last, value);
  // The editor is rewritten only when a formatter changed something, because setting the whole
  // text resets its undo history.
  if (value.text != after.text || value.cursor != after.cursor) {
    _applyingFormat = true;
    if (_line) {
      _line->setText(value.text);
      _line->setCursorPosition(value.cursor);
    } else {
      _plain->setPlainText(value.text);
      QTextCursor c = _plain->textCursor();
      // Setting the text moved the cursor, so it is put back, held within the new text in case a
      // formatter returned a position past its end.
      c.setPosition(std::min<int>(value.cursor, value.text.size()));
      _plain->setTextCursor(c);
    }
    _applyingFormat = false;
  }
  // Compared with the last accepted text, not the raw input: a letter typed into a digits-only
  // field is removed again and nobody is notified.
  const bool changed = value.text != _last.text;
  // Stored before the callbacks, so a handler that calls setText() has its own value left in
  // _last.
  _last = value;
  fitLines();
  refreshUnderline();
  if (!changed) return;
  emit textEdited(value.text);
  if (_options.onChanged) _options.onChanged(value.text);
}

void QuillonTextField::submit() {
  // Read before the focus moves, so both notifications carry the text as it was when the user
  // submitted.
  const QString value = text();
  if (resolvedInputAction() == QuillonInputAction::Next) {
    // "Next" hands the keyboard on before the submit callbacks run, as Tab would; a synthetic
    // Tab goes through the same focus rules (a side sheet keeps the focus inside itself).
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // sendEvent() delivers at once, so the Tab has been handled by the time submitted is emitted.
    QCoreApplication::sendEvent(editor(), &tab);
  }
  emit submitted(value);
  if (_options.onSubmitted) _options.onSubmitted(value);
}

// A fixed counterText wins over the computed form, such as "3/20". An empty result hides the line.
QString QuillonTextField::counterShown() const {
  if (_options.counterText) return *_options.counterText;
  if (_options.maxLength)
    return QStringLiteral("%1/%2").arg(text().size()).arg(*_options.maxLength);
  return {};
}

void QuillonTextField::refreshUnderline() {
  if (!_under) return;
  // An error takes the counter's place. Edits refresh this line but leave _error alone, so the
  // message stays while the user types.
  const QString shown = _error ? *_error : counterShown();
  _under->setText(shown);
  // Errors read from the start, a counter sits at the end, as form inputs usually show them.
  _under->setAlignment(_error ? Qt::AlignLeft : Qt::AlignRight);
  _under->setVisible(!shown.isEmpty());
  _under->parentWidget()->updateGeometry();
}

// A field outside a form, or without a validator, passes and keeps its under line as it is.
// Otherwise the validator returns the message, or no value when the text is accepted.
bool QuillonTextField::validate() {
  if (!_options.asFormField || !_options.validator) return true;
  _error = _options.validator(text());
  refreshUnderline();
  return !_error.has_value();
}

bool QuillonTextField::validateForm(QWidget* form) {
  bool ok = true;
  for (QuillonTextField* field : form->findChildren<QuillonTextField*>()) {
    // validate() stands first so that short-circuiting cannot skip it: after one failure the
    // remaining fields still show their own errors.
    ok = field->validate() && ok;
  }
  return ok;
}

void QuillonTextField::onFocusChange(bool focused) {
  // Repeated reports of the same state neither restart the animation nor emit the signal again.
  if (focused == _focused) return;
  _focused = focused;
  _focusLevel->setTarget(focused ? 1 : 0);
  emit focusChanged(focused);
}

// Focus events are observed and passed on to the editor; the one event swallowed is an Enter that
// submits, which would otherwise also insert a line break.
bool QuillonTextField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor()) {
    if (event->type() == QEvent::FocusIn) onFocusChange(true);
    if (event->type() == QEvent::FocusOut) onFocusChange(false);
    if (event->type() == QEvent::KeyPress && _plain) {
      auto* key = static_cast<QKeyEvent*>(event);
      const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
      // Without the new-line action Enter submits; Shift+Enter still breaks the line.
      if (enter && resolvedInputAction() != QuillonInputAction::Newline &&
          !(key->modifiers() & Qt::ShiftModifier)) {
        submit();
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void QuillonTextField::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_options.autofocus && !_autofocusDone) {
    // Set before the timer runs, so hiding and showing the field again does not take the focus a
    // second time.
    _autofocusDone = true;
    // Waits for the event loop, so the focus is set after the show has finished. With this as
    // context the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, this, [this] {
      if (QWidget* ed = editor(); ed && isVisible()) ed->setFocus(Qt::OtherFocusReason);
    });
  }
}

void QuillonTextField::changeEvent(QEvent* event) {
  // applyLook() changes the palette of the editor, not of this widget, so it does not trigger this
  // handler again.
  if (event->type() == QEvent::PaletteChange) applyLook();
  QWidget::changeEvent(event);
}

}  // namespace tellumo::app

#include "moc_quillon_text_field.cpp"
