/*
 * Stacks four round buttons in a column and turns a tap on each into a signal of the column. A
 * private face widget paints the shadow, the disc and the glyph for its kind, and a tap wrapper
 * around it emits the matching signal. The column holds no map state, so whoever connects to the
 * signals does the zooming or locating.
 */
#include "modules/movexa/pages/movexa_maps_page/map_controls.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "shared/services/app_settings.h"
#include "shared/widgets/quillon_icons.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

enum class MapControlKind { plus, minus, locate, settings };

class MapControlFace final : public QWidget {
 public:
  MapControlFace(MapControlKind kind, QWidget* parent) : QWidget(parent), _kind(kind) {
    // The 8 extra pixels hold the shadow. The disc starts at (4, 3), which leaves 4 at each side,
    // 3 above and 5 below; the outer ring reaches down to 3 + 44 + 4 = 51 of the 52 pixels.
    setFixedSize(MapControlColumn::kButtonSize + 8, MapControlColumn::kButtonSize + 8);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool light = AppSettings::instance().isLightMode(this);
    const QRectF disc(4, 3, MapControlColumn::kButtonSize, MapControlColumn::kButtonSize);
    // A soft shadow in two rings, cheap enough for four buttons.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 18));
    painter.drawEllipse(disc.adjusted(-2, 0, 2, 4));
    painter.setBrush(QColor(0, 0, 0, 22));
    painter.drawEllipse(disc.adjusted(-0.5, 0.5, 0.5, 2));
    painter.setBrush(light ? QColor(Qt::white) : QColor(0x1C, 0x1C, 0x1E));
    painter.drawEllipse(disc);
    const QColor ink = light ? QColor(Qt::black) : QColor(Qt::white);
    const QPointF c = disc.center();
    const QRectF glyph(c.x() - 10, c.y() - 10, 20, 20);
    switch (_kind) {
      case MapControlKind::plus:
        paintQuillonGlyph(painter, QuillonGlyph::Plus, glyph, ink);
        break;
      case MapControlKind::minus:
        painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(c.x() - 7, c.y()), QPointF(c.x() + 7, c.y()));
        break;
      case MapControlKind::locate: {
        // The filled location arrow, pointing up and right.
        QPainterPath arrow;
        arrow.moveTo(c.x() + 7, c.y() - 7);
        arrow.lineTo(c.x() - 8, c.y() - 1);
        arrow.lineTo(c.x() - 1, c.y() + 1);
        arrow.lineTo(c.x() + 1, c.y() + 8);
        arrow.closeSubpath();
        // The arrow keeps its blue in both light and dark mode, unlike the other glyphs, which use
        // the ink colour.
        painter.setPen(
            QPen(QColor(0x00, 0x7A, 0xFF), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(QColor(0x00, 0x7A, 0xFF));
        painter.drawPath(arrow);
        break;
      }
      case MapControlKind::settings:
        paintQuillonGlyph(painter, QuillonGlyph::Settings, glyph, ink);
        break;
    }
  }

 private:
  MapControlKind _kind;
};

}  // namespace

MapControlColumn::MapControlColumn(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("map_controls"));
  setAttribute(Qt::WA_NoSystemBackground);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The faces already bring 8 pixels of margin between two discs, 5 below one and 3 above the
  // next, so 2 more make up the gap of 10.
  layout->setSpacing(kGap - 8);
  // The signal pointer is captured by value because the tap callback runs long after this lambda's
  // parameters are gone.
  const auto add = [&](MapControlKind kind, void (MapControlColumn::*signal)()) {
    auto* tap = new QuillonTap(new MapControlFace(kind, nullptr),
                               {.onTap = [this, signal] { emit(this->*signal)(); }}, this);
    tap->setFixedSize(kButtonSize + 8, kButtonSize + 8);
    layout->addWidget(tap);
  };
  // The order of these calls is the order from top to bottom, and so the index that button()
  // takes.
  add(MapControlKind::plus, &MapControlColumn::zoomInTapped);
  add(MapControlKind::minus, &MapControlColumn::zoomOutTapped);
  add(MapControlKind::locate, &MapControlColumn::locateTapped);
  add(MapControlKind::settings, &MapControlColumn::settingsTapped);
}

// Must match the number of buttons added: 52 wide and 4 * 52 + 3 * 2 = 214 high.
QSize MapControlColumn::sizeHint() const {
  return {kButtonSize + 8, 4 * (kButtonSize + 8) + 3 * (kGap - 8)};
}

// Index 0 is the top button. Outside the range itemAt gives null, and so does this.
QWidget* MapControlColumn::button(int index) const {
  return layout()->itemAt(index) ? layout()->itemAt(index)->widget() : nullptr;
}

}  // namespace tellumo::app

#include "moc_map_controls.cpp"
