/*
 * Answers file dialog calls that arrive on a method channel. The method name gives the dialog kind
 * and the arguments give the request; after that a canned answer set through the test hooks is
 * consumed if there is one, else a FileDialogJob takes over the result and shows the dialog. The
 * plug-in is a child of the registrar, and the channel's handler holds it only through a guarded
 * pointer, so a call after its destruction gets an error.
 */
#include "file_selector/file_selector_plugin.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <utility>

#include "file_selector/file_dialog_job.h"
#include "file_selector/file_dialog_request.h"
#include "file_selector/file_selector_test_hooks.h"
#include "tellumo/engine/method_channel.h"
#include "tellumo/engine/plugin_registrar.h"
#include "tellumo/plugins/channel_names.h"

namespace tellumo::plugins {

using engine::MethodCall;
using engine::MethodResult;
using namespace file_selector;

namespace {

struct NextAnswer {
  bool accepted = false;
  QStringList paths;
};

// One slot for the whole process, shared by the hooks and the plug-in; empty means that a real
// dialog is shown.
std::optional<NextAnswer>& nextAnswer() {
  static std::optional<NextAnswer> answer;
  return answer;
}

class FileSelectorPlugin final : public QObject {
 public:
  explicit FileSelectorPlugin(engine::PluginRegistrar* registrar)
      : QObject(registrar), _registrar(registrar) {}

  void handle(const MethodCall& call, std::unique_ptr<MethodResult> result) {
    const auto kind = dialogKindForMethod(call.method);
    if (!kind) {
      result->notImplemented();
      return;
    }
    std::string error;
    auto request = parseFileDialogRequest(*kind, call.arguments, &error);
    if (!request) {
      result->error("bad-args", error);
      return;
    }
    // The exchange empties the slot as it reads it. It comes after the parsing, so an unknown
    // method or malformed arguments leave the answer waiting for the next call.
    if (auto answer = std::exchange(nextAnswer(), std::nullopt)) {
      result->success(dialogAnswer(*kind, answer->accepted, answer->paths));
      return;
    }
    // Jobs are children of the plug-in, so a shutdown closes their dialogs and answers them.
    auto* job = new FileDialogJob(std::move(*request), std::move(result), this);
    // The window is looked up per call: the view is embedded after registration.
    job->start(_registrar ? _registrar->window() : nullptr);
  }

 private:
  // Turns null once the registrar is destroyed; a job started then gets no window.
  QPointer<engine::PluginRegistrar> _registrar;
};

}  // namespace

void FileSelectorTestHooks::setNextAnswer(const QStringList& paths) {
  nextAnswer() = NextAnswer{true, paths};
}

void FileSelectorTestHooks::setNextAnswerCancelled() { nextAnswer() = NextAnswer{false, {}}; }

void FileSelectorTestHooks::reset() { nextAnswer().reset(); }

void FileSelectorPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar) {
  auto* plugin = new FileSelectorPlugin(registrar);
  QPointer<FileSelectorPlugin> guard(plugin);
  engine::MethodChannel channel(registrar->messenger(), engine::Side::Native, kFileSelectorChannel);
  channel.setMethodCallHandler(
      [guard](const MethodCall& call, std::unique_ptr<MethodResult> result) {
        if (!guard) {
          result->error("gone", "The file selector has been shut down");
          return;
        }
        guard->handle(call, std::move(result));
      });
}

}  // namespace tellumo::plugins
