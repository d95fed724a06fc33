/*
 * Provides the building blocks from which the registration pages and sheets are put together: a
 * scrolling page frame, painted cards and icon tiles, labels that follow the theme, and ready-made
 * rows, buttons and input cards. Cards and tiles look up their theme colours while painting,
 * whereas a label stores its colour in its palette and must work it out again when its palette or
 * parent changes. Qt parentage holds the pieces together, and several are built without a parent
 * and adopted later by a row, a tap area or a layout. The input cards show an error by tinting the
 * card and leave checking the value to their users.
 */
#include "auth/pages/driver_registration/driver_registration_widgets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <limits>

#include "auth/pages/sign_in_layout.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace driver_colors {
// Replaces the alpha the colour had instead of scaling it, and works on a copy, so the caller's
// colour is unchanged.
QColor at(QColor color, double alpha) {
  color.setAlphaF(alpha);
  return color;
}
}  // namespace driver_colors

QString driverText(const QWidget* context, const char* key, const char* english) {
  const AppLocalizations* l10n = context ? AppLocalizations::of(context) : nullptr;
  // The English text is used only when there is no context or no localizations around it. Keys are
  // read as Latin-1 but the English text as UTF-8, so it may hold characters such as dashes or
  // accents.
  return l10n ? l10n->tr(QString::fromLatin1(key)) : QString::fromUtf8(english);
}

QColor driverForeground(const QWidget* context) {
  return QuillonTheme::isLight(context) ? QColor(Qt::black) : QColor(Qt::white);
}

// Installs a layout on the page, so the page must not have one yet: Qt refuses a second layout on
// the same widget.
DriverPageFrame* DriverPageFrame::filling(QWidget* page) {
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new DriverPageFrame(page);
  outer->addWidget(frame);
  return frame;
}

DriverPageFrame::DriverPageFrame(QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  _scroll = new QScrollArea(this);
  applyQuillonScrollBars(_scroll);
  _scroll->setFrameShape(QFrame::NoFrame);
  // The content takes the width of the viewport, so long labels wrap; with the horizontal bar off
  // there would be no bar to reach text beyond the edge.
  _scroll->setWidgetResizable(true);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(_scroll);

  auto* holder = new QWidget();
  holder->setAutoFillBackground(false);
  auto* centring = new QHBoxLayout(holder);
  centring->setContentsMargins(24, 24, 24, 40);
  _body = new QWidget(holder);
  _body->setMaximumWidth(600);
  _body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Centred and as wide as allowed: the body's large share fills up to its maximum, and the
  // equal spaces on both sides take what is left.
  centring->addStretch(1);
  // In a holder 1000 wide the margins leave 952: the body stops at 600 and each side gets about
  // 176. At 400 wide the body gets nearly all of the remaining 352.
  centring->addWidget(_body, 1000);
  centring->addStretch(1);
  _column = new QVBoxLayout(_body);
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(0);
  _scroll->setWidget(holder);
  // After setWidget, which turns filling on: what lies behind the frame shows through.
  holder->setAutoFillBackground(false);
}

void DriverPageFrame::setGroundPainted(bool painted) {
  _groundPainted = painted;
  update();
}

void DriverPageFrame::paintEvent(QPaintEvent*) {
  // Without its own ground the frame paints nothing, and what lies behind it stays visible through
  // the unfilled scroll area.
  if (!_groundPainted) return;
  QPainter p(this);
  p.fillRect(rect(), QuillonTheme::isLight(this) ? QColor(Qt::white) : QColor(Qt::black));
}

DriverCard::DriverCard(QWidget* parent, double radius) : QWidget(parent), _radius(radius) {}

void DriverCard::setTint(std::optional<QColor> tint) {
  // An unchanged tint causes no repaint, so callers may set the same state again freely.
  if (_tint == tint) return;
  _tint = tint;
  update();
}

void DriverCard::setGradient(QColor from, QColor to) {
  _gradient = std::make_pair(from, to);
  update();
}

void DriverCard::setBorder(std::optional<QColor> border) {
  _border = border;
  update();
}

