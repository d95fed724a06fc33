/*
 * Cuts overlong text by UTF-16 units; a limit of zero or less means no bound.
 */
#include "shared/utils/shown_text.h"

namespace tellumo::app::shown_text {

QString bounded(const QString& text, int limit) {
  if (limit <= 0 || text.size() <= limit) return text;
  qsizetype cut = limit;
  // Limit 400 with a high surrogate at index 399 keeps 399 units.
  if (text.at(cut - 1).isHighSurrogate()) --cut;
  return text.left(cut) + QChar(0x2026);
}

}  // namespace tellumo::app::shown_text
