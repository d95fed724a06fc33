/*
 * Wraps sheet content so that any widget inside can find its sheet by walking up its parents,
 * close it with a value or learn its darkness. The close handler is spent on the first closeSheet,
 * so later calls do nothing.
 */
#include "shared/widgets/quillon_bottom_sheet_scope.h"

#include <QVBoxLayout>
#include <utility>

namespace tellumo::app {

QuillonBottomSheetScope::QuillonBottomSheetScope(bool dark, QWidget* child, CloseHandler onClose,
                                                 QWidget* parent)
    : QWidget(parent), _dark(dark), _onClose(std::move(onClose)) {
  setProperty(kDarkProperty, dark);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The layout makes the child a descendant of this scope, which is what lets of() reach it from
  // the content.
  if (child) layout->addWidget(child);
}

QuillonBottomSheetScope* QuillonBottomSheetScope::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* scope = qobject_cast<QuillonBottomSheetScope*>(const_cast<QWidget*>(w))) {
      return scope;
    }
  }
  return nullptr;
}

void QuillonBottomSheetScope::setDark(bool dark) {
  if (dark == _dark) return;
  _dark = dark;
  // Updated before the signal, so slots reading the property see the new value.
  setProperty(kDarkProperty, dark);
  emit darkChanged(dark);
}

void QuillonBottomSheetScope::closeSheet(Json value) {
  // Taken out first: the handler may delete this scope.
  if (auto handler = std::exchange(_onClose, {})) handler(std::move(value));
}

}  // namespace tellumo::app

#include "moc_quillon_bottom_sheet_scope.cpp"
