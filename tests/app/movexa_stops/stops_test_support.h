#pragma once

#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <qrencode.h>

#include <memory>
#include <vector>

#include "../movexa_navigation/navigation_test_support.h"
#include "../sheets/sheet_test_support.h"
#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "shared/services/console_log.h"
#include "shared/utils/clock.h"
#include "shared/widgets/qr_scanner/qr_frame_source.h"
#include "shared/widgets/qr_scanner/qr_scanner_view.h"
#include "shared/widgets/quillon_bottom_sheet_side.h"
#include "shared/widgets/top_notification.h"
#include "support/log_capture.h"

namespace tellumo::test {

// An order of the demo driver (2001) at the stand-in, with codes, pickup and delivery.
inline Json stopsOrder(std::int64_t id, const std::string& code = "STP4Q7") {
  return Json{{"order_id", id},
              {"driver_id", 2001},
              {"seller_id", 1001},
              {"status", "accepted"},
              {"pickup_lat", 52.38},
              {"pickup_lng", 4.87},
              {"delivery_lat", 52.36},
              {"delivery_lng", 4.89},
              {"security_code", code},
              {"securityCode", code},
              {"qr_code", code}};
}

// Puts `orders` among the stand-in's accepted orders.
inline void stopsAddOrders(DevServerFixture& server, const std::vector<Json>& orders) {
  server.server().withState([&orders](devserver::DevState& state) {
    for (const Json& o : orders) state.movexaBoardOrders.push_back(o);
  });
}

// The stop records the stand-in kept for one route, oldest first.
inline std::vector<Json> stopsRecords(DevServerFixture& server, const std::string& route) {
  return server.server().withState([&route](devserver::DevState& state) {
    std::vector<Json> out;
    for (const Json& r : state.navigationStopRecords) {
      if (r.value("route", std::string()) == route) out.push_back(r["body"]);
    }
    return out;
  });
}

// The demo driver's saved runs at the stand-in.
inline std::vector<Json> stopsRuns(DevServerFixture& server) {
  return server.server().withState([](devserver::DevState& state) {
    const auto it = state.movexaNavigationSessions.find(2001);
    return it == state.movexaNavigationSessions.end() ? std::vector<Json>() : it->second;
  });
}

inline QStringList stopsKeys(const Json& object) {
  QStringList keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys << QString::fromStdString(it.key());
  return keys;
}

// A real QR code drawn with libqrencode on a camera-sized grey frame.
inline QImage stopsQrFrame(const QByteArray& text) {
  QRcode* code = QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M);
  if (!code) return {};
  const int scale = 6;
  const int modules = code->width;
  const int side = (modules + 8) * scale;
  QImage qr(side, side, QImage::Format_RGB32);
  qr.fill(Qt::white);
  for (int y = 0; y < modules; ++y) {
    for (int x = 0; x < modules; ++x) {
      if (!(code->data[y * modules + x] & 1)) continue;
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx) qr.setPixel((x + 4) * scale + dx, (y + 4) * scale + dy, qRgb(0, 0, 0));
    }
  }
  QRcode_free(code);
  QImage frame(640, 480, QImage::Format_RGB32);
  frame.fill(QColor(140, 140, 140));
  QPainter p(&frame);
  p.drawImage(QPoint(180, 80), qr);
  return frame;
}

// Plays pictures to the scanner as a camera would.
class StopsFrameSource final : public app::QrFrameSource {
 public:
  int starts = 0;
  bool active = false;
  void start() override {
    ++starts;
    active = true;
  }
  void stop() override { active = false; }
  [[nodiscard]] bool isActive() const override { return active; }
  void play(const QImage& frame) { emit frameReady(frame); }
};

// The navigation screen's state for one handed-over order over a shown window, its step delays
// shortened; the frame source of each scanner opening is kept.
struct StopsScreen {
  explicit StopsScreen(Json handedOver, bool dark = false) : window(dark) {
    window.show();
    state.order = std::make_shared<Json>(std::move(handedOver));
    state._currentOrder = state.order;
    state.context = window.page;
    state._scanVerifyDelayMs = 10;
    state._scanRearmDelayMs = 30;
    state._checkInCloseDelayMs = 10;
    state._checkOutDelayMs = 10;
    state._deliveryRearmDelayMs = 10;
    state._legCameraDelayMs = 10;
    state.hooks.makeScannerController = [this](QObject* parent) {
      auto* source = new StopsFrameSource;
      sources.push_back(source);
      auto* controller = new app::QrScannerController(source, parent);
      controller->setDecodeIntervalMs(0);
      controller->setRepeatIntervalMs(0);
      return controller;
    };
  }
  ~StopsScreen() { state.dispose(); }

  // Shows `code` to the open scanner until the state takes it.
  bool scan(const QByteArray& code) {
    if (sources.empty()) return false;
    const QImage frame = stopsQrFrame(code);
    StopsFrameSource* source = sources.back();
    QDeadlineTimer deadline(5000);
    while (!state._isProcessingScan && !deadline.hasExpired()) {
      if (source->active) source->play(frame);
      QTest::qWait(20);
    }
    return state._isProcessingScan;
  }

  TestWindow window;
  app::NavigationModalState state;
  std::vector<StopsFrameSource*> sources;
};

}  // namespace tellumo::test
