#define G_SETTINGS_ENABLE_BACKEND
#include "platform/gnome/gnome_custom_keybindings.h"

#include <gio/gsettingsbackend.h>

#include <algorithm>
#include <vector>

#include "base/translate.h"

namespace kelvo {

namespace {

constexpr const char* kListSchema = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char* kEntrySchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr const char* kListKey = "custom-keybindings";
constexpr const char* kShellSchema = "org.gnome.shell.keybindings";

// Looks the schema up first because GSettings aborts the program when asked for one that is not
// installed. Returns null when it is missing or there is no schema source at all; otherwise the
// caller owns a reference. TRUE also searches the parent sources.
GSettingsSchema* find_schema(const char* id) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  return source ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr;
}

// Settings of `schema_id` (at `path` for a relocatable one) in `backend` (null: the default).
GSettings* open_settings(const char* schema_id, GSettingsBackend* backend, const char* path = nullptr) {
  GSettingsSchema* schema = find_schema(schema_id);
  if (!schema) return nullptr;
  GSettings* settings = g_settings_new_full(schema, backend, path);
  // The settings object holds its own reference to the schema, so the one from find_schema can go.
  g_settings_schema_unref(schema);
  return settings;
}

std::vector<std::string> read_list(GSettings* list) {
  g_auto(GStrv) paths = g_settings_get_strv(list, kListKey);
  std::vector<std::string> out;
  for (gchar** p = paths; p && *p; ++p) out.emplace_back(*p);
  return out;
}

// `raw` borrows the strings of `paths` and ends with the null that GSettings expects; an empty
// `paths` therefore writes an empty list. False means the key is not writable.
bool write_list(GSettings* list, const std::vector<std::string>& paths) {
  std::vector<const gchar*> raw;
  for (const std::string& p : paths) raw.push_back(p.c_str());
  raw.push_back(nullptr);
  return g_settings_set_strv(list, kListKey, raw.data());
}

// GNOME Shell binds keys of its own (Shift+Print: a screenshot at once; Print: its screenshot
// tool) and they win over custom keybindings, which then never run. A key the user gives Kelvo
// is taken out of the Shell's lists; the Shell's other keys stay. `taken`: whether the Shell had it.
bool release_from_shell(GSettingsBackend* backend, const std::string& binding, bool& taken) {
  taken = false;
  GSettingsSchema* schema = find_schema(kShellSchema);
  if (!schema) return true;  // no Shell here, nothing to take the key from
  g_auto(GStrv) keys = g_settings_schema_list_keys(schema);
  g_autoptr(GSettings) shell = g_settings_new_full(schema, backend, nullptr);
  bool ok = true;
  for (gchar** key = keys; *key; ++key) {
    g_autoptr(GSettingsSchemaKey) described = g_settings_schema_get_key(schema, *key);
    if (!g_variant_type_equal(g_settings_schema_key_get_value_type(described), G_VARIANT_TYPE_STRING_ARRAY)) continue;
    g_auto(GStrv) bound = g_settings_get_strv(shell, *key);
    std::vector<const gchar*> kept;
    for (gchar** b = bound; *b; ++b)
      if (g_ascii_strcasecmp(*b, binding.c_str()) != 0) kept.push_back(*b);
    if (kept.size() == g_strv_length(bound)) continue;
    taken = true;
    kept.push_back(nullptr);
    ok = g_settings_set_strv(shell, *key, kept.data()) && ok;
  }
  g_settings_schema_unref(schema);
  return ok;
}

// The other way round once Kelvo lets a key go: each Shell list that has the key by default and
// lacks it now gets it back, so switching Kelvo's shortcut off gives the Shell its key again.
// A key the Shell does not have by default is never added to it.
bool return_to_shell(GSettingsBackend* backend, const std::string& binding) {
  if (binding.empty()) return true;
  GSettingsSchema* schema = find_schema(kShellSchema);
  if (!schema) return true;
  g_auto(GStrv) keys = g_settings_schema_list_keys(schema);
  g_autoptr(GSettings) shell = g_settings_new_full(schema, backend, nullptr);
  auto has = [&](gchar** list) {
    for (gchar** b = list; *b; ++b)
      if (g_ascii_strcasecmp(*b, binding.c_str()) == 0) return true;
    return false;
  };
  bool ok = true;
  for (gchar** key = keys; *key; ++key) {
    g_autoptr(GSettingsSchemaKey) described = g_settings_schema_get_key(schema, *key);
    if (!g_variant_type_equal(g_settings_schema_key_get_value_type(described), G_VARIANT_TYPE_STRING_ARRAY)) continue;
    g_autoptr(GVariant) defaults = g_settings_schema_key_get_default_value(described);
    g_autofree const gchar** default_keys = g_variant_get_strv(defaults, nullptr);
    g_auto(GStrv) bound = g_settings_get_strv(shell, *key);
    if (!has(const_cast<gchar**>(default_keys)) || has(bound)) continue;
    std::vector<const gchar*> given(bound, bound + g_strv_length(bound));
    given.push_back(binding.c_str());
    given.push_back(nullptr);
    ok = g_settings_set_strv(shell, *key, given.data()) && ok;
  }
  g_settings_schema_unref(schema);
  return ok;
}

bool has_path(GSettings* list, const std::string& path) {
  const std::vector<std::string> paths = read_list(list);
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

// A function, not a constant, so the text is translated when the error occurs and not at program
// start.
std::string not_installed() { return _("GNOME's keyboard settings are not installed here."); }
std::string not_written() { return _("GNOME's keyboard settings could not be changed."); }

}  // namespace

struct GnomeCustomKeybindings::Shared {
  explicit Shared(GSettingsBackend* b) : backend(b ? G_SETTINGS_BACKEND(g_object_ref(b)) : nullptr) {}
  ~Shared() {
    if (backend) g_object_unref(backend);
  }
  std::mutex mutex;
  GSettingsBackend* backend;
  std::vector<guint> regrabs;  // pending timeouts
};

const std::vector<std::chrono::milliseconds> GnomeCustomKeybindings::kRegrabDelays = {std::chrono::seconds(1),
                                                                                     std::chrono::seconds(5)};

GnomeCustomKeybindings::GnomeCustomKeybindings(GSettingsBackend* backend,
                                               std::vector<std::chrono::milliseconds> regrab_delays)
    : shared_(std::make_shared<Shared>(backend)), regrab_delays_(std::move(regrab_delays)) {}

GnomeCustomKeybindings::~GnomeCustomKeybindings() {
  std::lock_guard lock(shared_->mutex);
  for (guint id : shared_->regrabs) g_source_remove(id);
  shared_->regrabs.clear();
}

bool GnomeCustomKeybindings::available() {
  GSettingsSchema* list = find_schema(kListSchema);
  GSettingsSchema* entry = find_schema(kEntrySchema);
  // Both lookups are done before this test, so each reference found is released even when the
  // other schema is missing.
  const bool ok = list && entry;
  if (list) g_settings_schema_unref(list);
  if (entry) g_settings_schema_unref(entry);
  return ok;
}

// GSettings demands a path that begins and ends with a slash: "kelvo-shot" gives
// ".../custom-keybindings/kelvo-shot/". The same string is the list element, so write, remove and
// listed must all build it here.
std::string GnomeCustomKeybindings::entry_path(const std::string& id) {
  return "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/" + id + "/";
}

Result<void> GnomeCustomKeybindings::write(const std::string& id, const std::string& name, const std::string& command,
                                           const std::string& binding) {
  std::lock_guard lock(shared_->mutex);
  GSettingsBackend* backend = shared_->backend;
  const std::string path = entry_path(id);
  g_autoptr(GSettings) entry = open_settings(kEntrySchema, backend, path.c_str());
  g_autoptr(GSettings) list = open_settings(kListSchema, backend);
  if (!entry || !list) return fail(not_installed());
  bool taken = false;
  // The entry first, so GNOME never lists an entry that has no command yet.
  if (!g_settings_set_string(entry, "name", name.c_str()) || !g_settings_set_string(entry, "command", command.c_str()) ||
      !g_settings_set_string(entry, "binding", binding.c_str()) || !release_from_shell(backend, binding, taken))
    return fail(not_written());
  std::vector<std::string> paths = read_list(list);
  if (std::find(paths.begin(), paths.end(), path) == paths.end()) {
    paths.push_back(path);
    if (!write_list(list, paths)) return fail(not_written());
  }
  g_settings_sync();
  if (taken) regrab_later(path, binding);
  return {};
}

// The daemon asks the Shell for an entry's key about 50 ms after it sees the entry. The Shell
// lets its own key go only once it gets round to rebuilding its key table after hearing of the
// change; a Shell busy for longer than that refuses, and the daemon keeps the entry without a
// key. Writing the entry's key anew (empty, then the key, each written through) has the daemon
// ask again; writing the value the entry already has does not reach it, hence the empty one.
void GnomeCustomKeybindings::regrab_later(const std::string& path, const std::string& binding) {
  struct Regrab {
    std::shared_ptr<Shared> shared;
    std::string path, binding;
    guint id = 0;
  };
  for (std::chrono::milliseconds delay : regrab_delays_) {
    auto* regrab = new Regrab{shared_, path, binding};
    regrab->id = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
        +[](gpointer data) -> gboolean {
          auto* r = static_cast<Regrab*>(data);
          std::lock_guard lock(r->shared->mutex);
          std::erase(r->shared->regrabs, r->id);
          g_autoptr(GSettings) entry = open_settings(kEntrySchema, r->shared->backend, r->path.c_str());
          g_autoptr(GSettings) list = open_settings(kListSchema, r->shared->backend);
          if (!entry || !list || !has_path(list, r->path)) return G_SOURCE_REMOVE;
          // Only while the entry still has the key written then: not after a change or a removal.
          g_autofree gchar* now = g_settings_get_string(entry, "binding");
          if (r->binding != now) return G_SOURCE_REMOVE;
          g_settings_set_string(entry, "binding", "");
          g_settings_sync();
          g_settings_set_string(entry, "binding", r->binding.c_str());
          g_settings_sync();
          return G_SOURCE_REMOVE;
        },
        regrab, +[](gpointer data) { delete static_cast<Regrab*>(data); });
    shared_->regrabs.push_back(regrab->id);
  }
}

Result<void> GnomeCustomKeybindings::remove(const std::string& id) {
  std::lock_guard lock(shared_->mutex);
  GSettingsBackend* backend = shared_->backend;
  const std::string path = entry_path(id);
  g_autoptr(GSettings) entry = open_settings(kEntrySchema, backend, path.c_str());
  g_autoptr(GSettings) list = open_settings(kListSchema, backend);
  if (!entry || !list) return fail(not_installed());
  std::vector<std::string> paths = read_list(list);
  if (std::erase(paths, path) > 0 && !write_list(list, paths)) return fail(not_written());
  g_autofree gchar* binding = g_settings_get_string(entry, "binding");
  if (!return_to_shell(backend, binding)) return fail(not_written());
  for (const char* key : {"name", "command", "binding"}) g_settings_reset(entry, key);
  g_settings_sync();
  return {};
}

bool GnomeCustomKeybindings::listed(const std::string& id) {
  std::lock_guard lock(shared_->mutex);
  g_autoptr(GSettings) list = open_settings(kListSchema, shared_->backend);
  return list && has_path(list, entry_path(id));
}

}  // namespace kelvo
