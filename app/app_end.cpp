/*
 * Stops shortcuts before background work; a null service pointer counts as already stopped.
 */
#include "app/app_end.h"

namespace kelvo {

bool stop_app_work(App& app, std::chrono::milliseconds patience) {
  const Services& services = app.services;
  if (services.hotkeys) services.hotkeys->stop();
  return !services.threads || services.threads->stop(patience);
}

}  // namespace kelvo
