/*
 * Answers queries about the desktop from Qt's current screen data: the primary display, the list
 * of displays and the pointer position. A call goes from the channel handler to a static
 * dispatcher, which builds its JSON reply through the small converters above the class. Nothing is
 * cached, so a reply shows the screens as they are at the time of the call.
 */
#include "screen_info/screen_info_plugin.h"

#include <QCursor>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QScreen>

#include "tellumo/engine/method_channel.h"
#include "tellumo/engine/plugin_registrar.h"
#include "tellumo/plugins/channel_names.h"

namespace tellumo::plugins {

namespace {

Json sizeJson(const QSize& size) {
  return Json{{"width", static_cast<double>(size.width())},
              {"height", static_cast<double>(size.height())}};
}

Json offsetJson(const QPoint& point) {
  return Json{{"dx", static_cast<double>(point.x())}, {"dy", static_cast<double>(point.y())}};
}

// Connector names are unique per machine; a platform without them falls back to the position
// in the screen list.
QString displayId(const QScreen* screen) {
  if (!screen->name().isEmpty()) return screen->name();
  return QString::number(QGuiApplication::screens().indexOf(const_cast<QScreen*>(screen)));
}

QString displayName(const QScreen* screen) {
  // The joining blank is trimmed away when one part is empty: no manufacturer and the model "X1"
  // give "X1". When both are empty nothing remains, and the id serves as the name.
  const QString product = (screen->manufacturer() + ' ' + screen->model()).trimmed();
  if (!product.isEmpty()) return product;
  return displayId(screen);
}

Json displayJson(const QScreen* screen) {
  const QRect visible = screen->availableGeometry();
  // Qt reports geometry in device-independent pixels, so a panel 3840 pixels wide at a ratio of 2
  // gives a width of 1920 and a scaleFactor of 2.
  return Json{{"id", displayId(screen).toStdString()},
              {"name", displayName(screen).toStdString()},
              {"size", sizeJson(screen->geometry().size())},
              {"visiblePosition", offsetJson(visible.topLeft())},
              {"visibleSize", sizeJson(visible.size())},
              {"scaleFactor", screen->devicePixelRatio()}};
}

class ScreenInfoPlugin final : public QObject {
 public:
  explicit ScreenInfoPlugin(engine::PluginRegistrar* registrar)
      : QObject(registrar),
        _channel(registrar->messenger(), engine::Side::Native, kScreenInfoChannel) {
    setObjectName("screen_info_plugin");
    QPointer<ScreenInfoPlugin> self(this);
    _channel.setMethodCallHandler(
        [self](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
          if (!self) {
            result->error("gone", "The plug-in has shut down");
            return;
          }
          handle(call, *result);
        });
  }
  // Takes the handler off while _channel still exists; members are destroyed after this body.
  ~ScreenInfoPlugin() override { _channel.setMethodCallHandler({}); }

 private:
  static void handle(const engine::MethodCall& call, engine::MethodResult& result) {
    if (call.method == "getPrimaryDisplay") {
      const QScreen* primary = QGuiApplication::primaryScreen();
      if (!primary) {
        result.error("no-display", "No display is connected");
        return;
      }
      result.success(displayJson(primary));
    } else if (call.method == "getAllDisplays") {
      // With no screens this answers an empty array, where getPrimaryDisplay answers an error.
      Json displays = Json::array();
      for (const QScreen* screen : QGuiApplication::screens()) {
        displays.push_back(displayJson(screen));
      }
      result.success(displays);
    } else if (call.method == "getCursorScreenPoint") {
      result.success(offsetJson(QCursor::pos()));
    } else {
      result.notImplemented();
    }
  }

  engine::MethodChannel _channel;
};

}  // namespace

void ScreenInfoPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar) {
  // The registrar becomes the QObject parent and so deletes the plug-in.
  new ScreenInfoPlugin(registrar);
}

}  // namespace tellumo::plugins
