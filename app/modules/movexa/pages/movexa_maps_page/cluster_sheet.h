#pragma once

#include <QWidget>

#include "tellumo/engine/json.h"

namespace tellumo::app {

// The list of a cluster's orders. A tap on an enabled row closes the sheet with
// {"index": row}; taken orders that are no emergency are shown dimmed and cannot be opened.
class ClusterSheet final : public QWidget {
  Q_OBJECT

 public:
  // `merged` are the page's merged auctions (a row marks orders that have one).
  ClusterSheet(Json orders, const Json& merged, int screenHeight, QWidget* parent = nullptr);

  [[nodiscard]] QList<QWidget*> rows() const { return _rows; }
  [[nodiscard]] static bool rowEnabled(const Json& order, const QString& availableText);

 private:
  QList<QWidget*> _rows;
};

}  // namespace tellumo::app
