#include <QApplication>
#include <QLibrary>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include "support/test_main.h"

#include "app_themes.h"
#include "start_screen.h"
#include "tellumo/engine/engine.h"
#include "tellumo/engine/view.h"

using namespace tellumo::app;

namespace {

constexpr QSize kFrame(1280, 720);

// A widget's first frame as the engine draws it before the window shows: rendered hidden.
QImage firstFrameOf(QWidget* widget) {
  widget->resize(kFrame);
  QImage frame(kFrame, QImage::Format_ARGB32_Premultiplied);
  frame.fill(Qt::transparent);
  widget->render(&frame);
  return frame;
}

}  // namespace

// data/start.so draws the window's first frame before the application module is loaded; it
// must be the application's own start screen, pixel for pixel, in either brightness.
class TestStartModule final : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() {
    // Each row sets the system brightness it needs; the next test starts from the default.
    QApplication::setPalette(QPalette());
  }

  void firstFrameIsTheStartScreen_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("withLogos");
    QTest::newRow("light") << false << true;
    QTest::newRow("dark") << true << true;
    QTest::newRow("light, logo missing") << false << false;
    QTest::newRow("dark, logo missing") << true << false;
  }
  void firstFrameIsTheStartScreen() {
    QFETCH(bool, dark);
    QFETCH(bool, withLogos);
    QApplication::setPalette(AppThemes::palette(dark ? Brightness::Dark : Brightness::Light));
    QTemporaryDir assets;
    QVERIFY(QDir(assets.path()).mkpath("images"));
    // A second folder with the full logos only: the screen scales them itself.
    QTemporaryDir fullOnly;
    QVERIFY(QDir(fullOnly.path()).mkpath("images"));
    if (withLogos) {
      const QString source = qEnvironmentVariable("TELLUMO_SOURCE_DIR") + "/app/assets/images/";
      for (const char* name : {"tellumo_logo_light.png", "tellumo_logo_dark.png",
                               "tellumo_logo_light_220.png", "tellumo_logo_dark_220.png"}) {
        QVERIFY(QFile::copy(source + name, assets.filePath(QString("images/") + name)));
        if (!QByteArray(name).contains("_220"))
          QVERIFY(QFile::copy(source + name, fullOnly.filePath(QString("images/") + name)));
      }
    }

    QLibrary module(qEnvironmentVariable("TELLUMO_START_MODULE"));
    using StartFn = void (*)(tellumo::engine::Engine*);
    auto start = reinterpret_cast<StartFn>(module.resolve(tellumo::engine::kStartEntrySymbol));
    QVERIFY2(start, qPrintable(module.errorString()));
    tellumo::engine::EngineProject project;
    project.assetsPath = assets.path();
    auto engine = tellumo::engine::Engine::createWithoutApplication(project, kFrame);
    start(engine.get());
    QWidget* view = engine->view();
    QVERIFY(view->findChild<QWidget*>("start_screen", Qt::FindDirectChildrenOnly));
    const QImage fromModule = firstFrameOf(view);

    // The application's start screen, placed in its view the same way.
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* screen = new StartScreen(assets.filePath("images"));
    layout->addWidget(screen);
    QCOMPARE(screen->showsLogo(), withLogos);
    const QImage fromApplication = firstFrameOf(&host);

    const QColor ground = dark ? Qt::black : Qt::white;
    QCOMPARE(fromModule.pixelColor(5, 5), ground);
    // Something stands on the ground in the middle: the logo or the leaf, and the spinner.
    int marks = 0;
    for (int y = kFrame.height() / 4; y < kFrame.height() * 3 / 4; y += 2) {
      for (int x = kFrame.width() / 3; x < kFrame.width() * 2 / 3; x += 2) {
        if (fromModule.pixelColor(x, y) != ground) ++marks;
      }
    }
    QVERIFY2(marks > 50, "the start screen's marks are drawn");
    QVERIFY(fromModule == fromApplication);

    // The logos at the shown width change nothing on screen.
    QWidget scaling;
    auto* scalingLayout = new QVBoxLayout(&scaling);
    scalingLayout->setContentsMargins(0, 0, 0, 0);
    scalingLayout->addWidget(new StartScreen(fullOnly.filePath("images")));
    QVERIFY(firstFrameOf(&scaling) == fromModule);
  }

  // The shipped copies at the shown width are the full logos' smooth scaling, pixel for pixel: a
  // logo changed without its copy shows here.
  void shownWidthLogosAreTheFullLogosScaled_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("light") << QString("tellumo_logo_light");
    QTest::newRow("dark") << QString("tellumo_logo_dark");
  }
  void shownWidthLogosAreTheFullLogosScaled() {
    QFETCH(QString, name);
    const QString source = qEnvironmentVariable("TELLUMO_SOURCE_DIR") + "/app/assets/images/";
    const QPixmap full(source + name + ".png", "png");
    const QPixmap shown(source + name + "_220.png", "png");
    QVERIFY(!full.isNull() && !shown.isNull());
    QCOMPARE(shown.size(), QSize(220, 60));
    QVERIFY(shown.toImage() == full.scaledToWidth(220, Qt::SmoothTransformation).toImage());
  }
};

TELLUMO_TEST_MAIN(TestStartModule)
#include "test_start_module.moc"
