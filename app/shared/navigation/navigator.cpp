/*
 * Keeps a stack of page widgets, shows the top one and animates pages in and out. Each way of
 * showing a page goes through addPage(), which appends an entry and lets showTop() do the display;
 * the awaiting forms then suspend in waitFor() on that entry's completion. Removing an entry
 * completes it, which queues the waiting coroutine on the event loop. One animation is tracked at
 * a time, so operations that change the stack first call finishAnimation() to settle the previous
 * one.
 */
#include "shared/navigation/navigator.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QResizeEvent>
#include <coroutine>

#include "shared/widgets/window_buttons_corner.h"

namespace tellumo::app {

namespace {

// The outcome a push waits for; shared so that a waiter outlives the navigator safely.
struct Completion {
  // Set once by complete(). A waiter that arrives later sees it and does not suspend.
  bool done = false;
  Json value;
  // Room for a single waiter: a second one would overwrite the first, which would then not be
  // resumed.
  std::coroutine_handle<> waiter;
};

// The first completion wins and later calls are ignored. The value is stored before the waiter is
// queued, so it is there when the coroutine resumes, and the exchange clears the handle so that it
// is resumed once.
void complete(const std::shared_ptr<Completion>& completion, Json value) {
  if (!completion || completion->done) return;
  completion->done = true;
  completion->value = std::move(value);
  if (auto waiter = std::exchange(completion->waiter, {})) {
    // Resumed from the event loop, never inside pop(): the continuation may navigate again.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
  }
}

struct CompletionAwaiter {
  std::shared_ptr<Completion> completion;
  bool await_ready() const noexcept { return completion->done; }
  void await_suspend(std::coroutine_handle<> handle) noexcept { completion->waiter = handle; }
  Json await_resume() const { return completion->value; }
};

}  // namespace

// One page on the stack. It is found again by id, since indexes shift when entries below are
// removed. The page is a QPointer because the widget may be destroyed while its entry is still
// listed. Transition and timing are kept so that a pop can play the same kind of transition on the
// way out.
struct Navigator::Entry {
  quint64 id = 0;
  QPointer<QWidget> page;
  RouteSettings settings;
  PageTransition transition = PageTransition::None;
  RouteTransition timing;
  std::shared_ptr<Completion> completion = std::make_shared<Completion>();
};

Navigator::Navigator(QWidget* parent) : QWidget(parent) {}

// Settles the animation while the members its handlers use still exist, then wakes the pending
// pushes with null. The pages are children of this widget, so the QWidget destructor deletes them.
Navigator::~Navigator() {
  finishAnimation();
  const auto entries = std::exchange(_entries, {});
  for (const auto& entry : entries) complete(entry->completion, nullptr);
}

// The search starts at the parent, so a navigator passed in finds the one around it and not
// itself.
Navigator* Navigator::of(const QWidget* widget) {
  for (auto* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if (auto* navigator = qobject_cast<Navigator*>(w)) return navigator;
  }
  return nullptr;
}

Navigator* Navigator::rootOf(const QWidget* widget) {
  Navigator* outermost = nullptr;
  for (auto* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if (auto* navigator = qobject_cast<Navigator*>(w)) outermost = navigator;
  }
  return outermost;
}

RouteSettings Navigator::settingsOf(const QWidget* page) {
  // Walks up to the widget the navigator holds, so a page wrapped by the root still finds its own.
  for (const QWidget* w = page; w; w = w->parentWidget()) {
    auto* navigator = qobject_cast<Navigator*>(w->parentWidget());
    // A null parent also fails the cast, and the loop then ends at the top of the widget tree.
    if (!navigator) continue;
    for (const auto& entry : navigator->_entries) {
      if (entry->page == w) return entry->settings;
    }
    // The nearest navigator decides: when its child is not on the stack, the answer is empty
    // settings and outer navigators are not asked.
    return {};
  }
  return {};
}

void Navigator::setRouteFactory(RouteFactory factory) { _factory = std::move(factory); }

void Navigator::setNamedTransition(PageTransition transition) { _namedTransition = transition; }

void Navigator::setTransitionDurationMs(int ms) { _durationMs = std::max(0, ms); }

// The old entries are detached before the new page is added, so addPage() finds no previous page.
// A null page leaves the stack empty.
void Navigator::setInitialPage(QWidget* page, RouteSettings settings) {
  finishAnimation();
  const auto old = std::exchange(_entries, {});
  for (const auto& entry : old) {
    if (entry->page) {
      entry->page->hide();
      entry->page->deleteLater();
    }
  }
  if (page) addPage(page, std::move(settings), PageTransition::None);
  for (const auto& entry : old) complete(entry->completion, nullptr);
}

// The page must not be null; callers check that first. Reparenting makes the navigator its owner.
quint64 Navigator::addPage(QWidget* page, RouteSettings settings, PageTransition t,
                           const RouteTransition& timing) {
  finishAnimation();
  auto entry = std::make_shared<Entry>();
  entry->id = _nextId++;
  entry->page = page;
  entry->settings = std::move(settings);
  entry->transition = t;
  entry->timing = timing;
  // Must be read before the append, after which currentPage() is the new page.
  QWidget* previous = currentPage();
  page->setParent(this);
  page->setGeometry(rect());
  // Pages slide in over the one before; they rest where they fill the navigator.
  WindowButtonsCorner::setRestingPos(page, QPoint(0, 0));
  _entries.append(entry);
  showTop(t, previous, timing);
  return entry->id;
}

std::shared_ptr<Navigator::Entry> Navigator::entryOf(quint64 id) const {
  for (const auto& entry : _entries) {
    if (entry->id == id) return entry;
  }
  return nullptr;
}

// The id may already be gone, for instance when a slot of currentPageChanged popped the page
// during addPage(). The wait then ends at once with a default Json.
QCoro::Task<Json> Navigator::waitFor(quint64 id) {
  std::shared_ptr<Completion> completion;
  if (auto entry = entryOf(id)) completion = entry->completion;
  if (!completion) co_return Json();
  // Only the shared completion is used after the wait: the navigator may be gone by then. The
  // awaiter is a named local since GCC 12 mishandles owning temporaries inside co_await.
  CompletionAwaiter awaiter{completion};
  Json value = co_await awaiter;
  co_return value;
}

// The index must be valid, and the entries above it move down by one. The page goes through
// deleteLater() because the call may come from one of its own event handlers, which still has to
// return into it.
void Navigator::removeEntryAt(int index, const Json& result) {
  const auto entry = _entries.takeAt(index);
  if (entry->page) {
    entry->page->hide();
    entry->page->deleteLater();
  }
  complete(entry->completion, result);
}

// Brings the top page to the front and hides the rest, except that `previous` stays visible
// beneath it while an animation runs. With an empty stack, or a top page already destroyed,
// nothing is shown and no signal is sent.
void Navigator::showTop(PageTransition t, QWidget* previous, const RouteTransition& timing) {
  QWidget* top = currentPage();
  if (!top) return;
  for (const auto& entry : _entries) {
    if (entry->page && entry->page != top && entry->page != previous) entry->page->hide();
  }
  top->setGeometry(rect());
  top->show();
  top->raise();
  // A navigator duration of 0 turns off animation even for a route with its own enterMs.
  const bool animate =
      t != PageTransition::None && _durationMs > 0 && previous && previous != top && isVisible();
  if (!animate) {
    if (previous && previous != top) previous->hide();
  } else {
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(timing.enterMs.value_or(_durationMs));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(timing.curve.value_or(QEasingCurve(QEasingCurve::OutCubic)));
    QPointer<QWidget> incoming(top);
    QPointer<QWidget> outgoing(previous);
    QGraphicsOpacityEffect* effect = nullptr;
    if (t == PageTransition::Fade) {
      effect = new QGraphicsOpacityEffect(top);
      effect->setOpacity(0.0);
      top->setGraphicsEffect(effect);
    } else {
      // Starts just beyond the right edge, before the first animation tick.
      top->move(width(), 0);
    }
    const bool slide = t == PageTransition::Slide;
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this, incoming, slide, effect](const QVariant& value) {
              if (!incoming) return;
              const double progress = value.toDouble();
              if (slide) {
                // The offset shrinks as progress grows: in a navigator 800 wide, progress 0.25
                // puts the page at x = 600.
                incoming->move(qRound((1.0 - progress) * width()), 0);
              } else if (effect && incoming->graphicsEffect() == effect) {
                effect->setOpacity(progress);
              }
            });
    // Also runs when finishAnimation() cuts the animation short. Clearing the effect deletes it,
    // and the outgoing page is hidden unless it is the current page again.
    connect(animation, &QVariantAnimation::finished, this, [this, incoming, outgoing] {
      if (incoming) {
        incoming->move(0, 0);
        incoming->setGraphicsEffect(nullptr);
      }
      if (outgoing && outgoing != currentPage()) outgoing->hide();
    });
    _animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
  }
  // Sent when the transition starts, so the page may still be sliding or fading in.
  emit currentPageChanged(top);
}