// The one colour that stands for the card: the tint wins over the gradient, of which just the
// first colour is given, and a card with neither gets a faint wash of the foreground, stronger on
// dark themes.
QColor DriverCard::fillColor() const {
  if (_tint) return *_tint;
  if (_gradient) return _gradient->first;
  return QuillonTheme::withAlpha(driverForeground(this), QuillonTheme::isLight(this) ? 0.04 : 0.08);
}

void DriverCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A pen 1 pixel wide is centred on its path, so the inset by half a pixel keeps the whole border
  // inside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(box, _radius, _radius);
  // A tint hides the gradient but does not delete it: once the tint is cleared, the gradient shows
  // again.
  if (_gradient && !_tint) {
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, _gradient->first);
    fill.setColorAt(1, _gradient->second);
    p.fillPath(shape, fill);
  } else {
    p.fillPath(shape, fillColor());
  }
  // An unset border means the faint theme border. To have no visible border a caller sets a
  // transparent one, as the inner boxes of the input cards do.
  const QColor border = _border.value_or(QuillonTheme::withAlpha(driverForeground(this), 0.08));
  p.setPen(QPen(border, 1));
  p.drawPath(shape);
}

// A negative radius asks for one in proportion to the size, 28 percent of it: a tile of 64 gets
// 17.92. Zero is kept and gives square corners.
DriverIconTile::DriverIconTile(QuillonGlyph glyph, int size, QWidget* parent,
                               std::optional<QColor> fill, std::optional<QColor> glyphColor,
                               double radius)
    : QWidget(parent),
      _glyph(glyph),
      _fill(std::move(fill)),
      _glyphColor(std::move(glyphColor)),
      _radius(radius < 0 ? size * 0.28 : radius) {
  setFixedSize(size, size);
  // Presses go through to the widget below, so a tile inside a tappable card does not swallow the
  // tap.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DriverIconTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor fg = driverForeground(this);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), _radius, _radius);
  const QColor fill = _fill.value_or(QuillonTheme::withAlpha(fg, 0.07));
  p.fillPath(shape, fill);
  // A bare glyph takes most of its box; one on a tile leaves the tile a margin.
  const double side = width() * (fill.alpha() == 0 ? 0.8 : 0.5);
  const QRectF glyphBox((width() - side) / 2, (height() - side) / 2, side, side);
  paintQuillonGlyph(p, _glyph, glyphBox, _glyphColor.value_or(fg), 1.8);
}

// The parent may be null. The font and colour worked out here are then provisional, and
// changeEvent sets both again once the label is put into a parent.
DriverLabel::DriverLabel(const QString& text, double pixelSize, int weight, double opacity,
                         QWidget* parent, std::optional<QColor> color)
    : QLabel(parent),
      _pixelSize(pixelSize),
      _weight(weight),
      _opacity(opacity),
      _color(std::move(color)) {
  // Text with angle brackets or tags is shown as written and not taken for markup.
  setTextFormat(Qt::PlainText);
  setText(text);
  setFont(QuillonTextStyle{_pixelSize, _weight, std::nullopt, QColor()}.font(parent));
  recolour();
}

void DriverLabel::setOpacity(double opacity) {
  _opacity = opacity;
  recolour();
}

void DriverLabel::setColor(std::optional<QColor> color) {
  _color = std::move(color);
  recolour();
}

void DriverLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::ParentChange) {
    // Moved into the page: its text scale applies now.
    setFont(QuillonTextStyle{_pixelSize, _weight, std::nullopt, QColor()}.font(parentWidget()));
  }
  // Setting the palette in recolour() raises a palette change of its own, which arrives here
  // again; the flag keeps that from starting another round.
  if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) &&
      !_recolouring) {
    recolour();
  }
}

void DriverLabel::recolour() {
  // The label's own palette answers the theme: only WindowText is set on it.
  const QColor base = _color.value_or(driverForeground(this));
  // The opacity scales the colour's own alpha, so a colour at half alpha with an opacity of 0.5
  // ends up at 0.25.
  const QColor wanted = QuillonTheme::withAlpha(base, base.alphaF() * _opacity);
  // Stops when nothing would change, which spares the label a needless palette event and repaint.
  if (palette().color(QPalette::WindowText) == wanted) return;
  QPalette shown = palette();
  shown.setColor(QPalette::WindowText, wanted);
  _recolouring = true;
  setPalette(shown);
  _recolouring = false;
}

