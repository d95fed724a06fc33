// Shows one sign-in page (or, to browse, any web page) for the program that started it. The request
// is the first line of standard input; the answer is one line on standard output.
#include <QApplication>
#include <QWebEngineUrlScheme>
#include <cstdio>
#include <iostream>
#include <string>

#include "webview_window/host/host_session.h"

using tellumo::Json;
using tellumo::plugins::HostRequest;
using tellumo::plugins::HostSession;

// The web engine frees some of its own objects with a size other than the one they were made
// with; the sanitizer would report only the library. Options given in ASAN_OPTIONS still win.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "new_delete_type_mismatch=0";
}

int main(int argc, char** argv) {
  std::string line;
  if (!std::getline(std::cin, line)) return 0;  // the program went before asking anything
  QString error;
  const auto request = HostRequest::parse(line, &error);
  if (!request) {
    std::fputs((Json{{"error", error.toStdString()}}.dump() + "\n").c_str(), stdout);
    return 2;
  }
  // Both only take effect before the application object exists.
  if (!request->browse) {
    QWebEngineUrlScheme scheme(request->callbackScheme.toUtf8());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
  }
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tellumo_webview_host"));
  QApplication::setQuitOnLastWindowClosed(false);
  int result = 0;
  {
    HostSession session(*request);
    session.start();
    result = QApplication::exec();
  }
  return result;
}