// Needs a non-empty stack. The entry is taken off first so that showTop() sees the page beneath as
// current and shows it at once. The leaving page is no longer listed, so showTop() does not hide
// it, and animateLeaving() then raises it above the uncovered page.
void Navigator::popTop(const Json& result) {
  const auto entry = _entries.takeLast();
  complete(entry->completion, result);
  showTop(PageTransition::None, nullptr);
  if (entry->page) animateLeaving(entry->page, entry->transition, entry->timing);
}

// Takes a page that is already off the stack and disposes of it, at once or when the animation
// ends. No entry refers to it any more, so each path here has to end in deleteLater().
void Navigator::animateLeaving(QWidget* page, PageTransition t, const RouteTransition& timing) {
  const bool animate = t != PageTransition::None && _durationMs > 0 && isVisible();
  if (!animate) {
    page->hide();
    page->deleteLater();
    return;
  }
  // Above the page it uncovers until it is out of sight.
  page->raise();
  // Stays null for a slide, which is how the handler below tells the two transitions apart.
  QGraphicsOpacityEffect* effect = nullptr;
  if (t == PageTransition::Fade) {
    effect = new QGraphicsOpacityEffect(page);
    page->setGraphicsEffect(effect);
  }
  auto* animation = new QVariantAnimation(this);
  animation->setDuration(timing.exitMs.value_or(_durationMs));
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  animation->setEasingCurve(timing.curve.value_or(QEasingCurve(QEasingCurve::OutCubic)));
  QPointer<QWidget> leaving(page);
  connect(animation, &QVariantAnimation::valueChanged, this,
          [this, leaving, effect](const QVariant& value) {
            if (!leaving) return;
            const double progress = value.toDouble();
            if (!effect) {
              // Mirrors the way in: at width 800, progress 0.25 has moved the page to x = 200.
              leaving->move(qRound(progress * width()), 0);
            } else if (leaving->graphicsEffect() == effect) {
              effect->setOpacity(1.0 - progress);
            }
          });
  connect(animation, &QVariantAnimation::finished, this, [leaving] {
    if (!leaving) return;
    leaving->hide();
    leaving->deleteLater();
  });
  _animation = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Reaching the end time stops the animation and runs its finished handlers before setCurrentTime()
// returns, so the caller finds positions settled and old pages hidden or scheduled for deletion.
// Call it before taking entries off: the handler of an incoming page compares the outgoing page
// with currentPage().
void Navigator::finishAnimation() {
  if (_animation) {
    // Jumps to the end state; the finished handler settles positions and hides the old page.
    _animation->setCurrentTime(_animation->duration());
    if (_animation) _animation->stop();
  }
  _animation = nullptr;
}

// The arguments are copied into the factory's settings, so callers can still move their own into
// the entry afterwards.
QWidget* Navigator::buildNamed(const QString& name, const Json& arguments) const {
  if (!_factory) return nullptr;
  return _factory(RouteSettings{name, arguments});
}

quint64 Navigator::replaceTop(QWidget* page, RouteSettings settings, const Json& result) {
  // The index of the page to replace, taken before the push: with three pages it is 2, the new
  // page lands at 3 and moves down to 2 once the old one is removed. On an empty stack it is -1
  // and nothing is removed.
  const int below = int(_entries.size()) - 1;
  const quint64 id = addPage(page, std::move(settings), _namedTransition);
  if (below >= 0) {
    // The replaced page leaves at once; the incoming one slides over where it was.
    finishAnimation();
    removeEntryAt(below, result);
  }
  return id;
}

quint64 Navigator::addAndRemoveUntil(QWidget* page,
                                     const std::function<bool(const RouteSettings&)>& keep,
                                     RouteSettings settings) {
  const quint64 id = addPage(page, std::move(settings), _namedTransition);
  finishAnimation();
  // Starts just below the new page and stops at the first page `keep` accepts. With A, B, C and
  // new page D, accepting B removes C and leaves A without asking about it. An empty `keep`
  // removes all pages below.
  for (int i = int(_entries.size()) - 2; i >= 0; --i) {
    if (keep && keep(_entries[i]->settings)) break;
    removeEntryAt(i, nullptr);
  }
  return id;
}

// The coroutines below keep their co_await expressions free of temporaries (GCC 12).
QCoro::Task<Json> Navigator::push(QWidget* page, RouteSettings settings, PageTransition t) {
  if (!page) co_return Json();
  const quint64 id = addPage(page, std::move(settings), t);
  Json value = co_await waitFor(id);
  co_return value;
}

// `name` is a reference that may dangle once the coroutine is suspended, so it must not be read
// after the co_await.
QCoro::Task<Json> Navigator::pushNamed(const QString& name, Json arguments) {
  QWidget* page = buildNamed(name, arguments);
  if (!page) co_return Json();
  const quint64 id = addPage(page, RouteSettings{name, std::move(arguments)}, _namedTransition);
  Json value = co_await waitFor(id);
  co_return value;
}

QCoro::Task<Json> Navigator::pushReplacement(QWidget* page, RouteSettings settings, Json result) {
  if (!page) co_return Json();
  const quint64 id = replaceTop(page, std::move(settings), result);
  Json value = co_await waitFor(id);
  co_return value;
}

QCoro::Task<Json> Navigator::pushReplacementNamed(const QString& name, Json arguments) {
  QWidget* page = buildNamed(name, arguments);
  if (!page) co_return Json();
  const quint64 id = replaceTop(page, RouteSettings{name, std::move(arguments)}, Json());
  Json value = co_await waitFor(id);
  co_return value;
}

QCoro::Task<Json> Navigator::pushAndRemoveUntil(QWidget* page,
                                                std::function<bool(const RouteSettings&)> keep,
                                                RouteSettings settings) {
  if (!page) co_return Json();
  const quint64 id = addAndRemoveUntil(page, keep, std::move(settings));
  Json value = co_await waitFor(id);
  co_return value;
}

QCoro::Task<Json> Navigator::pushNamedAndRemoveUntil(const QString& name,
                                                     std::function<bool(const RouteSettings&)> keep,
                                                     Json arguments) {
  QWidget* page = buildNamed(name, arguments);
  if (!page) co_return Json();
  const quint64 id = addAndRemoveUntil(page, keep, RouteSettings{name, std::move(arguments)});
  Json value = co_await waitFor(id);
  co_return value;
}

// Nobody waits on this entry; its completion is still filled when the page leaves, without effect.
bool Navigator::showNamed(const QString& name, Json arguments) {
  QWidget* page = buildNamed(name, arguments);
  if (!page) return false;
  addPage(page, RouteSettings{name, std::move(arguments)}, _namedTransition);
  return true;
}

bool Navigator::replaceNamed(const QString& name, Json arguments) {
  QWidget* page = buildNamed(name, arguments);
  if (!page) return false;
  replaceTop(page, RouteSettings{name, std::move(arguments)}, nullptr);
  return true;
}

bool Navigator::showNamedAndRemoveUntil(const QString& name,
                                        std::function<bool(const RouteSettings&)> keep,
                                        Json arguments) {
  QWidget* page = buildNamed(name, arguments);
  if (!page) return false;
  addAndRemoveUntil(page, keep, RouteSettings{name, std::move(arguments)});
  return true;
}

// Unlike addAndRemoveUntil(), this lets the incoming animation run on, so the page that was on top
// cannot be removed straight away.
bool Navigator::showNamedAndRemoveUntil(const QString& name,
                                        std::function<bool(const RouteSettings&)> keep,
                                        Json arguments, const RouteTransition& transition) {
  QWidget* page = buildNamed(name, arguments);
  if (!page) return false;
  QWidget* previous = currentPage();
  addPage(page, RouteSettings{name, std::move(arguments)}, transition.kind, transition);
  // Null when showTop() did not animate; the covered page is then removed at once like the others.
  QPointer<QVariantAnimation> coming = _animation;
  for (int i = int(_entries.size()) - 2; i >= 0; --i) {
    if (keep && keep(_entries[i]->settings)) break;
    const auto entry = _entries.takeAt(i);
    complete(entry->completion, nullptr);
    if (!entry->page) continue;
    if (entry->page == previous && coming) {
      // Stays beneath the incoming page until it covers it, then goes.
      QPointer<QWidget> covered(entry->page);
      // The page is off the stack by now, so this handler is what disposes of it. It also fires
      // when finishAnimation() ends the transition early.
      connect(coming, &QVariantAnimation::finished, this, [covered] {
        if (!covered) return;
        covered->hide();
        covered->deleteLater();
      });
    } else {
      entry->page->hide();
      entry->page->deleteLater();
    }
  }
  return true;
}

// The bottom page does not count as poppable, so neither pop() nor popUntil() empties the stack.
bool Navigator::canPop() const { return _entries.size() > 1; }

// On the last page it returns before finishAnimation(), so a running transition goes on
// undisturbed.
void Navigator::pop(Json result) {
  if (!canPop()) return;
  finishAnimation();
  popTop(result);
}

// With A, B, C, D and `keep` accepting B, D leaves with its animation, C is removed at once and B
// is shown. If nothing is accepted, or `keep` is empty, it stops at the bottom page. The removed
// pages complete with null.
void Navigator::popUntil(std::function<bool(const RouteSettings&)> keep) {
  finishAnimation();
  if (!canPop() || (keep && keep(_entries.last()->settings))) return;
  // The top page leaves as a pop does; the pages between go at once.
  const auto top = _entries.takeLast();
  complete(top->completion, nullptr);
  while (_entries.size() > 1 && !(keep && keep(_entries.last()->settings))) {
    removeEntryAt(int(_entries.size()) - 1, nullptr);
  }
  showTop(PageTransition::None, nullptr);
  if (top->page) animateLeaving(top->page, top->transition, top->timing);
}

int Navigator::depth() const { return int(_entries.size()); }

// Can be null on a non-empty stack too, when the top widget was destroyed from outside.
QWidget* Navigator::currentPage() const {
  return _entries.isEmpty() ? nullptr : _entries.last()->page.data();
}

QList<RouteSettings> Navigator::stack() const {
  QList<RouteSettings> out;
  out.reserve(_entries.size());
  for (const auto& entry : _entries) out.append(entry->settings);
  return out;
}

// Slide positions depend on the width, so a running transition is settled first; that also
// disposes of a leaving page, which is no longer listed. Hidden pages are resized as well, so they
// fit when uncovered.
void Navigator::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  finishAnimation();
  for (const auto& entry : _entries) {
    if (entry->page) entry->page->setGeometry(rect());
  }
}

}  // namespace tellumo::app

#include "moc_navigator.cpp"
