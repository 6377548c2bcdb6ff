#pragma once
// A shortcut service whose road is chosen without holding up start-up. Which road a Wayland
// desktop offers is known only once it answers (the shortcut portal may take seconds, or never
// answer): the chooser runs on a thread of its own, and the calls made meanwhile are kept and
// handed to the chosen service in the order they were made. A bind kept this way succeeds at
// once; should the chosen service refuse it, the late-failure handler hears so.
//
// desktop_setup() and write_to_desktop() need the chosen service: they wait for the choice.
// Only a page report asked for within the portal's answer time (at most 2 s after start) waits;
// start-up never does.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/services.h"

namespace kelvo {

class DeferredHotkeys : public HotkeyService {
 public:
  // Returns the service to hand the calls to (never nullptr).
  using Chooser = std::function<std::unique_ptr<HotkeyService>()>;
  explicit DeferredHotkeys(Chooser choose);
  ~DeferredHotkeys() override;

  void set_handler(Handler handler) override;
  void set_late_failure_handler(LateFailure handler) override;
  Result<void> bind(ShortcutAction action, const Shortcut& shortcut) override;
  void unbind_all() override;
  // Waits for the chooser to finish (it is not interrupted), then stops the chosen service.
  void stop() override;
  DesktopShortcutSetup desktop_setup() override;
  Result<void> write_to_desktop() override;

 private:
  struct Kept {
    bool unbind_all = false;
    ShortcutAction action = ShortcutAction::Shot;
    Shortcut shortcut;
  };
  void take(std::unique_ptr<HotkeyService> chosen);  // the chooser's thread
  HotkeyService* wait_for_choice();                  // nullptr once stopped

  std::mutex mutex_;  // also keeps calls into the chosen service in order
  std::condition_variable chosen_;
  std::unique_ptr<HotkeyService> service_;
  bool stopped_ = false;
  Handler handler_;
  LateFailure late_failure_;
  std::vector<Kept> kept_;  // calls made before the choice
  std::thread chooser_;
};

}  // namespace kelvo
