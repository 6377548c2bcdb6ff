#pragma once
// The delay a user asks for before a capture: the seconds left are shown in a corner of the
// screen, and Escape or another screenshot request cancels it.
#include <cstdint>
#include <string>

#include "app/shared.h"
#include "base/translate.h"

namespace kelvo {

// The text a cancelled request ends with, and the one the request that cancelled it ends with.
inline constexpr const char* kCountdownCancelled = N_("The screenshot was cancelled.");
inline constexpr const char* kCancelledTheCountdown = N_("Cancelled the screenshot that was counting down.");

// Waits `ms` on the calling thread (a capture thread) while the countdown shows the seconds
// left; it is off the screen again when this returns. False when it was cancelled.
bool count_down(App& app, uint64_t ms);

// Cancels the countdown in progress, if there is one; says whether there was.
bool cancel_countdown(App& app);

// For a request that found `busy` taken: cancels a countdown in progress and says so, or
// says what Kelvo is busy with.
std::string refuse_while_busy(App& app);

// For a press (a shortcut, the tray, a page's button) that found `busy` taken and that neither
// cancelled a countdown nor is served by the work under way: a notice says what Kelvo is busy
// with, so that no press goes without a sign.
void tell_busy(App& app);

}  // namespace kelvo
