/*
 * Answers whether a link may be opened, and opens it. Both calls pass the text through the same
 * URL policy, so canLaunch and launch agree on what is allowed. A launch also checks the requested
 * mode, then hands the parsed URL to the desktop, or to a test's opener when one is set. Malformed
 * arguments are answered as errors, whereas a refused link is an ordinary false.
 */
#include "url_launcher/url_launcher_plugin.h"

#include <QDesktopServices>
#include <QObject>
#include <QPointer>
#include <QtDebug>
#include <array>
#include <memory>
#include <optional>

#include "tellumo/engine/method_channel.h"
#include "tellumo/engine/plugin_registrar.h"
#include "tellumo/plugins/channel_names.h"
#include "url_launcher/url_launcher_test_hooks.h"
#include "url_launcher/url_policy.h"

namespace tellumo::plugins {

using engine::MethodCall;
using engine::MethodResult;

namespace {

// The one slot shared by the test hooks and openInBrowser; created empty on first use, and an
// empty function means the real browser.
UrlLauncherTestHooks::Opener& testOpener() {
  static UrlLauncherTestHooks::Opener opener;
  return opener;
}

bool openInBrowser(const QUrl& url) {
  if (const auto& opener = testOpener()) return opener(url);
  return QDesktopServices::openUrl(url);
}

// Every mode ends in the system browser here: there is no in-app browser view
// for plain links on this desktop.
constexpr std::array<const char*, 3> kModes = {"platformDefault", "externalApplication",
                                               "inAppWebView"};

bool isKnownMode(const std::string& mode) {
  for (const char* known : kModes) {
    if (mode == known) return true;
  }
  return false;
}

// The url argument of a call, or none when it is missing or not a text.
std::optional<QString> urlArgument(const Json& arguments) {
  if (!arguments.is_object()) return std::nullopt;
  const auto it = arguments.find("url");
  if (it == arguments.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

class UrlLauncherPlugin final : public QObject {
 public:
  explicit UrlLauncherPlugin(QObject* parent) : QObject(parent) {}

  void handle(const MethodCall& call, std::unique_ptr<MethodResult> result) {
    if (call.method == "canLaunch") {
      canLaunch(call.arguments, *result);
    } else if (call.method == "launch") {
      launch(call.arguments, *result);
    } else {
      result->notImplemented();
    }
  }

 private:
  static void canLaunch(const Json& arguments, MethodResult& result) {
    const auto url = urlArgument(arguments);
    if (!url) {
      result.error("bad-args", "canLaunch needs a url text");
      return;
    }
    // Judges the URL alone and does not ask whether a browser is installed, so a later launch can
    // still answer false. A mailto link gives false here.
    result.success(url_launcher::checkLaunchableUrl(*url).allowed);
  }

  static void launch(const Json& arguments, MethodResult& result) {
    const auto url = urlArgument(arguments);
    if (!url) {
      result.error("bad-args", "launch needs a url text");
      return;
    }
    // Calling find is fine at this point: urlArgument returned a text, which it does only for an
    // object.
    const auto mode = arguments.find("mode");
    // A missing or null mode is accepted. "inAppWebView" passes, while an unknown text or a number
    // such as 3 is an error, even if the URL would be refused too.
    if (mode != arguments.end() && !mode->is_null() &&
        !(mode->is_string() && isKnownMode(mode->get<std::string>()))) {
      result.error("bad-args", "mode must be platformDefault, externalApplication or inAppWebView");
      return;
    }
    const auto check = url_launcher::checkLaunchableUrl(*url);
    if (!check.allowed) {
      // The reason names the scheme at most: the URL itself may carry a token.
      qWarning().noquote() << "[url_launcher] refused" << check.reason;
      result.success(false);
      return;
    }
    // Passes on the URL the policy parsed, with outer blanks trimmed, not the raw text. The
    // opener's own result becomes the reply, so a failed start is reported as false.
    result.success(openInBrowser(check.url));
  }
};

}  // namespace

void UrlLauncherTestHooks::setOpener(Opener opener) { testOpener() = std::move(opener); }

void UrlLauncherTestHooks::reset() { testOpener() = nullptr; }

void UrlLauncherPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar) {
  // Owned by the registrar as its QObject parent. The handler holds only a QPointer, which turns
  // null when the plug-in is deleted, so a later call gets an error and does not reach a dead
  // object.
  auto* plugin = new UrlLauncherPlugin(registrar);
  QPointer<UrlLauncherPlugin> guard(plugin);
  engine::MethodChannel channel(registrar->messenger(), engine::Side::Native, kUrlLauncherChannel);
  channel.setMethodCallHandler(
      [guard](const MethodCall& call, std::unique_ptr<MethodResult> result) {
        if (!guard) {
          result->error("gone", "The URL launcher has been shut down");
          return;
        }
        guard->handle(call, std::move(result));
      });
}

}  // namespace tellumo::plugins
