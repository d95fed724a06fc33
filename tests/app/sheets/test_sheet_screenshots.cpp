#include "support/test_main.h"
#include "notification_meta_type.h"
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "shared/widgets/desktop_sheet_stack.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_side.h"
#include "shared/widgets/top_notification.h"
#include "shared/widgets/top_notification_widget.h"
#include "sheet_test_support.h"
#include "support/image_checks.h"

using namespace tellumo::app;
using tellumo::test::ChoiceSheet;
using tellumo::test::TestWindow;


namespace {

bool onXServer() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// Pictures for a person to look at, kept in the build folder.
QString shotPath(const QString& name) {
  const QString dir = qEnvironmentVariable("TELLUMO_BUILD_DIR", QDir::tempPath()) +
                      QStringLiteral("/screenshots/sheets");
  QDir().mkpath(dir);
  const QString suffix = onXServer() ? QStringLiteral("_x11") : QString();
  return dir + QLatin1Char('/') + name + suffix + QStringLiteral(".png");
}

// What the window shows. On an X server this is read back from the server's framebuffer, so it
// proves the window really reached the screen; elsewhere the widgets paint themselves.
QImage capture(QWidget& window) {
  QCoreApplication::processEvents();
  if (onXServer()) {
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(
        QImage::Format_RGB32);
  }
  return window.grab().toImage();
}

using tellumo::test::inkShare;

}  // namespace

// Renders sheets over a page, in both themes and both presentations, and checks the pictures
// show what they should rather than a blank window.
class TestSheetScreenshots : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void sideSheetOverPage_data();
  void sideSheetOverPage();
  void desktopPanelWithTabs();
  void banners_data();
  void banners();
};

void TestSheetScreenshots::initTestCase() {
  SideSheetRoute::setAnimationScaleForTesting(0);
  TopNotification::setTimeScaleForTesting(0);
}

void TestSheetScreenshots::sideSheetOverPage_data() {
  QTest::addColumn<bool>("dark");
  QTest::addColumn<bool>("switched");
  QTest::addColumn<QColor>("frame");  // the caller's sheet colour; invalid: the default
  QTest::newRow("light") << false << false << QColor();
  QTest::newRow("dark") << true << false << QColor();
  QTest::newRow("light, switched to dark while open") << false << true << QColor();
  QTest::newRow("dark, switched to light while open") << true << true << QColor();
  QTest::newRow("dark, dark-grey sheet") << true << false << QColor(0x1C, 0x1C, 0x1E);
}

void TestSheetScreenshots::sideSheetOverPage() {
  QFETCH(bool, dark);
  QFETCH(bool, switched);
  QFETCH(QColor, frame);
  TestWindow window(dark);
  auto* text = new QLabel(QStringLiteral("Orders of today"), window.page);
  text->setGeometry(40, 40, 400, 40);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));

  // Content that scrolls on its own, as most sheets of the product do: the scroll area fills
  // what it holds with the window colour of its palette.
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea();
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  auto* choice = new ChoiceSheet(nullptr);
  scroll->setWidget(choice);
  scroll->setMinimumHeight(choice->sizeHint().height());
  column->addWidget(scroll);
  QuillonSheetOptions options;
  if (frame.isValid()) options.backgroundColor = frame;
  auto task = QuillonBottomSheet::show(content, window.page, options);
  auto* sheet = SideSheetRoute::openSheets().last();
  QTest::qWait(30);
  if (switched) {
    dark = !dark;
    window.setPalette(TestWindow(dark).palette());
    QTest::qWait(30);
  }
  const QImage shot = capture(window);
  const QString name =
      (switched ? QStringLiteral("side_sheet_switched_to_") : QStringLiteral("side_sheet_")) +
      (dark ? QStringLiteral("dark") : QStringLiteral("light")) +
      (frame.isValid() ? QStringLiteral("_grey") : QString());
  QVERIFY(shot.save(shotPath(name)));

  const QRect panel = sheet->panel()->geometry();
  const QColor sheetColor = frame.isValid() ? frame : dark ? QColor(0x080808) : QColor(Qt::white);
  // The panel is drawn in the sheet's colour, with its content on it.
  QCOMPARE(shot.pixelColor(panel.center().x(), panel.bottom() - 4).rgb(), sheetColor.rgb());
  const QRect shown = choice->label->geometry().translated(choice->mapTo(&window, QPoint()));
  QVERIFY(inkShare(shot, shown, sheetColor) > 0.002);
  // Under the label's text the content shows the sheet's own ground, not a box of its own.
  QCOMPARE(shot.pixelColor(shown.left() + 10, shown.bottom() - 10).rgb(), sheetColor.rgb());
  // Beside it the page is dimmed, not blank and not covered.
  const QColor page = window.palette().color(QPalette::Window);
  const QColor dimmed = shot.pixelColor(700, 800);
  QVERIFY(dimmed.lightness() < page.lightness() || page.lightness() < 30);
  QVERIFY(dimmed.lightness() > page.lightness() * 0.5);
  sheet->closeWith(nullptr);
}

void TestSheetScreenshots::desktopPanelWithTabs() {
  TestWindow window;
  window.layout()->addWidget(QuillonBottomSheet::buildDesktopPanelHost(false, 520, &window));
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QImage empty = capture(window);
  QVERIFY(empty.save(shotPath("desktop_panel_empty")));
  // The placeholder glyph in the middle of the empty panel.
  QVERIFY(inkShare(empty, QRect(1400 - 260 - 30, 450 - 30, 60, 60), Qt::white) > 0.05);

  auto a = QuillonBottomSheet::show(new ChoiceSheet(nullptr), window.page);
  auto b = QuillonBottomSheet::show(new ChoiceSheet(nullptr), window.page);
  QTest::qWait(250);  // the chips' fill has faded to its colour
  const QImage shot = capture(window);
  QVERIFY(shot.save(shotPath("desktop_panel_two_tabs")));
  // The selected chip is filled with the foreground colour: dark pixels in the strip.
  QVERIFY(inkShare(shot, QRect(1400 - 520, 0, 520, 40), Qt::white) > 0.05);
}

void TestSheetScreenshots::banners_data() {
  QTest::addColumn<NotificationType>("type");
  QTest::newRow("success") << NotificationType::success;
  QTest::newRow("error") << NotificationType::error;
  QTest::newRow("warning") << NotificationType::warning;
  QTest::newRow("info") << NotificationType::info;
}

void TestSheetScreenshots::banners() {
  QFETCH(NotificationType, type);
  // Instant animations, and a banner that stays while it is photographed.
  TopNotification::setTimeScaleForTesting(0.001);
  TestWindow window(false, QSize(900, 400));
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  TopNotification::show(window.page,
                        QStringLiteral("Your product was published and is now visible to buyers "
                                       "in every region you deliver to."),
                        type, std::chrono::hours(1));
  QTest::qWait(30);
  const QImage shot = capture(window);
  QVERIFY(shot.save(shotPath(QStringLiteral("banner_") + QTest::currentDataTag())));
  const int band = TopNotification::currentBanner()->bandHeight();
  QCOMPARE(shot.pixelColor(450, 4).rgb(), TopNotificationWidget::fillColor(type).rgb());
  // White title and message on the band.
  QVERIFY(inkShare(shot, QRect(58, 20, 700, band - 30), TopNotificationWidget::fillColor(type)) >
          0.02);
  TopNotification::resetForTesting();
}

TELLUMO_TEST_MAIN(TestSheetScreenshots)
#include "test_sheet_screenshots.moc"
