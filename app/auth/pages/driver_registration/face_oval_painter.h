#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>

class QPainter;
class QPainterPath;

namespace tellumo::app {

struct FaceOvalStyle {
  QSizeF oval{200, 264};
  double dimScanning = 0.52;
  double dimDetected = 0.38;
  QColor accent{0x69, 0xF0, 0xAE};
  double dash = 10;
  double gap = 7;
  double dashStroke = 1.8;
  double arcSpan = 1.1;  // radians
  double rippleGrowth = 40;
  double glowSigma = 14;
  double bracketStroke = 3;
};

// The selfie camera's face oval: the dimmed surround, and by state the dashed oval with two
// turning arcs (scanning), ripples with a glowing outline (face detected) or the glowing outline
// alone (capturing), with corner brackets around it. The glow is blurred once and kept.
class FaceOvalPainter final {
 public:
  FaceOvalPainter(double rotation, double rippleProgress, bool faceDetected, bool isCapturing,
                  FaceOvalStyle style = {});

  [[nodiscard]] bool shouldRepaint(const FaceOvalPainter& old) const;
  void paint(QPainter& painter, QSizeF size) const;

  [[nodiscard]] QRectF ovalRect(QSizeF size) const;
  // The ripple rings' growth and alpha for ring i (0 to 2); none drawn when the growth is 0.
  [[nodiscard]] static double rippleStage(double progress, int ring);
  [[nodiscard]] static int rippleAlpha(double stage);

  double rotation;
  double rippleProgress;
  bool faceDetected;
  bool isCapturing;

 private:
  void paintGlow(QPainter& painter, const QRectF& oval, double alpha, double stroke) const;
  void paintBrackets(QPainter& painter, const QRectF& oval, const QColor& color) const;
  void paintArc(QPainter& painter, const QRectF& oval, double start, double stroke,
                double alpha) const;

  FaceOvalStyle _style;
};

}  // namespace tellumo::app
