#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

namespace tellumo::app {

// A QR code of a text, drawn with libqrencode: dark modules on a white ground with a quiet
// margin. A text that cannot be encoded (empty, too long) draws `placeholder` instead.
class QrCodeView final : public QWidget {
  Q_OBJECT

 public:
  explicit QrCodeView(const QString& payload, int size = 200, int margin = 16,
                      QWidget* placeholder = nullptr, QWidget* parent = nullptr);

  // The modules, one pixel each, without margin; none when the text cannot be encoded.
  [[nodiscard]] static std::optional<QImage> encode(const QString& payload);
  [[nodiscard]] bool encoded() const { return _modules.has_value(); }
  [[nodiscard]] QSize sizeHint() const override { return {_size, _size}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<QImage> _modules;
  int _size;
  int _margin;
};

}  // namespace tellumo::app
