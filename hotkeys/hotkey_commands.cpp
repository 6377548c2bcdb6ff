// The page command that pauses the global shortcuts while a new one is being recorded.
#include "app/command_table.h"
#include "hotkeys/apply_hotkeys.h"

namespace kelvo {

void add_hotkey_commands(CommandTable& table) {
  table.add({.name = "pause_hotkeys", .args = {{"on", ArgKind::boolean}}, .run = [](Request& r) -> CommandReply {
               pause_hotkeys(r.app, r.flag("on"));
               return nlohmann::json(nullptr);
             }});
}

}  // namespace kelvo
