/*
 * Asks the plug-in to bring the program window forward and reports whether the call worked,
 * through a coroutine that holds the channel client by value.
 */
#include "shared/platform/window_to_front_client.h"

#include "tellumo/plugins/channel_names.h"

namespace tellumo::app {

namespace {
QCoro::Task<bool> activateOver(ChannelClient client) {
  const MethodResponse response = co_await client.invoke("activate");
  co_return response.ok();
}
}  // namespace

WindowToFront::WindowToFront() : _client(plugins::kWindowToFrontChannel) {}

QCoro::Task<bool> WindowToFront::activate() const { return activateOver(_client); }

}  // namespace tellumo::app
