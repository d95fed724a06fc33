#include "start_screen.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QVBoxLayout>

#include "shared/widgets/tellumo_loading_indicator.h"
#include "tellumo/engine/engine.h"

namespace tellumo::app {

namespace {

constexpr int kLogoWidth = 220;
constexpr int kLeafSize = 60;

// The leaf that stands in for a logo that cannot be loaded.
QPixmap leafIcon(qreal dpr) {
  QPixmap pixmap(QSize(kLeafSize, kLeafSize) * dpr);
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor green(0x34, 0xC7, 0x59);
  QPainterPath leaf;
  leaf.moveTo(12, 48);
  leaf.cubicTo(8, 22, 26, 10, 50, 10);
  leaf.cubicTo(52, 34, 38, 52, 12, 48);
  painter.fillPath(leaf, green);
  QPen vein(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap);
  painter.setPen(vein);
  painter.drawLine(QPointF(14, 46), QPointF(40, 20));
  return pixmap;
}

// Read as what it is: asked to guess, the reader would load every image plug-in first.
QPixmap startScreenPng(const QString& file) {
  QImageReader reader(file, "png");
  reader.setAutoDetectImageFormat(false);
  return QPixmap::fromImageReader(&reader);
}

// The logo at the width it is shown. The shipped `_220` copy holds the full logo's smooth scaling
// pixel for pixel, so the first frame neither decodes the full picture nor scales it (which
// starts the toolkit's scaling threads); without it the full logo is scaled here.
QPixmap startScreenLogo(const QString& fullLogoFile) {
  QString small = fullLogoFile;
  small.insert(small.size() - 4, QStringLiteral("_220"));
  const QPixmap shown = startScreenPng(small);
  if (!shown.isNull() && shown.width() == kLogoWidth) return shown;
  const QPixmap full = startScreenPng(fullLogoFile);
  return full.isNull() ? full : full.scaledToWidth(kLogoWidth, Qt::SmoothTransformation);
}

}  // namespace

StartScreen::StartScreen(const QString& logoDirectory, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("start_screen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addStretch();

  auto* logo = new QLabel(this);
  logo->setObjectName(QStringLiteral("start_logo"));
  logo->setAlignment(Qt::AlignCenter);
  // The light logo stands on the dark background and the dark one on the light.
  const QString file = logoDirectory + (systemIsDark() ? QStringLiteral("/tellumo_logo_light.png")
                                                       : QStringLiteral("/tellumo_logo_dark.png"));
  const QPixmap image = startScreenLogo(file);
  _showsLogo = !image.isNull();
  if (_showsLogo) {
    logo->setPixmap(image);
  } else {
    logo->setPixmap(leafIcon(devicePixelRatioF()));
  }
  column->addWidget(logo, 0, Qt::AlignHCenter);
  column->addSpacing(48);

  auto* box = new QWidget(this);
  box->setFixedSize(24, 24);
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(0, 0, 0, 0);
  boxLayout->addWidget(new TellumoLoadingIndicator(20, box), 0, Qt::AlignCenter);
  column->addWidget(box, 0, Qt::AlignHCenter);
  column->addStretch();
  engine::ReportFirstShownPaint(this, "[app] first content shown");
}

bool StartScreen::systemIsDark() const {
  return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

void StartScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), systemIsDark() ? Qt::black : Qt::white);
}

}  // namespace tellumo::app

#include "moc_start_screen.cpp"
