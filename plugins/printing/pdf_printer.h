#pragma once

#include <QString>
#include <QtGlobal>

class QPdfDocument;
class QPrinter;

namespace tellumo::plugins::printing {

// A page image is rendered whole; this caps it (about 144 MB) so that an A4
// or Letter page still gets 600 dpi while a 1200 dpi PDF printer or a poster
// size cannot ask for gigabytes. Above it the page is rendered at the largest
// size that fits and scaled up onto the printer.
inline constexpr qint64 kMaxPagePixels = 36 * 1000 * 1000;

// Prints the pages the printer's settings select (all unless a page range
// was chosen), each rendered at the printer's own resolution and fitted into
// its printable area. False, with `error` set, when the printer fails.
[[nodiscard]] bool printPdfDocument(QPdfDocument& document, QPrinter& printer, QString* error,
                                    qint64 maxPagePixels = kMaxPagePixels);

}  // namespace tellumo::plugins::printing
