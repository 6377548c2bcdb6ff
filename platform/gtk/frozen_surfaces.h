#pragma once
// Surfaces for the editors' frozen pictures, made ready while the screen is being captured.
//
// Fresh memory is slow on its first touch, and far slower once the machine has idled: a
// virtual machine hands freed memory back to its host, which then has to fault it in again
// (some 50 ms for a 4K picture here, a shortcut pressed after a quiet spell). So a surface
// comes, where the maker has one, from memory the window's drawing keeps anyway (touched
// already), else from fresh memory faulted in on a thread of its own while the capture runs.
// Nothing more is kept between shots: the surfaces exist from the capture until the frozen
// pictures go.
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>

#include "platform/gtk/frozen_picture.h"

namespace kelvo::gtk {

class FrozenSurfaces {
 public:
  // Makes the surface for a window's picture of a size, or null; called on a thread of its own.
  using Maker = std::function<CairoSurfacePtr(const std::string& label, uint32_t width, uint32_t height)>;
  // Without a maker, each surface is fresh memory faulted in on that thread.
  explicit FrozenSurfaces(Maker maker = nullptr) : maker_(std::move(maker)) {}
  ~FrozenSurfaces();  // waits for surfaces still being made
  FrozenSurfaces(const FrozenSurfaces&) = delete;
  FrozenSurfaces& operator=(const FrozenSurfaces&) = delete;

  // Starts making, for each window a picture was taken for before, a touched surface of that
  // picture's size (monitors seldom change between shots). Any thread.
  void prepare();
  // The surface made ready for `label` if it has this size (waiting for it to be done), else
  // null; remembers the size for the next prepare(). Any thread.
  CairoSurfacePtr take(const std::string& label, uint32_t width, uint32_t height);
  // Frees a surface made ready for `label` and not taken (the shot ended without it).
  void forget(const std::string& label);

 private:
  struct Size {
    uint32_t width = 0, height = 0;
  };
  Maker maker_;
  std::mutex mutex_;
  std::map<std::string, Size> sizes_;
  std::map<std::string, std::future<CairoSurfacePtr>> pending_;
};

}  // namespace kelvo::gtk
