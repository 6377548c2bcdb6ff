#include "output/copy_save.h"

#include <filesystem>
#include <utility>

#include "app/file_locations.h"
#include "base/picture_name.h"
#include "app/raw_request.h"
#include "base/translate.h"
#include "capture/notify_user.h"
#include "capture/shot.h"
#include "output/picture_file.h"
#include "settings/settings_file.h"

namespace kelvo {
namespace {

std::string base_name(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The bytes are already encoded, as `ext`: a typed ending of the other picture format would
// put PNG bytes in a ".jpg" file or JPEG bytes in a ".png" one, and takes `ext` instead. A
// name typed without an extension gets `ext`; any other extension stays.
std::string with_extension(const std::string& path, const std::string& ext) {
  std::string name = base_name(path);
  std::size_t dot = name.size() > 1 ? name.rfind('.') : std::string::npos;
  if (dot == std::string::npos || dot == 0) return path + "." + ext;
  std::string_view typed = picture_format_of(name);
  if (typed.empty() || typed == ext) return path;
  return path.substr(0, path.size() - (name.size() - dot - 1)) + ext;
}

// `path` less its extension, split into its folder and name.
std::pair<std::string, std::string> folder_and_stem(const std::string& path) {
  auto slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return {folder, name.substr(0, name.rfind('.'))};
}

// The name the dialog gave has nothing before the picture's extension: an empty name, or
// the suggestion for a name with no usable character left (".png"), which would be saved as
// a hidden ".png.png".
bool lacks_a_name(const std::string& path, const std::string& ext) {
  std::string name = base_name(path);
  return name.empty() || name == "." + ext;
}

struct BusyRelease {
  std::atomic<bool>& busy;
  ~BusyRelease() { busy.store(false); }
};

}  // namespace

Result<std::optional<std::string>> save_through_dialog(App& app, const std::string& folder, const std::string& suggested,
                                                       const std::string& ext, const std::vector<uint8_t>& bytes) {
  auto chosen = app.services.dialogs->save_file(_("Picture"), ext, folder, suggested);
  if (!chosen) return fail(chosen.error());
  if (!*chosen) return std::nullopt;
  if (lacks_a_name(**chosen, ext))
    return fail(fill(_("Cannot save {path}: the file name is empty."), {{"path", **chosen}}));
  std::string path = with_extension(**chosen, ext);
  if (path == **chosen) {  // the dialog asked before this file was replaced
    if (auto written = write_replacing_file(path, bytes); !written)
      return fail(fill(_("Cannot save {path}: {reason}"), {{"path", path}, {"reason", written.error()}}));
    return path;
  }
  // Nobody was asked about replacing a file of the name given its extension: one there stays,
  // and the picture takes the first free name after it.
  const auto [where, stem] = folder_and_stem(path);
  auto written = write_new_file(path, bytes, [&] { return free_file_name(where, stem, ext); });
  if (!written) return fail(fill(_("Cannot save {path}: {reason}"), {{"path", path}, {"reason", written.error()}}));
  return *written;
}

std::string clean_file_name(const std::string& name) {
  std::string out;
  for (char c : name) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
                c == '_';
    if (keep) out += c;
  }
  return out;
}

namespace {

Result<void> end_shot_when_copied(App& app, Result<void> copied) {
  if (!copied) return copied;
  end_shot(app);
  notify_copied(app);
  return {};
}

}  // namespace

Result<void> copy_to_clipboard(App& app, std::vector<uint8_t> rgba, uint32_t width, uint32_t height) {
  return end_shot_when_copied(app, app.services.clipboard->write_image(std::move(rgba), width, height));
}

Result<void> copy_png_to_clipboard(App& app, std::shared_ptr<const std::vector<uint8_t>> png) {
  return end_shot_when_copied(app, app.services.clipboard->write_png(std::move(png)));
}

Result<void> copy_shot(App& app, CommandCall& call) {
  auto picture = read_copy_request(call);
  if (!picture) return fail(picture.error());
  return copy_to_clipboard(app, std::move(picture->rgba), picture->width, picture->height);
}

namespace {

Result<std::string> other_save_folder(App& app, const std::string& why) {
  auto pictures = app.services.folders->pictures_dir();
  if (pictures && std::filesystem::is_directory(*pictures) && save_folder_problem(*pictures).empty()) return *pictures;
  return fail(why);
}

}  // namespace

Result<bool> save_shot(App& app, CommandCall& call) {
  auto file = read_save_request(call);
  if (!file) return fail(file.error());
  std::string ext = file->ext == "jpg" ? "jpg" : "png";
  std::string name = clean_file_name(file->name);
  // An empty body is no picture: refused before anything is created or asked.
  if (file->file.empty())
    return fail(fill(_("Cannot save {path}: the picture is empty."), {{"path", name + "." + ext}}));

  auto folder = ensure_save_folder(app);
  // A save folder that cannot be used does not lose the picture: the dialog opens in the
  // Pictures folder for the user to pick another.
  if (!folder) folder = other_save_folder(app, folder.error());
  if (!folder) return fail(folder.error());
  std::string suggested = base_name(free_file_name(*folder, name, ext));

  if (app.shared.busy.exchange(true)) return fail(_("Kelvo is busy. Try again."));
  Result<std::optional<std::string>> saved;
  {
    BusyRelease release{app.shared.busy};
    // Editor windows stay above everything; the dialog must not open underneath them.
    hide_editor_windows(app);
    saved = save_through_dialog(app, *folder, suggested, ext, file->file);
  }

  if (saved && !*saved) {
    show_editor_windows_again(app, call.window);
    return false;
  }
  if (!saved) {
    show_editor_windows_again(app, call.window);
    return fail(saved.error());
  }
  end_shot(app);
  notify_saved(app, **saved);
  return true;
}

}  // namespace kelvo
