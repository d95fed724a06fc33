/*
 * Works out the host program's path afresh on each call, with the override held in one
 * function-local static, so a change reaches the next start and not a running host.
 */
#include "webview_window/host_launch.h"

#include <QCoreApplication>

namespace tellumo::plugins {

namespace {
QString& overridden() {
  static QString path;
  return path;
}
}  // namespace

QString webviewHostProgram() {
  if (!overridden().isEmpty()) return overridden();
  const QString fromEnvironment = qEnvironmentVariable("TELLUMO_WEBVIEW_HOST");
  if (!fromEnvironment.isEmpty()) return fromEnvironment;
  return QCoreApplication::applicationDirPath() + QStringLiteral("/tellumo_webview_host");
}

void setWebviewHostProgram(const QString& path) { overridden() = path; }

}  // namespace tellumo::plugins
