#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QVariantAnimation>
#include <QEasingCurve>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

namespace tellumo::app {

// The name and arguments a page was shown with; arguments are null when there are none.
struct RouteSettings {
  QString name;
  Json arguments;
};

enum class PageTransition { Slide, Fade, None };  // Slide: horizontal slide in from the right

// A route's own timing: how long it takes to come in and to leave when popped, and its curve.
// Unset members take the navigator's (its duration, an ease-out curve).
struct RouteTransition {
  PageTransition kind = PageTransition::Slide;
  std::optional<int> enterMs;
  std::optional<int> exitMs;
  std::optional<QEasingCurve> curve;
};

// A stack of pages, one shown at a time. Pages are owned by the navigator and deleted later once
// removed; the push that showed a page completes when the page leaves the stack, with the value
// it was popped with (null if none or if it was removed without a pop).
class Navigator : public QWidget {
  Q_OBJECT

 public:
  explicit Navigator(QWidget* parent = nullptr);
  ~Navigator() override;

  [[nodiscard]] static Navigator* of(const QWidget* widget);      // nearest enclosing navigator
  [[nodiscard]] static Navigator* rootOf(const QWidget* widget);  // outermost enclosing navigator
  [[nodiscard]] static RouteSettings settingsOf(const QWidget* page);

  // Builds the page of a named route; answering nullptr means there is no such route.
  using RouteFactory = std::function<QWidget*(const RouteSettings&)>;
  void setRouteFactory(RouteFactory factory);
  // The transition named pushes use (the root's page transitions); Slide by default.
  void setNamedTransition(PageTransition transition);
  // Length of the animated transitions; tests set 0 to skip the animation.
  void setTransitionDurationMs(int ms);

  // Replaces the whole stack by one page (pending pushes complete with null).
  void setInitialPage(QWidget* page, RouteSettings settings = {});

  QCoro::Task<Json> push(QWidget* page, RouteSettings settings = {},
                         PageTransition t = PageTransition::Slide);
  QCoro::Task<Json> pushNamed(const QString& name, Json arguments = nullptr);
  QCoro::Task<Json> pushReplacement(QWidget* page, RouteSettings settings = {},
                                    Json result = nullptr);
  QCoro::Task<Json> pushReplacementNamed(const QString& name, Json arguments = nullptr);
  // Pushes, then removes every page below it for which `keep` answers false, down to the first
  // it keeps.
  QCoro::Task<Json> pushAndRemoveUntil(QWidget* page,
                                       std::function<bool(const RouteSettings&)> keep,
                                       RouteSettings settings = {});
  QCoro::Task<Json> pushNamedAndRemoveUntil(const QString& name,
                                            std::function<bool(const RouteSettings&)> keep,
                                            Json arguments = nullptr);

  [[nodiscard]] bool canPop() const;
  void pop(Json result = nullptr);  // no-op on the last page
  void popUntil(std::function<bool(const RouteSettings&)> keep);

  [[nodiscard]] int depth() const;
  [[nodiscard]] QWidget* currentPage() const;
  [[nodiscard]] QList<RouteSettings> stack() const;  // bottom first

  // Synchronous forms for callers that do not wait for the page's result; they answer false
  // when a named route does not exist.
  bool showNamed(const QString& name, Json arguments = nullptr);
  bool replaceNamed(const QString& name, Json arguments = nullptr);
  bool showNamedAndRemoveUntil(const QString& name,
                               std::function<bool(const RouteSettings&)> keep,
                               Json arguments = nullptr);
  // The same with the route's own timing. The pages it removes stay in sight beneath it until
  // it has come in, so the new page slides over them rather than over an empty navigator.
  bool showNamedAndRemoveUntil(const QString& name,
                               std::function<bool(const RouteSettings&)> keep, Json arguments,
                               const RouteTransition& transition);

 signals:
  void currentPageChanged(QWidget* page);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Entry;

  // Adds a page on top and answers the id whose completion a push waits for.
  quint64 addPage(QWidget* page, RouteSettings settings, PageTransition t,
                  const RouteTransition& timing = {});
  quint64 replaceTop(QWidget* page, RouteSettings settings, const Json& result);
  quint64 addAndRemoveUntil(QWidget* page, const std::function<bool(const RouteSettings&)>& keep,
                            RouteSettings settings);
  void removeEntryAt(int index, const Json& result);
  void showTop(PageTransition t, QWidget* previous, const RouteTransition& timing = {});
  // Takes the top page off the stack: it leaves the way it came in, then goes.
  void popTop(const Json& result);
  void animateLeaving(QWidget* page, PageTransition t, const RouteTransition& timing = {});
  void finishAnimation();
  QWidget* buildNamed(const QString& name, const Json& arguments) const;
  QCoro::Task<Json> waitFor(quint64 id);
  [[nodiscard]] std::shared_ptr<Entry> entryOf(quint64 id) const;

  QList<std::shared_ptr<Entry>> _entries;
  RouteFactory _factory;
  PageTransition _namedTransition = PageTransition::Slide;
  int _durationMs = 260;
  quint64 _nextId = 1;
  QPointer<QVariantAnimation> _animation;
};

}  // namespace tellumo::app
