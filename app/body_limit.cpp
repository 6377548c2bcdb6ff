#include "app/body_limit.h"

namespace kelvo {

uint64_t current_body_limit(App& app, std::string_view command) {
  auto pictures = app.shared.current_shot.with_locked([](CurrentShot& shot) { return shot.pictures; });
  // A poisoned lock says nothing about the shot; the cap for encoded files still holds.
  return body_limit(command, pictures && *pictures ? pictures->get() : nullptr);
}

}  // namespace kelvo
