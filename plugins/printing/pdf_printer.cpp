#include "printing/pdf_printer.h"

#include <QImage>
#include <QPageRanges>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPrinter>
#include <algorithm>
#include <cmath>

namespace tellumo::plugins::printing {

namespace {

QList<int> selectedPages(const QPrinter& printer, int pageCount) {
  const QPageRanges ranges = printer.pageRanges();
  const bool ranged = printer.printRange() == QPrinter::PageRange && !ranges.isEmpty();
  QList<int> pages;
  for (int page = 0; page < pageCount; ++page) {
    if (!ranged || ranges.contains(page + 1)) pages.append(page);
  }
  return pages;
}

// The page's size on the printer in device pixels, fitted into the printable area.
QSize targetSize(QPdfDocument& document, int page, const QPrinter& printer) {
  const double dpi = printer.resolution();
  const QSizeF area = printer.pageLayout().paintRectPixels(printer.resolution()).size();
  QSizeF size = document.pagePointSize(page) * dpi / 72.0;
  if (size.width() > area.width() || size.height() > area.height()) {
    size.scale(area, Qt::KeepAspectRatio);
  }
  return size.toSize().expandedTo(QSize(1, 1));
}

QSize renderSize(const QSize& target, qint64 maxPixels) {
  const double pixels = double(target.width()) * target.height();
  if (pixels <= double(maxPixels)) return target;
  const double factor = std::sqrt(double(maxPixels) / pixels);
  return QSize(std::max(1, int(target.width() * factor)),
               std::max(1, int(target.height() * factor)));
}

// Bands through QPdfDocumentRenderOptions' clip rectangle were tried and
// dropped: Qt 6.4 maps a clipped band with a small vertical scale error, so
// band edges drift apart. A page is rendered whole.
bool drawPage(QPdfDocument& document, int page, const QSize& target, qint64 maxPixels,
              QPainter& painter) {
  QPdfDocumentRenderOptions options;
  // Form fields and stamps are part of what the user sees on screen.
  options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
  const QImage image = document.render(page, renderSize(target, maxPixels), options);
  if (image.isNull()) return false;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(QPoint(0, 0), target), image);
  return true;
}

}  // namespace

bool printPdfDocument(QPdfDocument& document, QPrinter& printer, QString* error,
                      qint64 maxPagePixels) {
  const QList<int> pages = selectedPages(printer, document.pageCount());
  if (pages.isEmpty()) {
    *error = QStringLiteral("the chosen page range holds no page of the document");
    return false;
  }
  // Printers that cannot make copies themselves (PDF output among them) get
  // the pages once per copy.
  const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
  QPainter painter;
  if (!painter.begin(&printer)) {
    *error = QStringLiteral("the printer could not be started");
    return false;
  }
  bool first = true;
  for (int copy = 0; copy < copies; ++copy) {
    for (const int page : pages) {
      if (!first && !printer.newPage()) {
        painter.end();
        *error = QStringLiteral("the printer refused a new page");
        return false;
      }
      first = false;
      if (!drawPage(document, page, targetSize(document, page, printer), maxPagePixels, painter)) {
        painter.end();
        *error = QStringLiteral("a page could not be rendered");
        return false;
      }
    }
  }
  if (!painter.end()) {
    *error = QStringLiteral("the printer did not finish the job");
    return false;
  }
  return true;
}

}  // namespace tellumo::plugins::printing
