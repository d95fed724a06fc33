#pragma once

#include <QColor>
#include <QImage>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

#include "auth/pages/driver_registration/scanner_corners_painter.h"
#include "shared/widgets/quillon_icons.h"

namespace tellumo::app::identity_views {

inline const QColor kScanGreen{0x34, 0xC7, 0x59};
inline const QColor kScanGreenLight{0x30, 0xD1, 0x58};

// The clock of a painted activity spinner: its phase from 0 to 1 every 900 ms, for ever,
// repainting `repainted` on each step (not started).
void setUpSpin(QVariantAnimation& spin, QWidget* repainted);

// A camera sheet's fixed height: `share` of the window's height, lowered to what the side
// panel holds without scrolling (its height limit less its button row and insets).
[[nodiscard]] int cameraSheetHeight(const QWidget* window, double share);

// What both camera sheets share: a fixed share of the height of the window their page stands
// in, set when shown, and the camera area's layers placed again on every resize and show.
class CameraSheetFrame : public QWidget {
 public:
  CameraSheetFrame(double windowShare, QWidget* parent);

  // Closes the sheet as its owner (the page's closing steps follow).
  void dismiss();

  // The side panel sizes itself by the content's height for its width: the sheet's fixed
  // share of the window, not its layout's smallest height.
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // The page the sheet opened from, while it has one.
  [[nodiscard]] virtual const QWidget* opener() const = 0;
  virtual void placeLayers() = 0;
  void fitHeight();

 private:
  double _windowShare;
};

// One glyph, centred in a box of its own.
class GlyphBox final : public QWidget {
 public:
  GlyphBox(QuillonGlyph glyph, int size, QColor color, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QuillonGlyph _glyph;
  QColor _color;
};

// The document sheet's "Photo Captured": a green check disc growing in with an overshoot, the
// title rising into place, a small spinner with "Processing...".
class CaptureSuccessView final : public QWidget {
 public:
  CaptureSuccessView(QString title, QString processing, QColor ink, QWidget* parent);
  void play();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _title;
  QString _processing;
  QColor _ink;
  QVariantAnimation _disc;
  QVariantAnimation _text;
  QVariantAnimation _spinnerFade;
  QVariantAnimation _spin;
};

// Over the document camera's picture: the card frame (kept as a picture, made again only when
// its colour, its detected flag or its size changes), the status pill and, while counting, the
// ring with the number; the area's corners are rounded off in the sheet's colour.
class DocumentScanOverlay final : public QWidget {
 public:
  explicit DocumentScanOverlay(QWidget* parent);

  void setState(bool detected, bool counting, int countdown, QString pill, QColor ground,
                int ringMs);
  [[nodiscard]] const QString& pillText() const { return _pillText; }
  [[nodiscard]] int frameRenders() const { return _frameRenders; }
  void paintOverlay(QPainter& p, QSizeF size);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void paintPill(QPainter& p, QSizeF size);
  void paintCountdown(QPainter& p, QSizeF size);
  void paintCorners(QPainter& p, QSizeF size);

  bool _detected = false;
  bool _counting = false;
  int _countdown = 0;
  QString _pillText;
  QColor _ground = Qt::white;
  QVariantAnimation _pill;
  QVariantAnimation _ring;
  std::optional<ScannerCornersPainter> _corners;
  QImage _frame;
  QSizeF _frameFor;
  int _frameRenders = 0;
};

}  // namespace tellumo::app::identity_views
