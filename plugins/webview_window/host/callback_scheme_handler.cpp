/*
 * Refuses every request that reaches this handler, so no content is ever served from it.
 */
#include "webview_window/host/callback_scheme_handler.h"

#include <QWebEngineUrlRequestJob>

namespace tellumo::plugins {

void CallbackSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  job->fail(QWebEngineUrlRequestJob::RequestDenied);
}

}  // namespace tellumo::plugins

#include "moc_callback_scheme_handler.cpp"
