// The navigation screen in a process of its own, for the runs the kill tests end with SIGKILL.
//
//   navigation_screen_child <base url> <preference folder> drive <step> <order>
//     opens the screen on <order> (an order id, or "batch" for the demo run of two), drives it
//     to <step>, prints "READY" with the state as JSON on one line and waits to be killed;
//   navigation_screen_child <base url> <preference folder> report <order>
//     opens it again as the board does, waits for the start and the restore, prints "REPORT" with
//     the state as JSON and ends;
//   navigation_screen_child <base url> <preference folder> save-loop <order>
//     saves the run's local copy over and over.
//
// The session token comes in TELLUMO_CHILD_TOKEN; positions come from the fake plug-in host.
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <iostream>

#include "config/api_config.h"
#include "modules/movexa/navigation_modal/navigation_modal.h"
#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/navigation_stop_rules.h"
#include "modules/movexa/pages/movexa_orders_page/order_board_rules.h"
#include "shared/services/app_localizations.h"
#include "shared/services/api_client.h"
#include "shared/services/app_settings.h"
#include "shared/services/preference_store.h"
#include "shared/widgets/qr_scanner/qr_decoder.h"
#include "shared/widgets/quillon_bottom_sheet_side.h"
#include "shared/widgets/quillon_qr_code_view.h"
#include "support/fake_plugin_host.h"
#include "support/task_wait.h"

using namespace tellumo;
using namespace tellumo::app;

namespace {

int childSheetsOpened = 0;

// A visible widget of an open sheet, by name.
template <typename T = QWidget>
T* childSheetWidget(const char* name) {
  for (SideSheetRoute* sheet : SideSheetRoute::openSheets()) {
    for (T* found : sheet->findChildren<T*>(QString::fromLatin1(name))) {
      if (found->isVisible()) return found;
    }
  }
  return nullptr;
}

// What the open stop sheet shows: the code, the QR code's payload as a camera reads it, the
// pickup's cards and whether it still says it is loading.
Json childSheetShows() {
  Json out = Json::object();
  const auto text = [](const char* name) {
    QLabel* label = childSheetWidget<QLabel>(name);
    return label ? Json(label->text().toStdString()) : Json();
  };
  out["pickup_code"] = text("pickup_code");
  out["delivery_code"] = text("delivery_code");
  QuillonQrCodeView* qr = childSheetWidget<QuillonQrCodeView>("delivery_qr");
  const std::optional<QrDetection> read =
      qr ? decodeQrCode(qr->grab().toImage()) : std::optional<QrDetection>();
  out["qr_payload"] = read ? Json(read->text.toStdString()) : Json();
  out["instructions"] = text("pickup_instruction_text");
  out["department"] = text("pickup_department_text");
  out["loading"] = childSheetWidget("stop_sheet_loading") != nullptr;
  return out;
}

Json childState(const NavigationModalState& s) {
  Json out = Json::object();
  out["phase"] = navigationPhaseText(s._currentPhase).toStdString();
  out["started"] = s._navigationStarted;
  out["multi"] = s._isMultiOrderMode;
  out["pickup_index"] = s._currentPickupIndex;
  out["delivery_index"] = s._currentDeliveryIndex;
  out["order"] = s._currentOrder ? navstops::recordId(*s._currentOrder) : Json();
  out["code"] = s._securityCode.toStdString();
  out["scan_phase"] = s._scanPhase.toStdString();
  out["seller_check_in_at"] = navstops::timeJson(s._sellerCheckInAt);
  out["buyer_check_in_at"] = navstops::timeJson(s._buyerCheckInAt);
  out["waiting_start_time"] = navstops::timeJson(s._waitingStartTime);
  out["loading_start_time"] = navstops::timeJson(s._loadingStartTime);
  out["waiting_seconds"] = s._waitingElapsedSeconds;
  out["loading_seconds"] = s._loadingElapsedSeconds;
  out["waiting_timer"] = bool(s._waitingTimer);
  out["loading_timer"] = bool(s._loadingTimer);
  out["pickup_sheet"] = s._isPickupSheetOpen;
  out["delivery_sheet"] = s._isDeliverySheetOpen;
  out["sheets_opened"] = childSheetsOpened;
  out["completed_deliveries"] = s._completedDeliveries.size();
  out["sheet"] = childSheetShows();
  return out;
}

void childSay(const char* word, const NavigationModalState& s) {
  std::cout << word << ' ' << childState(s).dump() << std::endl;
}

bool childWait(const std::function<bool()>& done, int ms = 20000) {
  return QTest::qWaitFor(done, ms);
}

std::shared_ptr<Json> childBoardOrder(std::int64_t id) {
  ApiRequest request;
  request.path = QStringLiteral("/api/movexa/orders/") + QString::number(id);
  const std::optional<ApiResponse> reply = test::waitForTask(ApiClient::send(std::move(request)));
  if (!reply || reply->status != 200) return nullptr;
  Json order = reply->member("order");
  return order.is_object() ? std::make_shared<Json>(order) : nullptr;
}

void childCloseSheets() {
  for (SideSheetRoute* sheet : SideSheetRoute::openSheets()) delete sheet;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 5) return 2;
  test::FakePluginHost plugins;
  PreferenceStore::setDirectoryForTesting(args[2]);
  ApiConfig::setBaseUrlForTesting(args[1]);
  SideSheetRoute::setAnimationScaleForTesting(0);
  const QString token = qEnvironmentVariable("TELLUMO_CHILD_TOKEN");
  plugins.secureStorage()["auth_token"] = token;
  PreferenceStore& prefs = PreferenceStore::instance();
  prefs.setString("user_id", "2001");
  prefs.setString("user_type", "Driver");
  prefs.setBool("is_logged_in", true);
  (void)test::waitForTask(AppSettings::instance().loadUserData());
  for (int i = 0; i < 2000; ++i) {
    GeoPosition here;
    here.latitude = 52.3731;
    here.longitude = 4.8922;
    here.accuracy = 5;
    plugins.queueCurrentPosition(here);
  }
  const QString mode = args[3];
  const QString orderArg = args.size() > 5 ? args[5] : args[4];

