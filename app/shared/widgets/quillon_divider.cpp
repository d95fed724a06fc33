/*
 * Paints one faint rounded bar inside its margins and fixes its own height from margins plus
 * thickness, so layouts can stretch it sideways only.
 */
#include "shared/widgets/quillon_divider.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

QuillonDivider::QuillonDivider(QuillonDividerOptions options, QWidget* parent)
    : QWidget(parent), _options(options) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The thickness is rounded up to whole pixels: the defaults give 8 + 8 + 1 = 17.
  setFixedHeight(sizeHint().height());
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor QuillonDivider::lineColor() const {
  return _options.color.value_or(QuillonTheme::withAlpha(QuillonTheme::textColor(this), 0.06));
}

QRectF QuillonDivider::lineRect() const {
  const QMargins m = _options.margin;
  // Margins wider than the widget give an empty line, not a negative width.
  return QRectF(m.left(), m.top(), std::max(0, width() - m.left() - m.right()), _options.thickness);
}

QSize QuillonDivider::sizeHint() const {
  const QMargins m = _options.margin;
  return {m.left() + m.right(),
          m.top() + m.bottom() + static_cast<int>(std::ceil(_options.thickness))};
}

void QuillonDivider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath line;
  // Half the thickness, capped at 1: thickness 1 gives 0.5, thickness 4 gives 1.
  const double r = std::min(1.0, _options.thickness / 2);
  line.addRoundedRect(lineRect(), r, r);
  p.fillPath(line, lineColor());
}

}  // namespace tellumo::app

#include "moc_quillon_divider.cpp"
