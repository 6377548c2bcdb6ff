#pragma once
// The monitors of an X screen as RandR describes them, in physical pixels (the root window's
// coordinates): what capture and the display service both go by, so their lists agree.
#include <xcb/xcb.h>

#include <vector>

#include "base/result.h"
#include "platform/services.h"

namespace kelvo::x11 {

// Whether the server lists monitors (RandR 1.5). Ask once per connection.
bool has_randr_monitors(xcb_connection_t* c);

// The monitors now, in the server's order: each cut to the screen (client-defined monitors may
// reach past it, where nothing can be read), the whole screen as one monitor without RandR
// monitors. The scale is Xft.dpi / 96 from the root window's resources, what toolkits scale
// by, or 1 without it; the same for every monitor.
Result<std::vector<MonitorInfo>> list_monitors(xcb_connection_t* c, const xcb_screen_t* screen, bool randr_monitors);

// The first monitor holding the point, else nothing.
const MonitorInfo* monitor_at(const std::vector<MonitorInfo>& monitors, double x, double y);

}  // namespace kelvo::x11
