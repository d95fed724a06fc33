#pragma once

#include <QMargins>
#include <QWidget>

#include <optional>

#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

class QuillonTextLine;

struct QuillonSectionHeaderOptions {
  QString title;  // shown in capitals
  QString subtitle;
  QWidget* leading = nullptr;
  QWidget* trailing = nullptr;
  QMargins padding;
  std::optional<QuillonTextStyle> titleStyle;  // titleMedium when absent (colour follows the theme)
};

// A section heading: optional leading view, the title in capitals over an optional subtitle,
// and an optional trailing view.
class QuillonSectionHeader final : public QWidget {
  Q_OBJECT
 public:
  explicit QuillonSectionHeader(QuillonSectionHeaderOptions options, QWidget* parent = nullptr);

  [[nodiscard]] const QuillonTextLine* titleLine() const { return _title; }
  [[nodiscard]] const QuillonTextLine* subtitleLine() const { return _subtitle; }

 private:
  QuillonTextLine* _title;
  QuillonTextLine* _subtitle = nullptr;
};

}  // namespace tellumo::app
