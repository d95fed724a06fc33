/*
 * Drives the program window by sending named commands and questions over the window manager
 * channel, and turns the plug-in's event calls into typed events. Commands go through one helper
 * that looks only at whether the call worked; questions go through helpers that also check the
 * type of the answer. Small converters give sizes, colours and title-bar styles the same JSON form
 * wherever they are sent. Events come the other way: the plug-in calls "onEvent" with a name,
 * which is mapped to an enum value before the caller's handler runs.
 */
#include "shared/platform/window_manager_client.h"

#include <QObject>
#include <cmath>

#include "tellumo/plugins/channel_names.h"

namespace tellumo::app {

namespace {

// The channel travels by value: the coroutine outlives the client that started it.
QCoro::Task<bool> succeeded(ChannelClient client, std::string method, Json arguments = nullptr) {
  // The reply's content is ignored: a command counts as carried out when the call brought no
  // error, even if it answered false.
  const MethodResponse response = co_await client.invoke(std::move(method), std::move(arguments));
  co_return response.ok();
}

// Keeps three answers apart: true, false, and none when the call failed or the reply is no
// boolean. Callers must test the optional before its value, because an optional that holds false
// still converts to true.
QCoro::Task<std::optional<bool>> askWindowFlag(ChannelClient client, std::string method) {
  const MethodResponse response = co_await client.invoke(std::move(method));
  if (!response.ok() || !response.result.is_boolean()) co_return std::nullopt;
  co_return response.result.get<bool>();
}

// Gives none unless the reply is an object with both "width" and "height" as numbers, so half a
// size does not reach the caller.
QCoro::Task<std::optional<QSize>> askSize(ChannelClient client) {
  const MethodResponse response = co_await client.invoke("getSize");
  if (!response.ok() || !response.result.is_object()) co_return std::nullopt;
  const auto width = response.result.find("width");
  const auto height = response.result.find("height");
  if (width == response.result.end() || height == response.result.end() || !width->is_number() ||
      !height->is_number()) {
    co_return std::nullopt;
  }
  // The plug-in may answer with fractions, while QSize holds integers. Each side is rounded to the
  // nearest, halves away from zero: 1279.5 by 719.6 gives 1280 by 720.
  co_return QSize(static_cast<int>(std::lround(width->get<double>())),
                  static_cast<int>(std::lround(height->get<double>())));
}

Json sizeJson(QSize size) { return Json{{"width", size.width()}, {"height", size.height()}}; }

// Each channel is an integer from 0 to 255, alpha included, so opaque red becomes a 255, r 255, g
// 0, b 0.
Json colorJson(const QColor& color) {
  return Json{{"a", color.alpha()}, {"r", color.red()}, {"g", color.green()}, {"b", color.blue()}};
}

const char* styleName(TitleBarStyle style) {
  return style == TitleBarStyle::Hidden ? "hidden" : "normal";
}

}  // namespace

WindowManager::WindowManager() : _client(plugins::kWindowManagerChannel) {}

QCoro::Task<bool> WindowManager::ensureInitialized() const {
  return succeeded(_client, "ensureInitialized");
}

QCoro::Task<bool> WindowManager::waitUntilReadyToShow(const WindowOptions& options) const {
  // Made an object explicitly because a default Json is null: with no option set, the plug-in
  // still receives an empty "options" object. `options` is read completely before the call starts,
  // so the caller's reference need not last through the wait.
  Json json = Json::object();
  if (options.titleBarStyle) json["titleBarStyle"] = styleName(*options.titleBarStyle);
  // Tests whether the member is set, not its value: an explicit false is sent, while an unset
  // member adds no key.
  if (options.windowButtonVisibility)
    json["windowButtonVisibility"] = *options.windowButtonVisibility;
  if (options.size) json["size"] = sizeJson(*options.size);
  // A plain bool has no unset state, so false leaves the key out instead of sending false.
  if (options.center) json["center"] = true;
  if (options.minimumSize) json["minimumSize"] = sizeJson(*options.minimumSize);
  if (options.backgroundColor) json["backgroundColor"] = colorJson(*options.backgroundColor);
  return succeeded(_client, "waitUntilReadyToShow", Json{{"options", std::move(json)}});
}

QCoro::Task<bool> WindowManager::setTitleBarStyle(TitleBarStyle style,
                                                  bool windowButtonVisibility) const {
  return succeeded(_client, "setTitleBarStyle",
                   Json{{"titleBarStyle", styleName(style)},
                        {"windowButtonVisibility", windowButtonVisibility}});
}

QCoro::Task<bool> WindowManager::setSize(QSize size) const {
  return succeeded(_client, "setSize", sizeJson(size));
}

QCoro::Task<std::optional<QSize>> WindowManager::getSize() const { return askSize(_client); }

QCoro::Task<bool> WindowManager::setMinimumSize(QSize size) const {
  return succeeded(_client, "setMinimumSize", sizeJson(size));
}

QCoro::Task<bool> WindowManager::center() const { return succeeded(_client, "center"); }

QCoro::Task<bool> WindowManager::setBackgroundColor(const QColor& color) const {
  return succeeded(_client, "setBackgroundColor", colorJson(color));
}

QCoro::Task<bool> WindowManager::show() const { return succeeded(_client, "show"); }
QCoro::Task<bool> WindowManager::hide() const { return succeeded(_client, "hide"); }
QCoro::Task<bool> WindowManager::focus() const { return succeeded(_client, "focus"); }

QCoro::Task<std::optional<bool>> WindowManager::isVisible() const {
  return askWindowFlag(_client, "isVisible");
}
QCoro::Task<std::optional<bool>> WindowManager::isFocused() const {
  return askWindowFlag(_client, "isFocused");
}
QCoro::Task<std::optional<bool>> WindowManager::isMaximized() const {
  return askWindowFlag(_client, "isMaximized");
}

QCoro::Task<bool> WindowManager::maximize() const { return succeeded(_client, "maximize"); }
QCoro::Task<bool> WindowManager::unmaximize() const { return succeeded(_client, "unmaximize"); }
QCoro::Task<bool> WindowManager::minimize() const { return succeeded(_client, "minimize"); }

QCoro::Task<std::optional<bool>> WindowManager::isMinimized() const {
  return askWindowFlag(_client, "isMinimized");
}

QCoro::Task<bool> WindowManager::restore() const { return succeeded(_client, "restore"); }
QCoro::Task<bool> WindowManager::close() const { return succeeded(_client, "close"); }

QCoro::Task<bool> WindowManager::setTitle(const QString& title) const {
  return succeeded(_client, "setTitle", Json{{"title", title.toStdString()}});
}

QCoro::Task<bool> WindowManager::setBrightness(bool dark) const {
  return succeeded(_client, "setBrightness", Json{{"brightness", dark ? "dark" : "light"}});
}

// Unlike the other commands, this one depends on the answer's value: a call that worked but
// answered false, and one that failed or answered with no boolean, both give false.
QCoro::Task<bool> WindowManager::startDragging() const {
  const auto started = co_await askWindowFlag(_client, "startDragging");
  co_return started.value_or(false);
}

// Names must match exactly, case included; an unknown one gives none, which the event handler
// drops. A new event needs a line here as well as its enum value.
std::optional<WindowEvent> WindowManager::eventFromName(std::string_view name) {
  if (name == "focus") return WindowEvent::Focus;
  if (name == "blur") return WindowEvent::Blur;
  if (name == "maximize") return WindowEvent::Maximize;
  if (name == "unmaximize") return WindowEvent::Unmaximize;
  if (name == "minimize") return WindowEvent::Minimize;
  if (name == "restore") return WindowEvent::Restore;
  if (name == "resize") return WindowEvent::Resize;
  if (name == "close") return WindowEvent::Close;
  return std::nullopt;
}

void WindowManager::setEventHandler(QObject* context,
                                    std::function<void(WindowEvent)> handler) const {
  // Checked before wrapping: a lambda around an empty function would count as a handler itself,
  // and calling the empty function inside it would throw std::bad_function_call.
  if (!handler) {
    _client.setEventHandler(context, {});
    return;
  }
  _client.setEventHandler(context, [handler = std::move(handler)](const MethodCall& call) {
    // Expects a call such as "onEvent" with {"event": "resize"}. Other methods, arguments that are
    // no object, and missing or non-text names are passed over without a word, so the handler sees
    // known events only.
    if (call.method != "onEvent" || !call.arguments.is_object()) return;
    const auto name = call.arguments.find("event");
    if (name == call.arguments.end() || !name->is_string()) return;
    if (const auto event = eventFromName(name->get<std::string>())) handler(*event);
  });
}

}  // namespace tellumo::app
