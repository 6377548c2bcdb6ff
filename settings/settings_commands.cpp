// The page commands that read and change settings.
#include "app/command_table.h"
#include "settings/settings_changes.h"
#include "settings/state_report.h"

namespace kelvo {
namespace {

// Building a plain nlohmann::json sorts object keys, so pages must find the report's fields by
// name, not by position.
CommandReply report_reply(Result<nlohmann::ordered_json> report) {
  if (!report) return error_reply(report.error());
  return nlohmann::json(*report);
}

}  // namespace

void add_settings_commands(CommandTable& table) {
  table.add({.name = "get_state", .run = [](Request& r) { return report_reply(state_report(r.app)); }});
  table.add({.name = "save_settings", .args = {{"new", ArgKind::settings}}, .run = [](Request& r) {
               return report_reply(save_settings(r.app, r.settings("new")));
             }});
  // Answers only with the outcome; a page that wants the new autostart value in a report asks
  // get_state for it.
  table.add({.name = "set_autostart", .args = {{"on", ArgKind::boolean}},
             .run = [](Request& r) { return reply(set_autostart(r.app, r.flag("on"))); }});
}

}  // namespace kelvo
