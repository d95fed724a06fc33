#pragma once

#include <QStringList>

namespace tellumo::plugins {

// A headless test cannot click a file dialog: the next call consumes the
// answer set here instead of showing one. Each answer serves exactly one call.
class FileSelectorTestHooks final {
 public:
  // As if the user picked these paths (the single-path methods take the first).
  static void setNextAnswer(const QStringList& paths);
  // As if the user closed the dialog.
  static void setNextAnswerCancelled();
  // The next call shows a real dialog again.
  static void reset();
};

}  // namespace tellumo::plugins
