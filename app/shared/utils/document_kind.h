#pragma once

#include <QByteArray>
#include <QString>

namespace tellumo::app::document_kind {

// Whether the bytes are a PDF by their own header. A downloaded "receipt" is saved under ".pdf"
// and handed to the desktop only when it is one: the desktop picks the application by the name,
// and a script under that name must not reach it.
[[nodiscard]] bool isPdf(const QByteArray& bytes);

// The file ending ("jpg", "png", "gif", "webp", "bmp") that an image's own first bytes call for;
// empty when they are no picture the program saves.
[[nodiscard]] QString imageEnding(const QByteArray& bytes);

}  // namespace tellumo::app::document_kind
