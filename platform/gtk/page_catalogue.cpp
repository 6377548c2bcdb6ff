#include "platform/gtk/page_catalogue.h"

#include <gio/gio.h>

#include <string_view>

namespace kelvo::gtk {

std::string page_catalogue_script(const std::string& language) {
  if (language.empty() || language == "en") return "";
  std::string path = "/com/maelwick/kelvo/pages/locale/" + language + ".json";
  GBytes* bytes = g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!bytes) return "";
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  // The catalogue is JSON the build wrote, and JSON is a script expression.
  std::string script = "window.__kelvoCatalogue = " + std::string(data, size) + ";\n";
  g_bytes_unref(bytes);
  return script;
}

}  // namespace kelvo::gtk
