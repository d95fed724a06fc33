#pragma once

namespace tellumo::app {

struct CameraModuleApi;

// The camera module, loaded on the first call; none (with one console line) when it cannot be
// loaded. It is looked for beside the binary that holds this code, then in the build's data
// folder.
[[nodiscard]] const CameraModuleApi* cameraModule();

}  // namespace tellumo::app