// Adds word wrap, which a DriverLabel made directly does not have; short texts such as the
// dialling code use the class itself.
DriverLabel* driverLabel(const QString& text, double pixelSize, int weight, double opacity,
                         QWidget* parent, std::optional<QColor> color) {
  auto* label = new DriverLabel(text, pixelSize, weight, opacity, parent, std::move(color));
  label->setWordWrap(true);
  return label;
}

// Stacks tile, title and subtitle in the centre. The labels span the full width and centre their
// text inside it, so wrapped lines are centred too.
QWidget* driverHeader(QuillonGlyph glyph, const QString& title, const QString& subtitle,
                      QWidget* parent) {
  auto* header = new QWidget(parent);
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new DriverIconTile(glyph, 64, header), 0, Qt::AlignHCenter);
  column->addSpacing(18);
  DriverLabel* titleLabel = driverLabel(title, 26, 700, 1.0, header);
  titleLabel->setObjectName(QStringLiteral("step_title"));
  titleLabel->setAlignment(Qt::AlignCenter);
  column->addWidget(titleLabel);
  column->addSpacing(6);
  DriverLabel* subtitleLabel = driverLabel(subtitle, 14, 400, 0.55, header);
  subtitleLabel->setObjectName(QStringLiteral("step_subtitle"));
  subtitleLabel->setAlignment(Qt::AlignCenter);
  column->addWidget(subtitleLabel);
  return header;
}

DriverLabel* driverSectionTitle(const QString& text, QWidget* parent) {
  DriverLabel* label = driverLabel(text, 17, 600, 1.0, parent);
  label->setObjectName(QStringLiteral("section_title"));
  label->setContentsMargins(2, 0, 0, 0);
  return label;
}

QWidget* driverBullet(const QString& text, QWidget* parent, double opacity) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The dot has a column of its own, so the wrapped lines of a long text line up under its first
  // line and not under the dot. Top alignment keeps the dot beside that first line.
  DriverLabel* dot = driverLabel(QStringLiteral("•  "), 14, 400, opacity, row);
  dot->setWordWrap(false);
  layout->addWidget(dot, 0, Qt::AlignTop);
  DriverLabel* label = driverLabel(text, 14, 400, opacity, row);
  label->setObjectName(QStringLiteral("bullet_text"));
  layout->addWidget(label, 1);
  return row;
}

// Derives the whole box from one colour: 10 percent for the fill, 25 percent for the border and
// full strength for the glyph.
DriverCard* driverInfoBox(QuillonGlyph glyph, const QString& text, const QColor& color,
                          QWidget* parent) {
  auto* box = new DriverCard(parent, 12);
  box->setTint(driver_colors::at(color, 0.1));
  box->setBorder(driver_colors::at(color, 0.25));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(10);
  row->addWidget(new DriverIconTile(glyph, 28, box, Qt::transparent, color), 0, Qt::AlignTop);
  DriverLabel* label = driverLabel(text, 13, 500, 0.85, box);
  label->setObjectName(QStringLiteral("info_text"));
  row->addWidget(label, 1);
  return box;
}

QWidget* driverSheetTitle(QuillonGlyph glyph, const QString& title, QWidget* parent,
                          std::optional<QColor> color) {
  QWidget* row = signInTitleRow(glyph, title, parent, std::move(color));
  // Finds the label by its object name, so this depends on the name signInTitleRow gives it. If no
  // such label is found, the row is returned as it was built.
  if (auto* label = row->findChild<QLabel*>(QStringLiteral("sheet_title"))) {
    label->setWordWrap(true);
    label->setMinimumWidth(0);
  }
  return row;
}

QuillonButton* driverBackButton(std::function<void()> onPressed, QWidget* parent, double size) {
  QuillonButton* back =
      QuillonButton::icon({.glyph = QuillonGlyph::ChevronLeft}, std::move(onPressed),
                          {.isSecondary = true, .size = size}, parent);
  back->setObjectName(QStringLiteral("back_button"));
  return back;
}

