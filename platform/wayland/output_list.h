#pragma once
// The compositor's outputs as wl_output and xdg-output describe them (name, transform,
// logical place), kept up to date from a registry listener on a Kelvo connection.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"

struct wl_output;
struct wl_registry;
struct zxdg_output_v1;
struct zxdg_output_manager_v1;

namespace kelvo {

struct WaylandOutput {
  uint32_t global = 0;
  wl_output* output = nullptr;
  uint32_t output_version = 0;
  zxdg_output_v1* xdg = nullptr;
  std::string wl_name, xdg_name;
  int32_t transform = 0;
  int32_t scale = 1;
  int32_t logical_x = 0, logical_y = 0, logical_width = 0, logical_height = 0;
  int32_t mode_width = 0, mode_height = 0;  // the current mode, before the transform
  bool removed = false;  // the compositor took it away; see OutputList::forget_removed

  ~WaylandOutput();
  // The connector name ("HEADLESS-1", "DP-2"), from whichever protocol gave it.
  std::string name() const;
};

class OutputList {
 public:
  OutputList() = default;
  ~OutputList();
  OutputList(const OutputList&) = delete;
  OutputList& operator=(const OutputList&) = delete;

  // For the registry listener: binds outputs and the xdg-output manager; true when it took the global.
  bool offer(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
  // Outputs are only marked here: work in flight may still point at them.
  void remove(uint32_t name);
  void forget_removed();

  bool has_layout() const { return layout_ != nullptr; }
  // Asks for the logical place of outputs that do not have it yet; true when it asked (a
  // round trip then brings the answers).
  bool ask_layout();

  const std::vector<std::unique_ptr<WaylandOutput>>& outputs() const { return outputs_; }

 private:
  zxdg_output_manager_v1* layout_ = nullptr;
  std::vector<std::unique_ptr<WaylandOutput>> outputs_;
};

// Name and logical place of every output, on a short-lived connection of its own, with the
// size of its picture in physical pixels (its current mode, turned as the output is).
struct OutputPlace {
  std::string name;
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t physical_width = 0, physical_height = 0;
  int32_t scale = 1;  // wl_output's integer scale
};
Result<std::vector<OutputPlace>> wayland_output_places(const char* display = nullptr,
                                                       std::chrono::milliseconds limit = std::chrono::milliseconds(2000));

}  // namespace kelvo
