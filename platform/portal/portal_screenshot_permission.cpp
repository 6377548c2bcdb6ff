/*
 * Reads the desktop's stored answers and has it ask anew. state() only looks into the permission
 * store, while ask() clears the entries of every id, sends a real screenshot request and judges by
 * its response code, not by the store. Each call opens its own bus connection, so calls share
 * nothing but the values given at construction.
 */
#include "platform/portal/portal_screenshot_permission.h"

#include <cstdio>

#include "base/translate.h"
#include "platform/portal/portal_bus.h"
#include "platform/portal/portal_screenshot.h"

namespace kelvo {

namespace {

constexpr const char* kStoreName = "org.freedesktop.impl.portal.PermissionStore";
constexpr const char* kStorePath = "/org/freedesktop/impl/portal/PermissionStore";

}  // namespace

PortalScreenshotPermission::PortalScreenshotPermission(std::vector<std::string> app_ids,
                                                       std::chrono::milliseconds answer_limit,
                                                       std::string bus_address)
    : app_ids_(std::move(app_ids)), answer_limit_(answer_limit), bus_address_(std::move(bus_address)) {}

Result<ScreenshotPermission::State> PortalScreenshotPermission::state() {
  auto bus = open_bus(bus_address_);
  if (!bus) return fail(bus.error());
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus->get(), kStoreName, kStorePath, kStoreName, "Lookup", g_variant_new("(ss)", "screenshot", "screenshot"),
      G_VARIANT_TYPE("(a{sas}v)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
  // No entry yet (the store says so with an error): nobody was asked.
  if (!reply) {
    // Only an absent store service is an error; other failed lookups, a timeout after 2000 ms
    // included, end as NotAsked below.
    if (error && g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN))
      return fail(_("The desktop's permission store is not there."));
    return State::NotAsked;
  }
  // The reply type demanded in the call guarantees that child 0 is the id table.
  g_autoptr(GVariant) table = g_variant_get_child_value(reply, 0);
  bool refused = false;
  for (const std::string& id : app_ids_) {
    // "^a&s" allocates the array alone; its strings belong to `table`, so only the array is freed.
    g_autofree const gchar** answers = nullptr;
    if (!g_variant_lookup(table, id.c_str(), "^a&s", &answers) || !answers || !answers[0]) continue;
    // One "yes" settles it, while a "no" is just remembered: "no" for the first id and "yes" for
    // the second give Granted. Other words count as no answer.
    if (std::string(answers[0]) == "yes") return State::Granted;
    if (std::string(answers[0]) == "no") refused = true;
  }
  return refused ? State::Refused : State::NotAsked;
}

Result<bool> PortalScreenshotPermission::ask() {
  auto bus = open_bus(bus_address_);
  if (!bus) return fail(bus.error());
  // A stored "no" would answer for the user: forget it, so the desktop asks again.
  for (const std::string& id : app_ids_) {
    // Failure is ignored, since an id without an entry has nothing to forget.
    g_autoptr(GVariant) ignored = g_dbus_connection_call_sync(
        bus->get(), kStoreName, kStorePath, kStoreName, "DeletePermission",
        g_variant_new("(sss)", "screenshot", "screenshot", id.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000,
        nullptr, nullptr);
  }
  auto response = request_screenshot(bus->get(), answer_limit_);
  if (!response)
    return fail(fill(_("The desktop's screenshot service is not there ({error})."), {{"error", response.error()}}));
  if (!response->answered) return fail(_("The desktop did not answer in time."));
  // The picture only served to ask: it goes at once.
  if (const std::string file = answered_file(response->results.get()); !file.empty()) std::remove(file.c_str());
  // A refusal or cancellation is a valid answer, so it returns false rather than an error.
  return response->code == 0;
}

}  // namespace kelvo
