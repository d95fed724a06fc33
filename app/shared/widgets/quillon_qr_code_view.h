#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <vector>

namespace tellumo::app {

// A QR code drawn from a text: error correction level L, 8-bit data, the smallest version that
// holds it, dark modules on white inside a white margin of 10 pixels. Used where a code must be
// shown to a scanner (the seller's pickup code, the driver's side of the hand-over).
class QuillonQrCodeView final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMargin = 10;

  explicit QuillonQrCodeView(QString data, int size = 200, QWidget* parent = nullptr,
                             int margin = kMargin);

  void setData(const QString& data);
  [[nodiscard]] const QString& data() const { return _data; }
  // False when the text could not be encoded (too long, or empty): the view then stays white.
  [[nodiscard]] bool isValid() const { return _width > 0; }
  // Modules per side; 0 when not valid.
  [[nodiscard]] int moduleCount() const { return _width; }

  // The code as an image of `size` square pixels; a null image when it cannot be encoded.
  [[nodiscard]] static QImage render(const QString& data, int size, int margin = kMargin);

  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void encode();

  QString _data;
  int _size;
  int _margin;
  int _width = 0;
  std::vector<unsigned char> _modules;  // 1 for a dark module, row by row
};

}  // namespace tellumo::app
