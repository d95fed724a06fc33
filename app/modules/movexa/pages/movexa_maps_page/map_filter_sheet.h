#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

namespace tellumo::app {

class LocalizationScope;
class MapSheetChip;
class QuillonTextLine;

// The filter sheet docked at the bottom of the Map tab: two counts, the filter toggle and,
// while open, the price, vehicle type and incoterm chips. It reports what the driver does; the
// page owns the filters and the sheet's height.
class MapFilterSheet final : public QWidget {
  Q_OBJECT

 public:
  struct Filters {
    double minPrice = 0;
    double maxPrice = 50000;
    std::optional<QString> wagonType;
    std::optional<QString> incoterm;
  };

  explicit MapFilterSheet(QWidget* parent = nullptr);

  void setCounts(int available, int active);
  void setExpanded(bool expanded);
  void setFilters(const Filters& filters);
  // The content's own height: at least the open height, so a shorter sheet clips it.
  void setContentHeight(int height);

  [[nodiscard]] bool isExpanded() const { return _expanded; }
  [[nodiscard]] QString availableText() const;
  [[nodiscard]] QString activeText() const;
  [[nodiscard]] QList<MapSheetChip*> chips() const;
  [[nodiscard]] QWidget* toggle() const { return _toggle; }

 Q_SIGNALS:
  void dragStarted();
  void dragMoved(double dy);
  void dragEnded();
  void toggleTapped();
  void priceChosen(double min, double max);
  void wagonTypeChosen(std::optional<QString> id);
  void incotermChosen(std::optional<QString> incoterm);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void buildSections();
  void updateSelection();
  // The texts in the language of the tree the sheet is in (it is made before it has a place).
  void followLanguage();
  void applyTexts();
  void updateToggle();

  QWidget* _content;
  QuillonTextLine* _availableCount;
  QuillonTextLine* _activeCount;
  QuillonTextLine* _availableLabel;
  QuillonTextLine* _activeLabel;
  QWidget* _toggle;
  QWidget* _sections;
  QList<MapSheetChip*> _priceChips;
  QList<MapSheetChip*> _wagonChips;
  QList<MapSheetChip*> _incotermChips;
  QList<std::optional<QString>> _wagonIds;
  QPointer<LocalizationScope> _scope;
  Filters _filters;
  bool _expanded = false;
  int _contentHeight = 468;
  std::optional<QPointF> _pressAt;
  bool _dragging = false;
  bool _horizontal = false;
  double _lastY = 0;
};

}  // namespace tellumo::app
