// The page commands that pause the global shortcuts while a new one is being recorded (and
// say whether another program holds the keys pressed), that
// hand them to a desktop which keeps shortcuts in its own settings, and that have the desktop
// ask the user whether Kelvo may take screenshots, where it asks.
#include "app/command_table.h"
#include "hotkeys/apply_hotkeys.h"
#include "hotkeys/shortcut_text.h"
#include "platform/window_shell.h"
#include "settings/current_settings.h"
#include "settings/state_report.h"

namespace kelvo {

void add_hotkey_commands(CommandTable& table) {
  table.add({.name = "pause_hotkeys", .args = {{"on", ArgKind::boolean}}, .run = [](Request& r) -> CommandReply {
               pause_hotkeys(r.app, r.flag("on"));
               // The keys being recorded reach the page even where another program holds them.
               r.app.services.windows->hold_keyboard(r.call.window, r.flag("on"));
               return nlohmann::json(nullptr);
             }});
  // Whether another program holds the keys of a shortcut text, asked while one is recorded;
  // false for a text that is not a shortcut (saving it says why).
  table.add({.name = "shortcut_taken", .args = {{"text", ArgKind::text}}, .run = [](Request& r) -> CommandReply {
               auto shortcut = parse_shortcut(r.text("text"));
               return nlohmann::json(shortcut && r.app.services.hotkeys->held_elsewhere(*shortcut));
             }});
  // Writes the switched-on shortcuts into the desktop's settings and answers the new report.
  table.add({.name = "set_up_desktop_shortcuts", .run = [](Request& r) -> CommandReply {
               if (auto written = r.app.services.hotkeys->write_to_desktop(); !written)
                 return error_reply(written.error());
               apply_hotkeys(r.app, current_settings(r.app.shared));
               auto report = state_report(r.app);
               if (!report) return error_reply(report.error());
               return nlohmann::json(*report);
             }});
  // Blocks while the desktop's question is open: answers whether the user allowed it.
  table.add({.name = "allow_screenshots", .runs_on = RunsOn::background, .run = [](Request& r) -> CommandReply {
               ScreenshotPermission* permission = r.app.services.screenshot_permission;
               if (!permission) return nlohmann::json(true);
               auto allowed = permission->ask();
               if (!allowed) return error_reply(allowed.error());
               return nlohmann::json(*allowed);
             }});
}

}  // namespace kelvo
