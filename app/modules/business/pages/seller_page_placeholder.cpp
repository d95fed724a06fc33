/*
 * Gives a page one child that paints a glyph on a pale disc with a title below it. The title is
 * kept as a function and called at each paint, with the colours looked up then too, so a repaint
 * is enough to show a new language or theme.
 */
#include "modules/business/pages/seller_page_placeholder.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWidget>

#include "shared/services/app_localizations.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

class SellerPlaceholderFace final : public QWidget {
 public:
  SellerPlaceholderFace(QuillonGlyph glyph, std::function<QString(const AppLocalizations&)> title,
                        QWidget* parent)
      : QWidget(parent), _glyph(glyph), _title(std::move(title)) {
    setObjectName(QStringLiteral("page_title"));
  }

  [[nodiscard]] QString text() const { return _title(AppLocalizations::ofOrEnglish(this)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = QuillonTheme::textColor(this);
    // Raised by 24 so that disc and title are centred as one block: it runs from 40 above this
    // point to 88 below, which is 64 either side of the middle.
    const QPointF centre(width() / 2.0, height() / 2.0 - 24);
    QPainterPath disc;
    disc.addEllipse(centre, 40, 40);
    p.fillPath(disc, QuillonTheme::withAlpha(ink, 0.05));
    paintQuillonGlyph(p, _glyph, QRectF(centre.x() - 18, centre.y() - 18, 36, 36),
                      QuillonTheme::withAlpha(ink, 0.55), 1.8);
    QuillonTextStyle style = QuillonTheme::titleSmall(this);
    style.pixelSize = 20;
    p.setFont(style.font(this));
    p.setPen(ink);
    p.drawText(QRectF(0, centre.y() + 56, width(), 32), Qt::AlignHCenter | Qt::AlignTop, text());
  }

 private:
  QuillonGlyph _glyph;
  std::function<QString(const AppLocalizations&)> _title;
};

}  // namespace

void buildSellerPagePlaceholder(QWidget* page, QuillonGlyph glyph,
                                std::function<QString(const AppLocalizations&)> title) {
  // The page must not have a layout yet: Qt refuses a second one.
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(32, 32, 32, 32);
  layout->addWidget(new SellerPlaceholderFace(glyph, std::move(title), page), 1);
}

}  // namespace tellumo::app
