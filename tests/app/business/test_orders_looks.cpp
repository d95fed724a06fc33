// How the Orders tab looks in both themes: the list, the details of a split order, of an order
// with its driver and of one ready for pickup, the seller's date wheels, the payment sheet, the
// revenue chart and the map.
// The PNGs are kept in the build folder for a person to look at; the checks make sure each part
// is drawn.
#include <QDir>
#include <QImage>
#include <QTest>
#include "support/test_main.h"

#include "business_test_support.h"
#include "modules/business/pages/orders_page/business_live_location_modal.h"
#include "modules/business/pages/orders_page/order_details_sheet.h"
#include "modules/business/pages/orders_page/orders_page.h"
#include "modules/business/pages/orders_page/orders_rules.h"
#include "modules/business/pages/orders_page/revenue_chart_sheet.h"
#include "shared/widgets/quillon_wheel_date_picker.h"
#include "support/image_checks.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {

// Puts the picture in the screenshots/orders folder below TELLUMO_BUILD_DIR, or below the system's
// temporary folder when that variable is unset. The folder is created first because QImage::save
// makes no missing folders, and a failed save fails the test.
QString ordersLooksPath(const QString& name) {
  const QString dir = qEnvironmentVariable("TELLUMO_BUILD_DIR", QDir::tempPath()) +
                      QStringLiteral("/screenshots/orders");
  QDir().mkpath(dir);
  return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

// The last entry in the list of open sheets, or null when none is open. screens() relies on the
// null to tell the plain list from a row whose sheet did not open.
QWidget* ordersLooksSheet() {
  const QList<SideSheetRoute*> open = SideSheetRoute::openSheets();
  return open.isEmpty() ? nullptr : open.back();
}

}  // namespace

class TestOrdersLooks final : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void screens_data();
  void screens();

 private:
  std::unique_ptr<SellerEnvironment> _env;
  // Declared after _env, so the window and its page are also destroyed before the environment when
  // cleanup() has not run.
  std::unique_ptr<BusinessWindow> _window;
};

void TestOrdersLooks::init() {
  _env = std::make_unique<SellerEnvironment>();
  // The position has to be in the server's state before a page asks for it; the map row waits
  // later until its modal has one.
  _env->server.server().withState([](devserver::DevState& state) {
    state.driverLocations[2001] = Json{{"lat", 52.3702}, {"lng", 4.8952}};
  });
}

void TestOrdersLooks::cleanup() {
  _window.reset();
  _env.reset();
}

// Eight screens in two themes give sixteen rows. The screen text picks the branch in screens()
// and, with the theme, forms the name of the picture.
void TestOrdersLooks::screens_data() {
  QTest::addColumn<QString>("screen");
  QTest::addColumn<bool>("dark");
  for (const char* screen : {"list", "details_split", "details_driver", "details_code",
                             "date_wheels", "payment", "chart", "map"}) {
    QTest::newRow(qPrintable(QStringLiteral("%1 light").arg(screen))) << screen << false;
    QTest::newRow(qPrintable(QStringLiteral("%1 dark").arg(screen))) << screen << true;
  }
}

