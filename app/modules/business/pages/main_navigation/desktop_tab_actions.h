#pragma once

#include <QWidget>

#include <functional>

namespace tellumo::app {

class QuillonListTile;

// The menu of one desktop tab, shown as a sheet. Its texts read the same in every language. Each
// row first closes this sheet, then hands its action to the shell.
class DesktopTabActionsSheet final : public QWidget {
  Q_OBJECT
 public:
  enum class Action { Open, SplitLeft, SplitRight, ExitSplit, Close };

  DesktopTabActionsSheet(bool splitShown, bool closable, std::function<void(Action)> onAction,
                         QWidget* parent = nullptr);

  [[nodiscard]] QuillonListTile* row(Action action) const;
  [[nodiscard]] QList<QuillonListTile*> rows() const { return _rows; }

 private:
  void choose(Action action);

  std::function<void(Action)> _onAction;
  QList<QuillonListTile*> _rows;
  QList<Action> _actions;
};

}  // namespace tellumo::app
