#include "webview_window/callback_schemes.h"

#include <QMutex>
#include <QMutexLocker>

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

// A letter, then letters, digits, "+", "." or "-". Checked by hand: it runs before the first
// frame, and a regular expression would be compiled for it there.
bool isSchemeName(const QString& scheme) {
  if (scheme.isEmpty() || scheme.front() < u'a' || scheme.front() > u'z') return false;
  for (const QChar c : scheme) {
    const bool known = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' ||
                       c == u'.' || c == u'-';
    if (!known) return false;
  }
  return true;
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
  QMutexLocker locker(&registryLock());
  for (const QString& given : schemes) {
    const QString scheme = given.toLower();
    if (!isSchemeName(scheme) || isReservedScheme(scheme) || registry().contains(scheme)) {
      continue;
    }
    registry().append(scheme);
  }
}

}  // namespace tellumo::plugins
