#pragma once
// A small Wayland compositor on its own thread, for testing the screen copy client against
// compositors that lack a global, refuse, never answer or write upside down. It has one
// 4x2 output "FAKE-1" at logical 0,0.
#include <cstdint>
#include <memory>
#include <string>

namespace kelvo::testing_support {

class FakeCompositor {
 public:
  enum class Copy {
    draw,               // offers XRGB8888, writes kFakePixels rows bottom-up and says y_invert
    never_answer,       // takes the capture request and says nothing
    refuse,             // answers the capture request with failed
    unreadable_format,  // offers only a 10-bit format
  };
  struct Options {
    bool screen_copy = true;
    bool shared_memory = true;
    Copy copy = Copy::draw;
  };
  // The picture kFakePixels describe, in xRGB words, top row first.
  static constexpr uint32_t kWidth = 4, kHeight = 2;
  static constexpr uint32_t kPixels[kWidth * kHeight] = {0x00ff0000, 0x0000ff00, 0x000000ff, 0x00ffffff,
                                                         0x00102030, 0x00405060, 0x00708090, 0x00000000};

  static std::unique_ptr<FakeCompositor> start(Options options);
  ~FakeCompositor();
  // What WAYLAND_DISPLAY would hold: the socket's absolute path.
  const std::string& socket_path() const;
  int copies_asked() const;

  struct State;

 private:
  explicit FakeCompositor(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace kelvo::testing_support
