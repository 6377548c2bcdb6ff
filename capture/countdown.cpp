/*
 * Runs the delay before a capture on one shared atomic state: the waiting thread sets it to
 * counting and finally back to idle, while a cancel flips counting to cancelled, which the loop
 * notices between sleeps.
 */
#include "capture/countdown.h"

#include <algorithm>

#include "base/translate.h"
#include "capture/notify_user.h"

namespace kelvo {
namespace {

enum : int { kIdle = 0, kCounting = 1, kCancelled = 2 };

// Short steps, so a cancel is seen at once and the number changes on the second.
constexpr uint64_t kStepMs = 50;

std::string busy_text(const Shared& shared) {
  return shared.busy_with.load() == BusyWith::kCapture ? _("Kelvo is busy with another screenshot.")
                                                       : _("Kelvo is busy with a save; try again once it is done.");
}

}  // namespace

bool count_down(App& app, uint64_t ms) {
  app.shared.countdown.store(kCounting);
  CountdownDisplay* display = app.services.countdown;
  auto on_escape = [&app] { cancel_countdown(app); };
  bool shown = false;
  uint32_t last_seconds = 0;
  for (uint64_t left = ms; left > 0 && app.shared.countdown.load() == kCounting;) {
    // Rounds up, so 2950 ms left still reads 3 and the last second reads 1, never 0.
    uint32_t seconds = uint32_t((left + 999) / 1000);
    if (display && (!shown || seconds != last_seconds)) display->show(seconds, on_escape);
    shown = true;
    last_seconds = seconds;
    uint64_t step = std::min(left, kStepMs);
    app.services.threads->sleep_ms(step);
    left -= step;
  }
  if (display && shown) display->hide();
  // Reads and resets in one step, so a cancel that lands during the last sleep still counts.
  return app.shared.countdown.exchange(kIdle) != kCancelled;
}

bool cancel_countdown(App& app) {
  int counting = kCounting;
  // Succeeds only from kCounting, so a second cancel of the same countdown returns false.
  return app.shared.countdown.compare_exchange_strong(counting, kCancelled);
}

std::string refuse_while_busy(App& app) {
  return cancel_countdown(app) ? _(kCancelledTheCountdown) : busy_text(app.shared);
}

void tell_busy(App& app) { notify_user(app, busy_text(app.shared), true); }

}  // namespace kelvo
