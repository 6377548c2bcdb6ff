// The copy, pin and save commands' rows in the command table.
#include "app/command_table.h"
#include "output/copy_ahead.h"
#include "output/copy_area.h"
#include "output/copy_save.h"
#include "output/pin_shot.h"

namespace kelvo {

// Fills the table with one row per command. Each handler reads its arguments first and answers
// with an error reply before any work starts, so a bad area never reaches the copy code.
void add_output_commands(CommandTable& table) {
  table.add({.name = "copy_shot", .runs_on = RunsOn::background, .run = [](Request& r) {
               return reply(copy_shot(r.app, r.call));
             }});
  // The handler dereferences r.editor unchecked, so it relies on editor_only; copy_shot and
  // save_shot use no editor and leave that flag out.
  table.add({.name = "copy_area", .args = {{"area", ArgKind::any}}, .runs_on = RunsOn::background,
             .editor_only = true, .run = [](Request& r) {
               auto area = read_picture_area(r.value("area"));
               if (!area) return error_reply("invalid args `area` for command `copy_area`: " + area.error());
               return reply(copy_area(r.app, *r.editor, *area));
             }});
  // The area a plain copy would take now, or null when a copy would not be plain.
  table.add({.name = "prepare_area", .args = {{"area", ArgKind::any}}, .runs_on = RunsOn::background,
             .editor_only = true, .run = [](Request& r) {
               // Null is handled before read_picture_area: it drops the area prepared earlier for
               // this editor and answers with an empty success.
               if (r.value("area").is_null()) {
                 forget_prepared_area(r.app, *r.editor);
                 return reply(Result<void>{});
               }
               auto area = read_picture_area(r.value("area"));
               if (!area) return error_reply("invalid args `area` for command `prepare_area`: " + area.error());
               return reply(prepare_area(r.app, *r.editor, *area));
             }});
  table.add({.name = "pin_shot", .runs_on = RunsOn::background, .editor_only = true, .run = [](Request& r) {
               return reply(pin_shot(r.app, r.call, *r.editor));
             }});
  // The return type is spelled out because the two returns differ: an error reply and a JSON
  // value, which both have to become a CommandReply.
  table.add({.name = "save_shot", .runs_on = RunsOn::background, .run = [](Request& r) -> CommandReply {
               auto saved = save_shot(r.app, r.call);
               if (!saved) return error_reply(saved.error());
               return nlohmann::json(*saved);
             }});
}

}  // namespace kelvo
