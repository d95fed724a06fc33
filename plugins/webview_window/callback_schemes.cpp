#include "webview_window/callback_schemes.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

namespace tellumo::plugins {

namespace {

// Schemes the engine already owns; handing a sign-in result back on one of them would let any
// page produce it.
bool isReservedScheme(const QString& scheme) {
  static const QStringList reserved = {"http",       "https",  "file",       "data", "about",
                                       "javascript", "blob",   "ws",         "wss",  "ftp",
                                       "qrc",        "chrome", "view-source"};
  return reserved.contains(scheme);
}

// Set from the start-up code and read on the UI thread; the lock keeps a late call honest.
QMutex& registryLock() {
  static QMutex lock;
  return lock;
}

QStringList& registry() {
  static QStringList schemes;
  return schemes;
}

}  // namespace

QStringList registeredCallbackSchemes() {
  QMutexLocker locker(&registryLock());
  return registry();
}

bool isRegisteredCallbackScheme(const QString& scheme) {
  QMutexLocker locker(&registryLock());
  return registry().contains(scheme.toLower());
}

void addCallbackSchemes(const QStringList& schemes) {
  static const QRegularExpression valid("^[a-z][a-z0-9+.-]*$");
  QMutexLocker locker(&registryLock());
  for (const QString& given : schemes) {
    const QString scheme = given.toLower();
    if (!valid.match(scheme).hasMatch() || isReservedScheme(scheme) ||
        registry().contains(scheme)) {
      continue;
    }
    registry().append(scheme);
  }
}

}  // namespace tellumo::plugins
