#include "printing/loaded_pdf.h"

namespace tellumo::plugins::printing {

namespace {
QString describe(QPdfDocument::Error error) {
  switch (error) {
    case QPdfDocument::Error::IncorrectPassword:
      return QStringLiteral("the PDF is password protected");
    case QPdfDocument::Error::UnsupportedSecurityScheme:
      return QStringLiteral("the PDF uses an unsupported security scheme");
    case QPdfDocument::Error::InvalidFileFormat:
      return QStringLiteral("the bytes are not a PDF");
    default:
      return QStringLiteral("the PDF cannot be read");
  }
}
}  // namespace

LoadedPdf::LoadedPdf(QByteArray bytes) : _bytes(std::move(bytes)), _buffer(&_bytes) {}

std::unique_ptr<LoadedPdf> LoadedPdf::load(QByteArray bytes, QString* error) {
  if (bytes.isEmpty()) {
    *error = QStringLiteral("the PDF is empty");
    return nullptr;
  }
  // Readers look for the header within the first kilobyte; anything else is
  // refused before the PDF engine sees it (Qt 6.4 also leaks a little on
  // every document that fails to load).
  if (!bytes.left(1024).contains("%PDF-")) {
    *error = QStringLiteral("the bytes are not a PDF");
    return nullptr;
  }
  auto pdf = std::unique_ptr<LoadedPdf>(new LoadedPdf(std::move(bytes)));
  pdf->_buffer.open(QIODevice::ReadOnly);
  // A buffer is random access and complete, so the document is ready (or
  // failed) when load() returns; nothing is left to wait for.
  pdf->_document.load(&pdf->_buffer);
  if (pdf->_document.status() != QPdfDocument::Status::Ready) {
    *error = describe(pdf->_document.error());
    return nullptr;
  }
  if (pdf->_document.pageCount() <= 0) {
    *error = QStringLiteral("the PDF has no pages");
    return nullptr;
  }
  return pdf;
}

std::unique_ptr<LoadedPdf> LoadedPdf::fromBase64(const Json& text, QString* error) {
  if (!text.is_string()) {
    *error = QStringLiteral("bytes must be a base64 text");
    return nullptr;
  }
  const std::string& encoded = text.get_ref<const std::string&>();
  auto decoded = QByteArray::fromBase64Encoding(
      QByteArray(encoded.data(), static_cast<qsizetype>(encoded.size())),
      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) {
    *error = QStringLiteral("bytes are not valid base64");
    return nullptr;
  }
  return load(std::move(*decoded), error);
}

}  // namespace tellumo::plugins::printing