  // The order as the board hands it over: the record, or the batch map of the demo run.
  std::shared_ptr<Json> order;
  std::vector<std::shared_ptr<Json>> batch;
  if (mode == u"report" && orderArg.startsWith(u"batch")) {
    // After a restart the board knows a run of several orders only from the backend: it opens
    // the screen on its placeholder of the saved run.
    ApiRequest request;
    request.path = QStringLiteral("/api/navigation/active/2001");
    const std::optional<ApiResponse> reply = test::waitForTask(ApiClient::send(std::move(request)));
    const Json navigation = reply ? reply->member("navigation") : Json();
    if (!navigation.is_object()) return 3;
    order = std::make_shared<Json>(orderboard::placeholderOrder(
        navigation.value("order_id", Json()), AppLocalizations::ofOrEnglish(nullptr)));
  } else if (orderArg.startsWith(u"batch")) {
    Json members = Json::array();
    for (std::int64_t id : {7301, 7302}) {
      std::shared_ptr<Json> record = childBoardOrder(id);
      if (!record) return 3;
      batch.push_back(record);
      members.push_back(*record);
    }
    order = std::make_shared<Json>(Json{{"order_id", "multi_1765800000123"}, {"batch_orders", members}});
  } else {
    order = childBoardOrder(orderArg.toLongLong());
  }
  if (!order) return 3;

  QWidget window;
  window.resize(1400, 900);
  window.show();
  auto* modal = new NavigationModal(&window);
  modal->order = order;
  modal->batchOrders = batch;
  modal->setGeometry(window.rect());
  modal->build(true);
  NavigationModalState& s = *modal->state();
  s._locationTickIntervalMs = 60 * 60 * 1000;
  s._deliveryPollIntervalMs = 50;
  s._checkOutDelayMs = 10;
  QObject::connect(&s, &NavigationModalState::changed, &s, [&s] {
    static bool wasOpen = false;
    const bool open = s._isPickupSheetOpen || s._isDeliverySheetOpen;
    if (open && !wasOpen) ++childSheetsOpened;
    wasOpen = open;
  });
  modal->show();
  if (!childWait([&s] { return bool(s._locationTimer); })) return 4;
  QTest::qWait(100);

  if (mode == u"report") {
    // The restore reopens an interrupted scan sheet after the next frame; once open, it fills
    // in the code and the cards as the backend's copy arrives.
    QTest::qWait(600);
    if (s._isPickupSheetOpen || s._isDeliverySheetOpen) {
      childWait(
          [] {
            const Json shown = childSheetShows();
            return !shown["loading"].get<bool>() &&
                   (shown["pickup_code"].is_string() || shown["qr_payload"].is_string());
          },
          8000);
    }
    childSay("REPORT", s);
    return 0;
  }
  if (mode == u"save-loop") {
    s._navigationStarted = true;
    s._waitingStartTime = QDateTime::currentDateTime();
    std::cout << "READY {}" << std::endl;
    for (;;) {
      for (int i = 0; i < 50; ++i) {
        s._waitingElapsedSeconds = i;
        s._saveNavigationStateToSharedPreferences();
      }
      QCoreApplication::processEvents();
    }
  }
  const QString step = args[4];
  if (step == u"pickup-waiting" || step == u"pickup-checkin") {
    (void)s._markAsArrived();
    if (!childWait([&s] { return s._isPickupSheetOpen && s._waitingStartTime; })) return 5;
    if (step == u"pickup-checkin") {
      (void)s._onQRCodeValidationSuccess();
      if (!childWait([&s] { return s._scanPhase == u"loading"; })) return 6;
    }
  } else if (step == u"buyer-checkin") {
    (void)s._markArrivedAtDelivery();
    if (!childWait([&s] { return s._isDeliverySheetOpen; })) return 5;
    // The test's buyer scans now; the poll sees it.
    std::cout << "ARRIVED " << childState(s).dump() << std::endl;
    if (!childWait([&s] { return s._scanPhase == u"loading"; }, 60000)) return 6;
  } else if (step == u"between-deliveries") {
    s.setState([&s] {
      s._currentPhase = NavigationPhase::multiOrderDeliveries;
      s._currentPickupIndex = int(s._pickupLocations.size());
      s._currentDeliveryIndex = 0;
      s._navigationStarted = true;
    });
    (void)s._markArrivedAtDelivery();
    if (!childWait([&s] { return s._isDeliverySheetOpen; })) return 5;
    std::cout << "ARRIVED " << childState(s).dump() << std::endl;
    if (!childWait([&s] { return s._currentDeliveryIndex == 1; }, 60000)) return 6;
    childCloseSheets();
  } else {
    return 7;
  }
  // Let the step's saves go out, then wait to be killed.
  QTest::qWait(300);
  childSay("READY", s);
  for (;;) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