void TestOrdersLooks::screens() {
  QFETCH(QString, screen);
  QFETCH(bool, dark);
  _window = std::make_unique<BusinessWindow>(dark);
  auto* page = _window->host(new OrdersPage());
  // The branches below read orders() by id or by position, so the first load has to be over before
  // one of them runs.
  QTRY_COMPARE(page->loadsFinished(), 1);
  page->finishEntranceForTesting();
  page->setSelectedFilter(QStringLiteral("all"));
  QuillonWheelDatePicker* wheels = nullptr;
  // openOrder() takes a position in orders(), not an id, hence the search. An id that is not there
  // opens nothing, and the row then fails further down.
  const auto open = [page](const char* id) {
    for (int i = 0; i < int(page->orders().size()); ++i) {
      if (orders::orderIdText(page->orders()[size_t(i)]) == QLatin1String(id)) page->openOrder(i);
    }
  };
  if (screen == QLatin1String("details_split")) {
    open("1043");
  } else if (screen == QLatin1String("details_driver")) {
    open("1050");
    QTRY_VERIFY(page->openDetails() &&
                page->openDetails()->findChild<QWidget*>("live_tracking_card"));
  } else if (screen == QLatin1String("details_code")) {
    open("1053");
  } else if (screen == QLatin1String("date_wheels")) {
    open("1052");
    QTRY_VERIFY(page->openDetails());
    page->openDetails()->pickDate(0);
    // QTRY_VERIFY evaluates its condition again until it holds, so the assignments inside it leave
    // wheels pointing at the picker that was found, in the window or in the top sheet.
    QTRY_VERIFY((wheels = _window->findChild<QuillonWheelDatePicker*>()) ||
                (ordersLooksSheet() &&
                 (wheels = ordersLooksSheet()->findChild<QuillonWheelDatePicker*>())));
  } else if (screen == QLatin1String("payment")) {
    // The page's own calls take the opposite of the flag that BusinessWindow gets, so dark is
    // negated here and in the chart and map branches.
    page->_payDriverShipping(page->orders()[3], !dark);
    QTRY_VERIFY(page->openPayment());
  } else if (screen == QLatin1String("chart")) {
    page->setSelectedFilter(QStringLiteral("needs_info"));
    page->_showRevenueChart(!dark);
    QTRY_VERIFY(page->openChart());
    qobject_cast<RevenueChartSheet*>(page->openChart())->setRange(QStringLiteral("ALL"));
    // In a tab much taller than the chart the spare room stays below it, not in the range
    // buttons.
    RevenueChartSheet tall(page->orders(), !dark, [](double v) { return QString::number(v); });
    tall.resize(460, 1400);
    tall.show();
    // Layout requests are posted events. Sending them now makes the heights read below those of
    // the 1400 px tall sheet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto* ranges = tall.findChild<QWidget*>(QStringLiteral("chart_ranges"));
    QVERIFY(ranges);
    QVERIFY2(ranges->height() <= ranges->sizeHint().height() + 1,
             qPrintable(QString::number(ranges->height())));
    tall.hide();
  } else if (screen == QLatin1String("map")) {
    page->_showLiveLocationModal(page, QStringLiteral("1050"), !dark);
    BusinessLiveLocationModal* modal = nullptr;
    QTRY_VERIFY((modal = _window->findChild<BusinessLiveLocationModal*>()) ||
                (ordersLooksSheet() &&
                 (modal = ordersLooksSheet()->findChild<BusinessLiveLocationModal*>())));
    // The modal exists before its position has arrived, so the picture waits for both.
    QTRY_VERIFY(modal->hasPosition());
  }
  // One picture serves all the checks below, so the screen gets this time to settle before it is
  // taken.
  QTest::qWait(350);
  const QImage shot = _window->grab().toImage();
  QVERIFY(shot.save(
      ordersLooksPath(screen + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")))));
  // The ground is plain black or white by theme, and ink is measured against it: an area left
  // empty has next to none and misses the 1% limit.
  const QColor ground = dark ? QColor(Qt::black) : QColor(Qt::white);
  const double pageInk = inkShare(shot, QRect(0, 0, 500, 400), ground);
  QVERIFY2(pageInk > 0.01, qPrintable(QString::number(pageInk)));
  if (QWidget* sheet = ordersLooksSheet()) {
    // The picture is of the window, so the sheet's rectangle is moved into window coordinates and
    // cut to the picture's edges.
    const QRect area(sheet->mapTo(_window.get(), QPoint(0, 0)), sheet->size());
    const double sheetInk = inkShare(shot, area.intersected(shot.rect()), ground);
    QVERIFY2(sheetInk > 0.01, qPrintable(QString::number(sheetInk)));
  } else {
    // Having no sheet is right for the list alone. For another row it means that nothing opened,
    // and this comparison fails with the name of that screen.
    QCOMPARE(screen, QStringLiteral("list"));
  }
  if (wheels) {
    // The month, day and year texts are drawn in the theme's ink.
    const QRect area(wheels->mapTo(_window.get(), QPoint(0, 0)), wheels->size());
    const double wheelInk = inkShare(shot, area.intersected(shot.rect()), ground);
    QVERIFY2(wheelInk > 0.02, qPrintable(QString::number(wheelInk)));
  }
}

TELLUMO_TEST_MAIN(TestOrdersLooks)
#include "test_orders_looks.moc"
