#include "app_main.h"

#include <QApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QVBoxLayout>

#include "config/api_config.h"
#include "firebase_options.h"
#include "my_app.h"
#include "shared/platform/channel_client.h"
#include "shared/platform/window_manager_client.h"
#include "shared/services/console_log.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/frame_scheduler.h"
#include "shared/widgets/quillon_haptics.h"
#include "start_screen.h"
#include "tellumo/engine/engine.h"
#include "tellumo/engine/view.h"

namespace tellumo::app {

namespace {
QPointer<engine::Engine> gEngine;

// The start module has drawn the start screen into the view already.
bool viewShowsStartScreen() {
  QWidget* view = gEngine ? gEngine->view() : nullptr;
  return view &&
         view->findChild<QWidget*>(QStringLiteral("start_screen"), Qt::FindDirectChildrenOnly);
}

QCoro::Task<void> showAndFocus() {
  WindowManager windowManager;
  co_await windowManager.show();
  co_await windowManager.focus();
}
}  // namespace

void AppBinding::ensureInitialized(engine::Engine* engine) {
  if (gEngine == engine) return;
  gEngine = engine;
  // The bundled UI font stands in for the product's own family name.
  QFont::insertSubstitution(QStringLiteral("Poppins"), QStringLiteral("Inter"));
  // Every window takes that family, not only the root view's tree: the file dialog, the camera
  // window, pages laid over the root view. The root view still sets its own size.
  QFont font = QApplication::font();
  if (font.family() != QLatin1String("Poppins")) {
    font.setFamily(QStringLiteral("Poppins"));
    QApplication::setFont(font);
  }
  // Images from other hosts: a pixel flood must not exhaust memory (MiB).
  QImageReader::setAllocationLimit(128);
  PlatformChannels::setMessenger(engine ? engine->messenger() : nullptr);
  // The sheets' grip asks for its click through the kit's haptics, like every other control.
  DragHandle::setHapticHandler(&QuillonHaptics::selectionClick);
  FrameScheduler::setEngine(engine);
}

engine::Engine* AppBinding::engine() { return gEngine; }

WindowOptions AppBinding::windowOptions() {
  WindowOptions options;
  options.titleBarStyle = TitleBarStyle::Hidden;
  options.windowButtonVisibility = true;
  options.size = QSize(1400, 900);
  options.center = true;
  options.minimumSize = QSize(1400, 900);
  options.backgroundColor = QColor(0, 0, 0, 0);
  return options;
}

void AppBinding::runApp(QWidget* root) {
  if (!gEngine || !gEngine->view()) {
    delete root;
    return;
  }
  QWidget* view = gEngine->view();
  auto* layout = qobject_cast<QVBoxLayout*>(view->layout());
  if (!layout) {
    layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
  }
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* old = item->widget()) old->deleteLater();
    delete item;
  }
  layout->addWidget(root);
  root->show();
  gEngine->ForceRedraw();
}

QCoro::Task<void> main(engine::Engine* engine) {
  AppBinding::ensureInitialized(engine);
  QPointer<engine::Engine> alive(engine);
  // The window's first frame is the start screen, kept while the window is shaped and the
  // backend is found; the root view opens on the same look. One the start module drew stays,
  // so its spinner runs on undisturbed.
  if (!viewShowsStartScreen()) {
    AppBinding::runApp(new StartScreen(
        QFileInfo(MyApp::assetPath(QStringLiteral("assets/images/tellumo_logo_light.png")))
            .path()));
  }

  WindowManager windowManager;
  co_await windowManager.ensureInitialized();
  co_await windowManager.waitUntilReadyToShow(AppBinding::windowOptions());
  // Not awaited: start-up goes on while the window shows itself.
  showAndFocus();

  co_await ApiConfig::initializeNetworking();

  try {
    const FirebaseOptions firebase = DefaultFirebaseOptions::currentPlatform();
    (void)firebase;
  } catch (const std::exception& error) {
    consoleLine(QStringLiteral("[ERROR] Firebase initialization failed: %1").arg(error.what()));
  }

  if (!alive) co_return;
  // The first screens draw text in the bundled font, which may not be registered yet.
  alive->EnsureBundledFonts();
  AppBinding::runApp(new MyApp());
  consoleLine(QStringLiteral("[DEBUG] Root view started"));
}

}  // namespace tellumo::app
