#pragma once

#include <QImage>
#include <QObject>
#include <QString>

namespace tellumo::app {

// Where the scanner's pictures come from: the camera, or in tests a source that plays images.
// After start() a source either delivers frames or reports once that it cannot open.
class QrFrameSource : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  virtual void start() = 0;
  virtual void stop() = 0;
  [[nodiscard]] virtual bool isActive() const = 0;

 signals:
  void frameReady(const QImage& frame);
  // The device cannot be opened (none present, refused, busy). `reason` is for the user: a
  // translation key, or the system's own words where it gives some.
  void failed(const QString& reason);
};

}  // namespace tellumo::app
