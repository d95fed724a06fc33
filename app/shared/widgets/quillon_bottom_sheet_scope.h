#pragma once

#include <QWidget>
#include <functional>

#include "tellumo/engine/json.h"

namespace tellumo::app {

// The frame around every sheet's content, in both presentations (side sheet and desktop tab).
// Content closes its sheet through it:
//   QuillonBottomSheetScope::of(this)->closeSheet(Json{{"picked", id}});
// and the opener's QuillonBottomSheet::show completes with that value (null for closeSheet()).
class QuillonBottomSheetScope final : public QWidget {
  Q_OBJECT

 public:
  // The dynamic property a scope carries, for controls that only need to know they sit in a
  // sheet and how dark it is without linking the sheets.
  static constexpr const char* kDarkProperty = "quillonSheetDark";

  using CloseHandler = std::function<void(Json)>;

  QuillonBottomSheetScope(bool dark, QWidget* child, CloseHandler onClose,
                          QWidget* parent = nullptr);

  // The nearest scope at or above `widget`, or nullptr outside any sheet.
  [[nodiscard]] static QuillonBottomSheetScope* of(const QWidget* widget);

  [[nodiscard]] bool dark() const { return _dark; }
  // Notifies only when the value changes.
  void setDark(bool dark);

  // Closes the sheet with `value`; ignored once the sheet is closing.
  void closeSheet(Json value = nullptr);

 signals:
  void darkChanged(bool dark);

 private:
  bool _dark;
  CloseHandler _onClose;
};

}  // namespace tellumo::app