QuillonButton* driverPrimaryButton(const QString& label, QuillonGlyph glyph,
                                   std::function<void()> onPressed, QWidget* parent) {
  QuillonButtonOptions options;
  options.label = label;
  options.onPressed = std::move(onPressed);
  options.leadingIcon = {.glyph = glyph};
  options.width = std::numeric_limits<double>::infinity();
  // Equals the side of the box driverButtonRow puts around the back button, so both take the same
  // height in the row.
  options.height = 52;
  auto* button = new QuillonButton(std::move(options), parent);
  button->setObjectName(QStringLiteral("primary_button"));
  return button;
}

// The returned layout has no parent yet. The caller must add it to a widget's layout, and that
// gives the box its parent.
QHBoxLayout* driverButtonRow(QuillonButton* back, QWidget* primary) {
  auto* row = new QHBoxLayout();
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  auto* box = new QWidget();
  // The fixed box keeps the main button's place independent of the back button's size: it starts
  // at 64, which is 52 plus the spacing of 12.
  box->setFixedSize(52, 52);
  auto* boxLayout = new QHBoxLayout(box);
  boxLayout->setContentsMargins(0, 0, 0, 0);
  back->setParent(box);
  boxLayout->addWidget(back, 0, Qt::AlignCenter);
  row->addWidget(box, 0, Qt::AlignVCenter);
  row->addWidget(primary, 1, Qt::AlignVCenter);
  return row;
}

// Returns plain pointers to the parts the caller needs later. The card owns them through Qt
// parentage, so they are good only while the card lives. The flag and the code start empty and are
// filled in by the caller.
DriverPhoneField driverPhoneField(const QString& caption, std::function<void()> onCodeTap,
                                  std::optional<QuillonInputAction> inputAction, QWidget* parent) {
  DriverPhoneField field;
  field.card = new DriverCard(parent, 16);
  auto* column = new QVBoxLayout(field.card);
  column->setContentsMargins(14, 12, 14, 14);
  column->setSpacing(10);
  auto* captionRow = new QHBoxLayout();
  captionRow->setSpacing(10);
  captionRow->addWidget(
      new DriverIconTile(QuillonGlyph::Phone, 28, field.card, std::nullopt, std::nullopt, 8));
  captionRow->addWidget(driverLabel(caption, 13, 600, 0.7, field.card), 1);
  column->addLayout(captionRow);

  auto* box = new DriverCard(field.card, 14);
  // The inner box shows as a second faint wash over the card's own, without an outline.
  box->setBorder(Qt::transparent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(6, 0, 6, 0);
  row->setSpacing(8);
  auto* code = new QWidget();
  auto* codeRow = new QHBoxLayout(code);
  codeRow->setContentsMargins(8, 8, 6, 8);
  codeRow->setSpacing(6);
  field.flag = new DriverLabel(QString(), 19, 400, 1.0, code);
  codeRow->addWidget(field.flag);
  field.code = new DriverLabel(QString(), 15, 600, 1.0, code);
  codeRow->addWidget(field.code);
  codeRow->addWidget(new DriverIconTile(QuillonGlyph::ChevronDown, 18, code, Qt::transparent));
  // Only the flag, the code and the chevron are wrapped in the tap area, so a press on the number
  // goes to the text field.
  field.codeTap = new QuillonTap(code, {.onTap = std::move(onCodeTap)}, box);
  field.codeTap->setCursor(Qt::PointingHandCursor);
  row->addWidget(field.codeTap);
  auto* divider = new DriverCard(box, 0);
  divider->setFixedSize(1, 26);
  divider->setBorder(Qt::transparent);
  divider->setTint(QuillonTheme::withAlpha(Qt::gray, 0.35));
  row->addWidget(divider);
  QuillonTextFieldOptions options;
  options.keyboardType = QuillonKeyboardType::Phone;
  options.filled = false;
  options.contentPadding = QMargins(6, 12, 6, 12);
  options.counterText = QString();
  options.textInputAction = inputAction;
  field.input = new QuillonTextField(std::move(options), box);
  row->addWidget(field.input, 1);
  column->addWidget(box);
  return field;
}

namespace {

// Takes over a label made without a parent. The move raises a parent change in the label, and
// there it picks up the font and colour that fit its new place.
QWidget* labelRow(QuillonGlyph glyph, DriverLabel* label, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  layout->addWidget(new DriverIconTile(glyph, 28, row, std::nullopt, std::nullopt, 8));
  label->setParent(row);
  layout->addWidget(label, 1);
  return row;
}

}  // namespace

DriverFieldCard::DriverFieldCard(QuillonGlyph glyph, const QString& label,
                                 QuillonTextFieldOptions options, QWidget* parent)
    : DriverCard(parent, 16) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 12, 14, 14);
  column->setSpacing(10);
  DriverLabel* caption = driverLabel(label, 13, 600, 0.7, nullptr);
  caption->setObjectName(QStringLiteral("field_label"));
  column->addWidget(labelRow(glyph, caption, this));
  // Padding given by the caller wins over this default, whereas the counter text in the next step
  // is overwritten whatever the caller passed.
  options.contentPadding = options.contentPadding.value_or(QMargins(14, 11, 14, 11));
  options.counterText = QString();
  _field = new QuillonTextField(std::move(options), this);
  column->addWidget(_field);
}

