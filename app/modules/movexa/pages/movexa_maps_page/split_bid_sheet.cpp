/*
 * Builds the sheet shown after a split bid: a green check tile, heading, message, info card and
 * close button in one column. The two helper widgets paint themselves from fixed offsets, while
 * the sheet lays them out and takes its colours from the light flag in SplitBidInfo. The sheet
 * reports back only through the enclosing QuillonBottomSheetScope, which the close button looks up
 * when pressed.
 */
#include "modules/movexa/pages/movexa_maps_page/split_bid_sheet.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "shared/widgets/driver_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_icons.h"
#include "shared/widgets/quillon_text_line.h"

namespace tellumo::app {

namespace {

const QColor kSplitGreen(0x34, 0xC7, 0x59);

class SplitTile final : public QWidget {
 public:
  SplitTile() { setFixedSize(72, 72); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kSplitGreen);
    painter.drawRoundedRect(QRectF(rect()), 20, 20);
    // Insets of 18 leave a 36 px check in the middle of the 72 px tile.
    paintQuillonGlyph(painter, QuillonGlyph::Check, QRectF(rect()).adjusted(18, 18, -18, -18),
                      Qt::white, 3);
  }
};

class SplitInfoCard final : public QWidget {
 public:
  SplitInfoCard(bool light, QString title, QString detail)
      : _light(light), _title(std::move(title)), _detail(std::move(detail)) {
    // Fits the two painted text rows: the detail row ends at 62, leaving the same 14 px below as
    // above the title. The offsets are fixed, so extra height collects at the bottom while the
    // icon stays centred.
    setMinimumHeight(76);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_light ? QColor(0xF2, 0xF2, 0xF7) : QColor(0x1C, 0x1C, 0x1E));
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
    paintQuillonGlyph(painter, QuillonGlyph::Branch, QRectF(16, height() / 2.0 - 12, 24, 24),
                      driverui::tint(_light, 0.7), kQuillonIconStroke);
    QFont font = this->font();
    font.setPixelSize(15);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(driverui::foreground(_light));
    // Text starts at 54, which is the icon's 16 + 24 plus a 14 px gap; taking 66 off the width
    // leaves 12 px at the right.
    painter.drawText(QRectF(54, 14, width() - 66, 24), Qt::AlignLeft | Qt::AlignVCenter, _title);
    font.setPixelSize(13);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    painter.setPen(driverui::tint(_light, 0.6));
    painter.drawText(QRectF(54, 40, width() - 66, 22), Qt::AlignLeft | Qt::AlignVCenter, _detail);
  }

 private:
  bool _light;
  QString _title;
  QString _detail;
};

}  // namespace

// The info argument is moved from here, so the body and messageText() read _info instead.
SplitBidSheet::SplitBidSheet(SplitBidInfo info, QWidget* parent)
    : QWidget(parent), _info(std::move(info)) {
  setObjectName(QStringLiteral("splitBidSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 0, 24, 24);
  column->setSpacing(14);
  column->addWidget(new DragHandle, 0, Qt::AlignHCenter);
  column->addSpacing(8);
  column->addWidget(new SplitTile, 0, Qt::AlignHCenter);
  auto* title = fixedTextLine(QStringLiteral("Split successful!"), 22, 700, driverui::foreground(_info.light));
  title->setAlignment(Qt::AlignHCenter);
  column->addWidget(title);
  auto* message = fixedTextLine(messageText(), 15, 400, driverui::tint(_info.light, 0.7));
  message->setAlignment(Qt::AlignHCenter);
  column->addWidget(message);
  column->addWidget(new SplitInfoCard(_info.light, _info.title, _info.detail));
  // Takes up spare height and so keeps the button at the bottom edge.
  column->addStretch(1);
  QuillonButtonOptions close;
  close.label = AppLocalizations::ofOrEnglish(this).tr(QStringLiteral("Close"));
  close.width = std::numeric_limits<double>::infinity();
  close.backgroundColor = driverui::foreground(_info.light);
  close.foregroundColor = _info.light ? QColor(Qt::white) : QColor(Qt::black);
  // The scope is searched at press time, since the sheet may not yet sit inside one while it is
  // being built. Without a scope the press does nothing.
  close.onPressed = [this] {
    if (auto* scope = QuillonBottomSheetScope::of(this)) scope->closeSheet(Json(true));
  };
  column->addWidget(new QuillonButton(close));
}

QString SplitBidSheet::messageText() const {
  // fromUtf8 is needed for the emoji, which takes several bytes. An amount text of "120 €" gives
  // "🎯 Bid of 120 € submitted for your portion."
  return QString::fromUtf8("🎯 Bid of ") + _info.amountText +
         QStringLiteral(" submitted for your portion.");
}

}  // namespace tellumo::app

#include "moc_split_bid_sheet.cpp"
