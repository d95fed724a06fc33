#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace tellumo::app {

// A full-window page pushed over the frame (a chat, the assistant): it slides in from the right,
// covers everything below it and closes by its page calling close(), by Escape, or by a pop.
// Sheets opened from inside it show as side sheets over it, never in the frame's sheet panel,
// which it covers.
class PushedPageRoute final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kEnterMs = 300;
  static constexpr int kExitMs = 220;

  // Pushes `page` over the window of `context`; the route owns the page. Null when there is no
  // window (the page is deleted then).
  static PushedPageRoute* push(QWidget* page, QWidget* context);
  // Completes when the route has closed (at once for null).
  static QCoro::Task<void> waitClosed(QPointer<PushedPageRoute> route);

  // Whether `widget` lies on a pushed page.
  [[nodiscard]] static bool covers(const QWidget* widget);
  // The route `widget` lies on, or null.
  [[nodiscard]] static PushedPageRoute* of(const QWidget* widget);
  [[nodiscard]] static QList<PushedPageRoute*> openRoutes();
  // Length of the slides relative to theirs; tests set 0.
  static void setAnimationScaleForTesting(double scale);

  [[nodiscard]] QWidget* page() const { return _page; }
  [[nodiscard]] bool isClosing() const { return _closing; }
  // Plays the exit, then emits closed() and removes the route.
  void pop();

 signals:
  void closed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // `context` is the opener, whose root view's theme the page takes.
  PushedPageRoute(QWidget* window, QWidget* page, const QWidget* context);
  void place();

  QPointer<QWidget> _window;
  QWidget* _page = nullptr;
  QVariantAnimation _slide;
  double _progress = 0;
  bool _closing = false;
};

}  // namespace tellumo::app
