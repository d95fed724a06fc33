#pragma once

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>
#include <memory>
#include <optional>

#include "tellumo/engine/json.h"

namespace tellumo::app {

class DesktopSheetContent;
class QuillonBottomSheetScope;
class SheetResult;

// A modal side sheet: a layer over the whole window that dims it and holds the sheet's panel at
// the right edge. The panel slides in from the right and fades in; closing plays the exit, then
// hands the value to the opener and removes the layer. Sheets opened from a sheet stack up; the
// top one takes the keyboard.
class SideSheetRoute final : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    std::optional<QColor> backgroundColor;
    bool dismissible = true;
    std::optional<double> maxHeight;
    // The opener: the sheet takes the theme, font and text scale of its root view.
    const QWidget* themeSource = nullptr;
  };

  static constexpr int kEnterMs = 300;
  static constexpr int kExitMs = 200;
  static constexpr int kResizeMs = 350;

  SideSheetRoute(QWidget* window, QWidget* content, const Options& options,
                 std::shared_ptr<SheetResult> result);
  ~SideSheetRoute() override;

  // Open side sheets, bottom first.
  [[nodiscard]] static QList<SideSheetRoute*> openSheets();
  // Length of the enter, exit and resize animations relative to theirs; tests set 0.
  static void setAnimationScaleForTesting(double scale);

  void closeWith(Json value);
  [[nodiscard]] bool isClosing() const { return _closing; }
  [[nodiscard]] DesktopSheetContent* chrome() const { return _chrome; }
  [[nodiscard]] QWidget* panel() const;
  // Where the panel stands once its animations are done.
  [[nodiscard]] QRectF targetPanelRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Tab and Backtab go round the sheet's own controls: the page below is out of reach.
  bool focusNextPrevChild(bool next) override;
  // A theme switch while the sheet is open recolours it.
  void changeEvent(QEvent* event) override;

 private:
  // The sheet's colour for the present theme, on the panel and under its content.
  void applyLook();
  void relayout(bool animate);
  void applyGeometry();
  void finishClose();
  [[nodiscard]] double eased() const;

  QPointer<QWidget> _window;
  Options _options;
  std::shared_ptr<SheetResult> _result;
  QuillonBottomSheetScope* _scope = nullptr;
  DesktopSheetContent* _chrome = nullptr;
  QVariantAnimation _slide;   // 0 (off to the right, invisible) .. 1 (in place)
  QVariantAnimation _resize;  // the panel's rect while it changes size
  QRectF _panelRect;
  double _progress = 0;
  bool _closing = false;
  bool _pressOnBarrier = false;
  Json _closeValue;
};

}  // namespace tellumo::app
