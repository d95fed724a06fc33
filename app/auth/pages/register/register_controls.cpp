/*
 * Paints the small controls of a registration form and handles the clicks on links inside a terms
 * sentence. The country button and the back mark are drawn by hand from fixed measures, which the
 * size hints have to match. The terms text renders its segments as HTML into one QTextDocument,
 * and painting, hit testing and height all derive from that document. Colours are written into the
 * HTML, so a palette change means building it again, while a resize only wraps it anew.
 */
#include "auth/pages/register/register_controls.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>

#include "shared/widgets/quillon_icons.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

QColor controlInk(const QWidget* w, double alpha = 1.0) {
  return QuillonTheme::withAlpha(QuillonTheme::textColor(w), alpha);
}

}  // namespace

// Starts with the first entry of the country list, so the button has something to show before
// setCountry is called.
CountryPickerButton::CountryPickerButton(QWidget* parent)
    : QWidget(parent), _country(registerCountries().first()) {
  setFixedHeight(54);
  setObjectName(QStringLiteral("dial_code_button"));
}

void CountryPickerButton::setCountry(const RegisterCountry& country) {
  _country = country;
  // The width hint depends on the dial code's length, so the layout has to ask again; a repaint
  // alone would keep the old width.
  updateGeometry();
  update();
}

QString CountryPickerButton::shownText() const {
  return _country.flag + QLatin1Char(' ') + QLatin1Char('(') + _country.dialCode + QLatin1Char(')');
}

QSize CountryPickerButton::sizeHint() const {
  QFont f = font();
  f.setPixelSize(14);
  f.setWeight(QFont::DemiBold);
  const int text =
      QFontMetrics(f).horizontalAdvance(QLatin1Char('(') + _country.dialCode + QLatin1Char(')'));
  // Left margin 12, flag 24, gap 6, dial text, gap 4, chevron 12, right margin 12. A dial text 30
  // wide gives 100. The same gaps are used in paintEvent, so change both together.
  return {12 + 24 + 6 + text + 4 + 12 + 12, 54};
}

void CountryPickerButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(controlInk(this, 0.06));
  p.drawRoundedRect(rect(), 14, 14);
  QFont flagFont = font();
  flagFont.setPixelSize(20);
  p.setFont(flagFont);
  p.setPen(controlInk(this));
  // `x` runs from left to right through the parts. With a flag 24 wide the dial text starts at 12
  // + 24 + 6 = 42, and with a text of 30 the chevron starts at 42 + 30 + 4 = 76.
  int x = 12;
  const int flagWidth = QFontMetrics(flagFont).horizontalAdvance(_country.flag);
  p.drawText(QRect(x, 0, flagWidth, height()), Qt::AlignVCenter, _country.flag);
  x += flagWidth + 6;
  QFont f = font();
  f.setPixelSize(14);
  f.setWeight(QFont::DemiBold);
  p.setFont(f);
  const QString dial = QLatin1Char('(') + _country.dialCode + QLatin1Char(')');
  const int dialWidth = QFontMetrics(f).horizontalAdvance(dial);
  p.drawText(QRect(x, 0, dialWidth, height()), Qt::AlignVCenter, dial);
  x += dialWidth + 4;
  quillonIcon(QuillonGlyph::ChevronDown, controlInk(this, 0.4))
      .paint(&p, QRect(x, height() / 2 - 6, 12, 12));
}

RegisterBackMark::RegisterBackMark(QWidget* parent) : QWidget(parent) { setFixedSize(38, 38); }

void RegisterBackMark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(controlInk(this, 0.06));
  p.drawEllipse(rect());
  // The 18 pixel icon sits centred in the 38 pixel circle: 10 + 18 + 10.
  quillonIcon(QuillonGlyph::ChevronLeft, controlInk(this)).paint(&p, QRect(10, 10, 18, 18));
}

// The link names "terms" and "privacy" are what linkActivated reports for these two words, so its
// receivers depend on them.
TermsText::TermsText(QWidget* parent)
    : TermsText({{QStringLiteral("I accept the "), {}},
                 {QStringLiteral("Terms & Conditions"), QStringLiteral("terms")},
                 {QStringLiteral(" and "), {}},
                 {QStringLiteral("Privacy Policy"), QStringLiteral("privacy")}},
                TermsTextStyle{}, parent) {}

TermsText::TermsText(QList<TermsSegment> segments, TermsTextStyle style, QWidget* parent)
    : QWidget(parent), _segments(std::move(segments)), _style(std::move(style)) {
  // Without tracking, move events arrive only while a button is held, and the cursor would not
  // change on hovering a link.
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  rebuild();
}

