#pragma once
// The end of the running program. The App is reached from threads of the services (a shortcut
// press, background work, a shot's own thread), and those threads reach other services too;
// none of them may find anything gone. So the program first stops them, here, and only then
// destroys what they used: the App, and after it the services.
#include <chrono>

#include "app/shared.h"

namespace kelvo {

// Stops the shortcut service (once it returns no press runs or starts), then the background
// work, which gets up to `patience` to finish what is under way. False when some work still
// runs then: it may yet reach the App or any service, so nothing may be destroyed.
bool stop_app_work(App& app, std::chrono::milliseconds patience);

}  // namespace kelvo
