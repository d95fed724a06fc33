#include <QApplication>
#include <QFileDialog>
#include <QFontInfo>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include "support/test_main.h"

#include "app_main.h"
#include "file_selector/file_selector_plugin.h"
#include "shared/platform/channel_client.h"
#include "shared/platform/file_selector_client.h"
#include "shared/platform/window_manager_client.h"
#include "shared/services/image_picker.h"
#include "shared/widgets/camera_capture_dialog.h"
#include "support/fake_camera.h"
#include "support/image_checks.h"
#include "support/task_wait.h"
#include "tellumo/engine/engine.h"
#include "tellumo/engine/view.h"
#include "tellumo/plugins/channel_names.h"
#include "window_manager/window_manager_plugin.h"

using namespace tellumo;

namespace {

template <typename T>
T* shownWindowOf() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* found = qobject_cast<T*>(widget); found && found->isVisible()) return found;
  }
  return nullptr;
}

// What the X server shows of `window`, read back from its framebuffer: a window that never got
// drawn reads back as black, however well its widgets would paint themselves.
QImage onScreen(QWidget* window) {
  return window->screen()
      ->grabWindow(window->winId())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// The windows the program opens beside its own, on a real X server without a window manager or
// compositor (the test command's Xvfb): the file dialog and the camera window reach the screen
// drawn, in the program's font.
class TestSecondaryWindows final : public QObject {
  Q_OBJECT

  std::unique_ptr<engine::Engine> _engine;
  std::unique_ptr<QWidget> _window;

 private slots:
  // Each case: the program's window as the application shapes it (no title bar, buttons kept,
  // transparent ground) with the real window manager and file selector plug-ins behind it.
  void init() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs an X server");
    _engine = engine::Engine::createWithoutApplication();
    _window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_engine->view());
    plugins::WindowManagerPluginRegisterWithRegistrar(
        _engine->GetRegistrarForPlugin(plugins::kWindowManagerPlugin));
    plugins::FileSelectorPluginRegisterWithRegistrar(
        _engine->GetRegistrarForPlugin(plugins::kFileSelectorPlugin));
    app::AppBinding::ensureInitialized(_engine.get());
    const app::WindowManager windowManager;
    QVERIFY(test::waitForTask(windowManager.waitUntilReadyToShow(app::AppBinding::windowOptions()))
                .value_or(false));
    QVERIFY(test::waitForTask(windowManager.show()).value_or(false));
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
  }

  // Nothing of a case's window, engine or camera reaches the next.
  void cleanup() {
    app::ImagePicker::setCameraForTesting(nullptr);
    app::PlatformChannels::setMessenger(nullptr);
    _engine.reset();
    _window.reset();
  }

  void fileDialogIsDrawn() {
    auto picked = app::FileSelector().openFile();
    QFileDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = shownWindowOf<QFileDialog>()));
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QPushButton* cancel = nullptr;
    for (auto* button : dialog->findChildren<QPushButton*>()) {
      if (button->text() == QFileDialog::tr("Cancel")) cancel = button;
    }
    QVERIFY(cancel);
    QTRY_VERIFY(test::inkShare(onScreen(dialog), dialog->rect(), Qt::black) > 0.5);
    // The dialog's own ground where it has no control, and its buttons, as the server shows them.
    const QImage shot = onScreen(dialog);
    QCOMPARE(shot.pixelColor(2, 2), dialog->palette().color(QPalette::Window));
    const QRect button(cancel->mapTo(dialog, QPoint(0, 0)), cancel->size());
    QVERIFY(test::inkShare(shot, button, dialog->palette().color(QPalette::Button)) > 0.02);
    QCOMPARE(QFontInfo(cancel->font()).family(), QStringLiteral("Inter"));
    dialog->reject();
    QVERIFY(test::waitForTask(std::move(picked)).has_value());
  }

  void cameraWindowIsDrawn() {
    test::FakeFrameSource* source = nullptr;
    app::ImagePicker::setCameraForTesting([&source](QObject* parent) {
      source = new test::FakeFrameSource(parent);
      return source;
    });
    auto picked = app::ImagePicker::pickImage(app::ImageSource::camera);
    app::CameraCaptureDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = shownWindowOf<app::CameraCaptureDialog>()));
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // A camera that sees one green field: the middle of the window shows it.
    QImage picture(1280, 720, QImage::Format_RGB32);
    const QColor green(0x22, 0xA0, 0x5C);
    picture.fill(green);
    source->play(picture);
    QTRY_VERIFY(test::inkShare(onScreen(dialog), QRect(dialog->rect().center(), QSize(8, 8)),
                               green) == 0.0);
    QVERIFY(test::inkShare(onScreen(dialog), dialog->rect(), Qt::black) > 0.5);
    QCOMPARE(QFontInfo(dialog->font()).family(), QStringLiteral("Inter"));
    dialog->reject();
    QVERIFY(test::waitForTask(std::move(picked)).has_value());
  }
};

TELLUMO_TEST_MAIN(TestSecondaryWindows)
#include "test_secondary_windows.moc"
