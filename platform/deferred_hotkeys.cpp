/*
 * Stands in front of a service that a second thread is still picking. Until take() installs it,
 * binds and unbinds queue in kept_ and the handlers wait in their own fields; afterwards calls go
 * straight through. mutex_ guards that switch, so a call is either replayed or forwarded, not
 * both. stop() wakes the waiters and refuses new binds before it joins the chooser.
 */
#include "platform/deferred_hotkeys.h"

#include "base/translate.h"

namespace kelvo {

DeferredHotkeys::DeferredHotkeys(Chooser choose) {
  chooser_ = std::thread([this, choose = std::move(choose)] { take(choose()); });
}

DeferredHotkeys::~DeferredHotkeys() { stop(); }

void DeferredHotkeys::take(std::unique_ptr<HotkeyService> chosen) {
  std::lock_guard lock(mutex_);
  // A choice that arrives after stop() began is dropped, so stop() then finds service_ empty.
  if (stopped_ || !chosen) return;
  service_ = std::move(chosen);
  // Handlers go in before the replay, so they are already in place when the kept binds reach the
  // service.
  if (handler_) service_->set_handler(handler_);
  if (late_failure_) service_->set_late_failure_handler(late_failure_);
  for (const Kept& k : kept_) {
    if (k.unbind_all) {
      service_->unbind_all();
      continue;
    }
    auto bound = service_->bind(k.action, k.shortcut);
    if (!bound && late_failure_) late_failure_(k.action, k.shortcut, bound.error());
  }
  kept_.clear();
  chosen_.notify_all();
}

HotkeyService* DeferredHotkeys::wait_for_choice() {
  std::unique_lock lock(mutex_);
  // The predicate is tested before sleeping, so a choice made earlier returns at once.
  chosen_.wait(lock, [&] { return service_ || stopped_; });
  // The pointer outlives the lock because service_ is set once and not replaced.
  return stopped_ ? nullptr : service_.get();
}

void DeferredHotkeys::set_handler(Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = handler;
  if (service_) service_->set_handler(std::move(handler));
}

void DeferredHotkeys::set_late_failure_handler(LateFailure handler) {
  std::lock_guard lock(mutex_);
  late_failure_ = handler;
  if (service_) service_->set_late_failure_handler(std::move(handler));
}

Result<void> DeferredHotkeys::bind(ShortcutAction action, const Shortcut& shortcut) {
  std::lock_guard lock(mutex_);
  if (stopped_) return fail(_("Kelvo is ending."));
  if (service_) return service_->bind(action, shortcut);
  kept_.push_back({false, action, shortcut});
  return {};
}

void DeferredHotkeys::unbind_all() {
  std::lock_guard lock(mutex_);
  if (service_) {
    service_->unbind_all();
    return;
  }
  kept_.push_back({true});
}

void DeferredHotkeys::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
    chosen_.notify_all();
  }
  // Joined with mutex_ released: take() needs it to finish, so holding it here would deadlock.
  if (chooser_.joinable()) chooser_.join();
  // No call reaches service_ once stopped_ is set; its own stop may wait for its thread.
  if (service_) service_->stop();
}

DesktopShortcutSetup DeferredHotkeys::desktop_setup() {
  HotkeyService* service = wait_for_choice();
  return service ? service->desktop_setup() : DesktopShortcutSetup{};
}

Result<void> DeferredHotkeys::write_to_desktop() {
  HotkeyService* service = wait_for_choice();
  if (!service) return fail(_("Kelvo is ending."));
  return service->write_to_desktop();
}

}  // namespace kelvo
