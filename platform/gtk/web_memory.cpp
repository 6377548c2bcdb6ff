#include "platform/gtk/web_memory.h"

#include <malloc.h>

namespace kelvo::gtk {
namespace {

// Seconds between the end of a shot and giving its memory back: a copy or save of the shot
// has finished by then, and the editor page has dropped its pictures.
constexpr guint kGiveBackAfterSeconds = 3;

// Limits in MB, far below the engine's own (the machine's memory) but above what a shot needs:
// the web process holds about 20 MB idle and a 4K shot's pictures and canvases add over 100
// while the editor is open, which must not make it drop what the editor redraws from. Past the
// lower threshold the engine drops its caches, past the higher it also collects; no page is
// ever reloaded or killed. The network process only serves the program's own scheme.
constexpr guint kWebProcessLimit = 512;
constexpr guint kNetworkProcessLimit = 64;

WebKitMemoryPressureSettings* pressure_settings(guint limit_mb) {
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, limit_mb);
  // Strict first: the conservative threshold must stay below the strict one, whose default (0.5)
  // would refuse a conservative 0.5.
  webkit_memory_pressure_settings_set_strict_threshold(settings, 0.75);
  webkit_memory_pressure_settings_set_conservative_threshold(settings, 0.5);
  webkit_memory_pressure_settings_set_poll_interval(settings, 10);
  return settings;
}

}  // namespace

WebKitWebContext* new_web_context_with_memory_limits(WebKitWebsiteDataManager* manager) {
  WebKitMemoryPressureSettings* network = pressure_settings(kNetworkProcessLimit);
  webkit_website_data_manager_set_memory_pressure_settings(network);
  webkit_memory_pressure_settings_free(network);
  WebKitMemoryPressureSettings* web = pressure_settings(kWebProcessLimit);
  auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                                  "memory-pressure-settings", web, nullptr));
  webkit_memory_pressure_settings_free(web);
  return context;
}

MemoryGiveBack::MemoryGiveBack(WebKitWebContext* context)
    : context_(context), timer_(kGiveBackAfterSeconds, [this] { give_back(); }) {}

void MemoryGiveBack::give_back() {
  malloc_trim(0);
  // The web-process extension collects the pages' garbage and trims its own heap.
  webkit_web_context_send_message_to_all_extensions(context_, webkit_user_message_new("kelvo-give-back", nullptr));
}

}  // namespace kelvo::gtk
