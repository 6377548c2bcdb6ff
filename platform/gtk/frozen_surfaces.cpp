#include "platform/gtk/frozen_surfaces.h"

#include <system_error>
#include <utility>
#include <vector>

namespace kelvo::gtk {
namespace {

// Every page of an image surface written once, so whoever fills it next faults nothing (and
// where its memory was in use before, this costs next to nothing).
CairoSurfacePtr touched(CairoSurfacePtr surface) {
  unsigned char* data = surface ? cairo_image_surface_get_data(surface.get()) : nullptr;
  if (!data) return nullptr;
  const std::size_t size =
      std::size_t(cairo_image_surface_get_stride(surface.get())) * std::size_t(cairo_image_surface_get_height(surface.get()));
  for (std::size_t at = 0; at < size; at += 4096) data[at] = 0;
  if (size) data[size - 1] = 0;
  return surface;
}

}  // namespace

FrozenSurfaces::~FrozenSurfaces() {
  std::lock_guard lock(mutex_);
  pending_.clear();  // each future waits for its thread
}

void FrozenSurfaces::prepare() {
  std::vector<std::future<CairoSurfacePtr>> replaced;  // waited for outside the lock
  std::lock_guard lock(mutex_);
  for (const auto& [label, size] : sizes_) {
    try {
      auto made = std::async(std::launch::async, [this, label, size] {
        CairoSurfacePtr made = touched(maker_ ? maker_(label, size.width, size.height) : nullptr);
        return made ? std::move(made) : touched(rgb24_surface_in_huge_pages(size.width, size.height));
      });
      if (auto old = pending_.find(label); old != pending_.end()) replaced.push_back(std::move(old->second));
      pending_[label] = std::move(made);
    } catch (const std::system_error&) {
      return;  // no thread to be had: the surfaces are made when shown, as without this
    }
  }
}

CairoSurfacePtr FrozenSurfaces::take(const std::string& label, uint32_t width, uint32_t height) {
  std::future<CairoSurfacePtr> made;
  {
    std::lock_guard lock(mutex_);
    sizes_[label] = {width, height};
    auto found = pending_.find(label);
    if (found == pending_.end()) return nullptr;
    made = std::move(found->second);
    pending_.erase(found);
  }
  CairoSurfacePtr surface = made.get();
  if (surface && (cairo_image_surface_get_width(surface.get()) != int(width) ||
                  cairo_image_surface_get_height(surface.get()) != int(height)))
    return nullptr;
  return surface;
}

void FrozenSurfaces::forget(const std::string& label) {
  std::future<CairoSurfacePtr> made;  // waited for outside the lock
  std::lock_guard lock(mutex_);
  if (auto found = pending_.find(label); found != pending_.end()) {
    made = std::move(found->second);
    pending_.erase(found);
  }
}

}  // namespace kelvo::gtk
