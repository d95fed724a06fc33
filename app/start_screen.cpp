#include "start_screen.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

namespace tellumo::app {

StartScreen::StartScreen(QWidget* parent) : QWidget(parent) { setObjectName("start_screen"); }

void StartScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
  const QColor background = dark ? Qt::black : Qt::white;
  const QColor foreground = dark ? Qt::white : Qt::black;
  painter.fillRect(rect(), background);
  QFont font(QStringLiteral("Poppins"));
  font.setPixelSize(28);
  font.setWeight(QFont::DemiBold);
  painter.setFont(font);
  painter.setPen(foreground);
  painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Tellumo"));
}

}  // namespace tellumo::app