void TermsText::rebuild() {
  QFont f = font();
  // The cast drops fractions, so 13.5 gives 13 pixels.
  f.setPixelSize(static_cast<int>(_style.pixelSize));
  _doc.setDefaultFont(f);
  _doc.setDocumentMargin(0);
  // HexArgb keeps the alpha in the colour name; the plain form would lose the opacity.
  const QString soft = controlInk(this, _style.textOpacity).name(QColor::HexArgb);
  const QString linkColor = _style.linkColor.value_or(controlInk(this)).name(QColor::HexArgb);
  const QString link = QStringLiteral(
      "<a href=\"%1\" style=\"color:%2; font-weight:%3; text-decoration:%4\">%5</a>");
  QString html;
  for (const TermsSegment& segment : _segments) {
    // Escaped: a segment may carry data (a country name), never markup.
    const QString text = segment.text.toHtmlEscaped();
    if (segment.link.isEmpty()) {
      html += text;
    } else {
      // One arg call with all five strings replaces the markers in a single pass, so a "%1" inside
      // a segment's text stays as it is. Chained calls would fill it in.
      html += link.arg(segment.link.toHtmlEscaped(), linkColor, QString::number(_style.linkWeight),
                       _style.underlineLinks ? QStringLiteral("underline") : QStringLiteral("none"),
                       text);
    }
  }
  _doc.setHtml(
      QStringLiteral("<div style=\"color:%1; line-height:150%\">%2</div>").arg(soft, html));
  // A width of 0 gives nothing to wrap to, so 400 stands in until a resize sets the real one.
  _doc.setTextWidth(width() > 0 ? width() : 400);
  updateGeometry();
  update();
}

QString TermsText::anchorAt(QPointF pos) const { return _doc.documentLayout()->anchorAt(pos); }

// Returns the middle of the first fragment linked to `name`, in widget coordinates, or a null
// point when there is none. In the default sentence "Terms & Conditions" starts at position 13 and
// is 18 long, so position 22 is used.
QPointF TermsText::anchorPoint(const QString& name) const {
  for (QTextBlock block = _doc.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.charFormat().anchorHref() != name) continue;
      // QTextCursor takes a non-const document; here it only converts a document position into one
      // within the block, and edits nothing.
      QTextCursor cursor(const_cast<QTextDocument*>(&_doc));
      cursor.setPosition(fragment.position() + fragment.length() / 2);
      const QTextLine line = block.layout()->lineForTextPosition(cursor.positionInBlock());
      const QPointF origin = _doc.documentLayout()->blockBoundingRect(block).topLeft();
      return origin +
             QPointF(line.cursorToX(cursor.positionInBlock()), line.y() + line.height() / 2);
    }
  }
  return {};
}

QSize TermsText::sizeHint() const { return {300, heightForWidth(width() > 0 ? width() : 300)}; }

int TermsText::heightForWidth(int width) const {
  QTextDocument copy;
  copy.setDefaultFont(_doc.defaultFont());
  copy.setDocumentMargin(0);
  copy.setHtml(_doc.toHtml());
  copy.setTextWidth(width);
  return static_cast<int>(std::ceil(copy.size().height()));
}

void TermsText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  _doc.drawContents(&p);
}

void TermsText::mousePressEvent(QMouseEvent* event) {
  _pressed = anchorAt(event->position());
  // An ignored press travels on to the parent widget, which is how the surrounding row gets it.
  if (_pressed.isEmpty()) {
    event->ignore();
    return;
  }
  event->accept();
}

void TermsText::mouseReleaseEvent(QMouseEvent* event) {
  // Taken and cleared in one step, so no path out of here leaves an old press behind.
  const QString pressed = std::exchange(_pressed, QString());
  if (pressed.isEmpty()) {
    event->ignore();
    return;
  }
  event->accept();
  // A click counts only when press and release hit the same link; dragging off it before letting
  // go cancels.
  if (anchorAt(event->position()) == pressed) emit linkActivated(pressed);
}

void TermsText::mouseMoveEvent(QMouseEvent* event) {
  setCursor(anchorAt(event->position()).isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
  if (_pressed.isEmpty()) event->ignore();
}

void TermsText::resizeEvent(QResizeEvent*) { _doc.setTextWidth(width()); }

void TermsText::changeEvent(QEvent* event) {
  // A new parent can bring another palette, and the colours in the HTML do not follow by
  // themselves.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) rebuild();
  QWidget::changeEvent(event);
}

}  // namespace tellumo::app

#include "moc_register_controls.cpp"