QString DriverFieldCard::text() const { return _field->text(); }

void DriverFieldCard::setError(bool error) {
  _error = error;
  // Clearing the error removes the tint altogether, so a tint set on this card from elsewhere does
  // not come back.
  setTint(error ? std::optional(driver_colors::at(driver_colors::red, 0.08)) : std::nullopt);
}

// The card is built without a parent and then handed to the tap area, which fills this widget, so
// a press anywhere on the card, label included, opens the choice.
DriverSelectorCard::DriverSelectorCard(QuillonGlyph glyph, const QString& label,
                                       std::function<void()> onTap, QWidget* parent)
    : QWidget(parent) {
  _card = new DriverCard(nullptr, 16);
  auto* column = new QVBoxLayout(_card);
  column->setContentsMargins(14, 12, 14, 14);
  column->setSpacing(10);
  _label = driverLabel(label, 13, 600, 0.7, nullptr);
  _label->setObjectName(QStringLiteral("field_label"));
  column->addWidget(labelRow(glyph, _label, _card));

  auto* box = new DriverCard(_card, 14);
  box->setBorder(Qt::transparent);
  box->setMinimumHeight(44);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(14, 10, 12, 10);
  row->setSpacing(8);
  _leading = new DriverLabel(QString(), 17, 400, 1.0, box);
  // A hidden widget takes no room in a layout, so without a leading flag the value starts right at
  // the box's margin.
  _leading->hide();
  row->addWidget(_leading);
  _value = new DriverLabel(QString(), 15, 500, 1.0, box);
  _value->setObjectName(QStringLiteral("selector_value"));
  row->addWidget(_value, 1);
  auto* chevron = new DriverIconTile(QuillonGlyph::ChevronDown, 22, box, Qt::transparent);
  row->addWidget(chevron);
  column->addWidget(box);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _tap = new QuillonTap(_card, {.onTap = std::move(onTap)}, this);
  _tap->setCursor(Qt::PointingHandCursor);
  layout->addWidget(_tap);
}

void DriverSelectorCard::setValue(const QString& value, bool placeholder, const QString& leading) {
  _value->setText(value);
  // A placeholder is drawn at half strength but stored like a real value, so value() returns it
  // too and the caller has to know which of the two is shown.
  _value->setOpacity(placeholder ? 0.5 : 1.0);
  _leading->setText(leading);
  _leading->setVisible(!leading.isEmpty());
}

void DriverSelectorCard::setLabel(const QString& label) { _label->setText(label); }

QString DriverSelectorCard::value() const { return _value->text(); }

QString DriverSelectorCard::leading() const { return _leading->text(); }

QString DriverSelectorCard::labelText() const { return _label->text(); }

void DriverSelectorCard::setError(bool error) {
  _error = error;
  // The tint goes to the inner card because this class is a plain widget that paints nothing
  // itself.
  _card->setTint(error ? std::optional(driver_colors::at(driver_colors::red, 0.08)) : std::nullopt);
}

void DriverSelectorCard::click() {
  // Runs the same callback as a real tap, without a pointer event; an empty callback is skipped,
  // since calling one would throw.
  if (const auto& onTap = _tap->options().onTap) onTap();
}

}  // namespace tellumo::app

#include "moc_driver_registration_widgets.cpp"
