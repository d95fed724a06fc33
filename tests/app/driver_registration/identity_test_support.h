/*
 * Runs the identity capture code in a test process against a local server and a scripted camera,
 * with the capture delays cut to milliseconds. A suite builds the fixture once and calls
 * freshCamera before each case; the case then scripts the presence answers and counts the checks
 * that reached the server. The base URL, timings, camera backend and notification state it sets
 * are process-wide, so two fixtures must not live at the same time, and the destructor has to put
 * them back for the code that runs next.
 */
#pragma once

#include <QFileInfo>
#include <QTest>
#include <memory>

#include "auth/pages/driver_registration/identity_capture_rules.h"
#include "config/api_config.h"
#include "driver_test_support.h"
#include "shared/platform/camera/camera.h"
#include "shared/platform/camera/capture_files.h"
#include "shared/services/gemini_document_detector.h"
#include "shared/services/network_access.h"
#include "shared/widgets/quillon_bottom_sheet_side.h"
#include "shared/widgets/top_notification.h"
#include "support/devserver_fixture.h"
#include "support/fake_camera.h"
#include "support/test_config.h"
#include "tellumo/devserver/dev_state.h"

namespace tellumo::test::identity {

// The stand-in (without demo data, so every presence check answers what a case scripts), a
// configuration with the stand-in's key, a scripted camera and short delays.
class IdentityFixture final {
 public:
  IdentityFixture() {
    // The server comes first because its base URL goes into both the configuration and ApiConfig.
    server = std::make_unique<DevServerFixture>();
    config = std::make_unique<TestConfig>(
        server->baseUrl(), Json{{"generative_ai_key", devserver::DevState::GenerativeAi{}.key}});
    app::ApiConfig::setBaseUrlForTesting(server->baseUrl());
    app::GeminiDocumentDetector::resetModelForTesting();
    app::IdentityCaptureTimings timings;
    timings.scanIntervalMs = 40;
    timings.scanStartMs = 10;
    timings.countdownTickMs = 30;
    timings.restartScanMs = 20;
    timings.successViewMs = 30;
    timings.selfieCoverMs = 20;
    timings.listingLimitMs = 150;
    timings.initLimitMs = 150;
    // The capture tests rely on these two: waits of 120, 240 and then 480 ms between failed
    // starts, where 480 is the limit. Changing them means changing the bounds checked there.
    timings.retryFirstMs = 120;
    timings.retryMaxMs = 480;
    timings.stepPauseMs = timings.resultPauseMs = timings.buttonPauseMs = 5;
    timings.fadeMs = 1;
    app::IdentityCaptureTimings::setForTesting(timings);
    app::SideSheetRoute::setAnimationScaleForTesting(0);
    app::TopNotification::resetForTesting();
  }
  ~IdentityFixture() {
    app::camera::setBackendForTesting(nullptr);
    app::TopNotification::resetForTesting();
    app::IdentityCaptureTimings::setForTesting({});
    // Cached connections lead to the server, so they are dropped while it still runs.
    app::backendNetwork().clearConnectionCache();
    app::publicNetwork().clearConnectionCache();
    config.reset();
    server.reset();
    app::ApiConfig::resetForTesting();
    app::GeminiDocumentDetector::resetModelForTesting();
  }

  // A new scripted camera for the next case; the stand-in's scripts emptied.
  std::shared_ptr<FakeCameraBackend> freshCamera() {
    // The fixture and the app hold the same object, so what a case changes in it after this call
    // also reaches the page.
    camera = std::make_shared<FakeCameraBackend>();
    app::camera::setBackendForTesting(camera);
    server->server().clearFaults();
    server->server().withState([](devserver::DevState& state) {
      state.generativeAi.script.clear();
      state.generativeAi.requests.clear();
      state.identityScript = {};
      state.identityRequests.clear();
    });
    return camera;
  }
  // The presence check's next answers, "yes" or "no".
  void answers(std::initializer_list<const char*> texts) {
    std::vector<Json> steps;
    for (const char* text : texts) steps.push_back(Json{{"text", text}});
    // Replaces what is left of an earlier script. The lambda may hold steps by reference because
    // withState runs it before returning, as the count returned in presenceChecks shows.
    server->server().withState(
        [&steps](devserver::DevState& state) { state.generativeAi.script = steps; });
  }
  // Counts from the last freshCamera, which empties the request list.
  int presenceChecks() {
    return server->server().withState(
        [](devserver::DevState& state) { return int(state.generativeAi.requests.size()); });
  }

  std::unique_ptr<DevServerFixture> server;
  std::unique_ptr<TestConfig> config;
  std::shared_ptr<FakeCameraBackend> camera;
};

// False for a missing file too. Mode 0600 passes; 0640 fails because the group may read.
inline bool ownerOnly(const QString& path) {
  const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                          QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                          QFileDevice::WriteOther | QFileDevice::ExeOther;
  return QFileInfo::exists(path) && !(QFileInfo(path).permissions() & others);
}

}  // namespace tellumo::test::identity
