// The shot commands' rows in the command table.
#include "app/command_table.h"
#include "capture/shot_commands.h"

namespace kelvo {

// Each row calls the function of the same name with what it needs from the request and turns the
// result into a reply; functions that return nothing answer with JSON null.
void add_shot_commands(CommandTable& table) {
  table.add({.name = "take_shot", .run = [](Request& r) -> CommandReply {
               take_shot(r.app);
               return nlohmann::json(nullptr);
             }});
  table.add({.name = "shot_info", .editor_only = true, .run = [](Request& r) {
               return reply(shot_info(r.app, r.call.window));
             }});
  // The reply is a whole picture at four bytes per pixel, about 33 MB for 3840×2160, and this is
  // the one row here that runs in the background.
  table.add({.name = "shot_pixels", .runs_on = RunsOn::background, .editor_only = true,
             .run = [](Request& r) -> CommandReply {
               auto pixels = shot_pixels(r.app, r.call.window);
               if (!pixels) return error_reply(pixels.error());
               // Hands the raw bytes over as they are, not through reply() as the JSON results
               // are.
               return std::move(*pixels);
             }});
  table.add({.name = "overlay_ready", .editor_only = true, .run = [](Request& r) {
               return reply(overlay_ready(r.app, r.call.window));
             }});
  table.add({.name = "close_overlays", .run = [](Request& r) -> CommandReply {
               close_overlays(r.app);
               return nlohmann::json(nullptr);
             }});
  // The argument name declared here must match the one passed to r.value below.
  table.add({.name = "remember_selection", .args = {{"selection", ArgKind::selection}}, .editor_only = true,
             .run = [](Request& r) {
               return reply(remember_selection(r.app, r.call.window, r.value("selection")));
             }});
}

}  // namespace kelvo
