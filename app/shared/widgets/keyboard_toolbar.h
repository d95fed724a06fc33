#pragma once

#include <QPointer>
#include <QWidget>

namespace tellumo::app {

// The wrapper the root puts around every page: it shows the page unchanged, filling the box,
// and adds nothing around it (an empty box when there is no page).
class KeyboardToolbar final : public QWidget {
  Q_OBJECT

 public:
  explicit KeyboardToolbar(QWidget* child = nullptr, QWidget* parent = nullptr);

  [[nodiscard]] QWidget* child() const { return _child; }

 private:
  QPointer<QWidget> _child;
};

}  // namespace tellumo::app
