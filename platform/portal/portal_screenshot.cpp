#include "platform/portal/portal_screenshot.h"

#include "base/translate.h"
#include "platform/desktop_cut.h"
#include "platform/portal/png_file.h"

namespace kelvo {

std::string answered_file(GVariant* results) {
  const gchar* uri = nullptr;
  // "&s" lends the string out of `results`: it is not freed here and lives only as long as
  // `results` does.
  if (!results || !g_variant_lookup(results, "uri", "&s", &uri) || !uri) return {};
  g_autofree gchar* path = g_filename_from_uri(uri, nullptr, nullptr);
  return path ? path : "";
}

Result<PortalResponse> request_screenshot(GDBusConnection* bus, std::chrono::milliseconds limit) {
  return portal_request(
      bus, "org.freedesktop.portal.Screenshot", "Screenshot",
      [](const std::string& token) {
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
        g_variant_builder_add(&options, "{sv}", "interactive", g_variant_new_boolean(FALSE));
        // g_variant_new() consumes the builder, so it needs no clearing.
        return g_variant_new("(sa{sv})", "", &options);
      },
      limit);
}

PortalScreenshot::PortalScreenshot(Display& display, std::chrono::milliseconds answer_limit, std::string bus_address)
    : display_(display), answer_limit_(answer_limit), bus_address_(std::move(bus_address)) {}

Result<void> PortalScreenshot::open() {
  std::lock_guard lock(mutex_);
  if (auto ok = keep_bus(bus_, bus_address_); !ok) return ok;
  if (!offers_interface(bus_.get(), kPortalName, kPortalPath, "org.freedesktop.portal.Screenshot"))
    return fail(_("The desktop offers no screenshot portal."));
  return {};
}

Result<std::vector<MonitorPicture>> PortalScreenshot::capture_all() {
  std::lock_guard lock(mutex_);
  if (auto ok = keep_bus(bus_, bus_address_); !ok) return fail(ok.error());

  auto response = request_screenshot(bus_.get(), answer_limit_);
  if (!response)
    return fail(fill(_("The desktop's screenshot service is not there ({error})."), {{"error", response.error()}}));
  if (!response->answered) {
    const long long seconds = (answer_limit_.count() + 999) / 1000;
    return fail(fill(P_("The desktop did not answer the screenshot request within {seconds} second.",
                        "The desktop did not answer the screenshot request within {seconds} seconds.", seconds),
                     {{"seconds", std::to_string(seconds)}}));
  }

  // Whatever the answer, a file it names is ours to delete.
  const std::string file = answered_file(response->results.get());
  if (response->code != 0) {
    if (!file.empty()) std::remove(file.c_str());
    return fail(response->code == 1 ? _("The screenshot was cancelled on the desktop.")
                                    : _("The desktop refused the screenshot."));
  }
  if (file.empty()) return fail(_("The desktop answered without a screenshot file."));
  auto image = take_png_file(file);
  if (!image) return fail(image.error());

  auto monitors = display_.monitors();
  if (!monitors) return fail(monitors.error());
  return cut_into_monitors(image->pixels, image->width, image->height, *monitors);
}

}  // namespace kelvo
