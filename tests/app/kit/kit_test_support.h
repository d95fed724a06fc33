#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>

#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app::test {

// A root view in the given theme, as the application's root sets it on its tree.
inline std::unique_ptr<QWidget> themedRoot(bool dark, QSize size = {420, 320}) {
  auto root = std::make_unique<QWidget>();
  QPalette pal = root->palette();
  pal.setColor(QPalette::Window, dark ? Qt::black : Qt::white);
  pal.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
  pal.setColor(QPalette::Base, dark ? Qt::black : Qt::white);
  pal.setColor(QPalette::Text, dark ? Qt::white : Qt::black);
  root->setPalette(pal);
  root->setAutoFillBackground(true);
  root->resize(size);
  return root;
}

// A theme colour at the given opacity, as the controls paint it.
inline QColor a(QColor c, double alpha) { return QuillonTheme::withAlpha(c, alpha); }

inline void setDark(QWidget* root, bool dark) {
  QPalette pal = root->palette();
  pal.setColor(QPalette::Window, dark ? Qt::black : Qt::white);
  root->setPalette(pal);
}

// Mouse events with explicit timestamps, so fling speeds do not depend on the machine.
inline void sendMouse(QWidget* w, QEvent::Type type, QPointF pos, quint64 ts,
                      Qt::MouseButton button = Qt::LeftButton) {
  const Qt::MouseButtons buttons =
      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
  QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button,
                buttons, Qt::NoModifier);
  e.setTimestamp(ts);
  QApplication::sendEvent(w, &e);
}

// A quick press and release at one point.
inline void tap(QWidget* w, QPointF pos) {
  sendMouse(w, QEvent::MouseButtonPress, pos, 1000);
  sendMouse(w, QEvent::MouseButtonRelease, pos, 1050);
}

inline void sendEnter(QWidget* w) {
  QEnterEvent e(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
  QApplication::sendEvent(w, &e);
}

inline void sendLeave(QWidget* w) {
  QEvent e(QEvent::Leave);
  QApplication::sendEvent(w, &e);
}

// Lets queued and deferred state changes (pointer updates, zero timers) run.
inline void settle(int ms = 5) {
  QCoreApplication::processEvents();
  QTest::qWait(ms);
  QCoreApplication::processEvents();
}

struct HapticLog {
  QSignalSpy spy{&QuillonHaptics::instance(), &QuillonHaptics::requested};
  [[nodiscard]] QList<QuillonHaptics::Kind> kinds() const {
    QList<QuillonHaptics::Kind> out;
    for (const auto& args : spy) out << args.at(0).value<QuillonHaptics::Kind>();
    return out;
  }
};

}  // namespace tellumo::app::test
