#pragma once

#include <QWidget>

#include <functional>

namespace tellumo::app {

class QuillonListTile;

// The sheet of the dashboard's six periods. Choosing one (the selected one too) closes the
// sheet and hands its key to the page.
class PeriodSelectionSheet final : public QWidget {
  Q_OBJECT
 public:
  // iOS blue: the selected period's icon, title and check mark.
  static constexpr QRgb kSelectedBlue = 0xFF007AFF;

  PeriodSelectionSheet(QString selectedKey, std::function<void(const QString&)> onSelected,
                       QWidget* parent = nullptr);

  [[nodiscard]] QuillonListTile* option(const QString& key) const;
  [[nodiscard]] const QString& selectedKey() const { return _selected; }

 private:
  void choose(const QString& key);

  QString _selected;
  std::function<void(const QString&)> _onSelected;
  QList<QuillonListTile*> _options;
};

}  // namespace tellumo::app
