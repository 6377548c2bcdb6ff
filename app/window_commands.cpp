/*
 * Runs the small page commands by passing each to a service of the App and turning the outcome
 * into a reply. The About window and the link addresses are plain functions, so the tray reaches
 * the same behaviour without a command. Commands with nothing to report answer JSON null.
 */
#include "app/window_commands.h"

#include <string_view>

#include "app/command_table.h"
#include "app/file_locations.h"
#include "settings/current_settings.h"
#include "settings/settings_file.h"
#include "platform/window_shell.h"

namespace kelvo {
namespace {

// The build's site address without a trailing slash, so paths join cleanly.
std::string site() {
  // The loop drops every trailing slash: an address ending in "//" loses both before "/terms.html"
  // is added.
  std::string_view address = KELVO_SITE;
  while (address.ends_with('/')) address.remove_suffix(1);
  return std::string(address);
}

nlohmann::json null() { return nlohmann::json(nullptr); }

}  // namespace

void show_about(App& app) {
  WindowShell& windows = *app.services.windows;
  if (!windows.exists("about")) return;
  (void)windows.center("about");
  (void)windows.show("about");
  (void)windows.focus("about");
}

std::string link_address(const std::string& which) {
  if (which == "help") return site() + "/kelvo-help.html";
  if (which == "terms") return site() + "/terms.html";
  return site();
}

void add_window_commands(CommandTable& table) {
  table.add({.name = "show_about", .run = [](Request& r) -> CommandReply {
               show_about(r.app);
               return null();
             }});
  // The window to hide is the one the call came from, so a page cannot name another.
  table.add({.name = "hide_window", .run = [](Request& r) -> CommandReply {
               (void)r.app.services.windows->hide(r.call.window);
               return null();
             }});
  table.add({.name = "open_link", .args = {{"which", ArgKind::text}}, .run = [](Request& r) {
               return reply(r.app.services.opener->open_uri(link_address(r.text("which"))));
             }});
  table.add({.name = "open_folder", .run = [](Request& r) {
               // When this fails, its error is the reply and the opener is not called.
               auto folder = ensure_save_folder(r.app);
               if (!folder) return error_reply(folder.error());
               return reply(r.app.services.opener->open_folder(*folder));
             }});
  // The choice comes back as a return value, so the calling thread waits while the user decides;
  // hence the background.
  table.add({.name = "pick_folder", .runs_on = RunsOn::background, .run = [](Request& r) -> CommandReply {
               // It opens where pictures go now; a folder that is not there yet opens nowhere in particular.
               auto now = save_folder(*r.app.services.folders, current_settings(r.app.shared).folder);
               auto chosen = r.app.services.dialogs->pick_folder(now ? *now : std::string());
               if (!chosen) return error_reply(chosen.error());
               // Success without a folder becomes null, which the page can tell from both an error
               // and a path string.
               if (!*chosen) return null();
               return nlohmann::json(**chosen);
             }});
}

}  // namespace kelvo
