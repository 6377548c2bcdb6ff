#include "platform/gtk/gio_opener.h"

#include <gio/gio.h>

#include "base/translate.h"
#include "platform/gtk/glib_holders.h"
#include "platform/gtk/main_thread.h"

namespace kelvo::gtk {
namespace {

Result<void> launch(const std::string& uri) {
  // Launching reads the MIME database and may start D-Bus activation; keep it on the main thread.
  return run_on_main([&]() -> Result<void> {
    GError* raw = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw)) return {};
    GErrorPtr error(raw);
    return fail(error_text(error.get(), _("Could not open the address.")));
  });
}

}  // namespace

Result<void> GioOpener::open_uri(const std::string& uri) { return launch(uri); }

Result<void> GioOpener::open_folder(const std::string& path) {
  GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  GCharPtr uri(g_file_get_uri(file.get()));
  return launch(uri.get());
}

}  // namespace kelvo::gtk
