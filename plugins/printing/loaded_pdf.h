#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QPdfDocument>
#include <QString>
#include <memory>

#include "tellumo/engine/json.h"

namespace tellumo::plugins::printing {

// A PDF held in memory together with the document that reads it; the
// document reads pages lazily from the buffer, so the three live together.
class LoadedPdf final {
 public:
  // None, with `error` set, when `bytes` is not a readable PDF.
  [[nodiscard]] static std::unique_ptr<LoadedPdf> load(QByteArray bytes, QString* error);
  // The same from the channel's base64 text.
  [[nodiscard]] static std::unique_ptr<LoadedPdf> fromBase64(const Json& text, QString* error);

  QPdfDocument& document() { return _document; }
  const QByteArray& bytes() const { return _bytes; }

 private:
  explicit LoadedPdf(QByteArray bytes);

  QByteArray _bytes;
  QBuffer _buffer;
  QPdfDocument _document;
};

}  // namespace tellumo::plugins::printing
