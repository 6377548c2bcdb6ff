#include "platform/x11/x11_screen_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <tuple>

#include <xcb/xcb.h>

#include "platform/x11/pixel_convert.h"
#include "platform/x11/x11_display.h"
#include "tests/support/xvfb_server.h"

namespace kelvo {
namespace {

using testing_support::XvfbServer;

// A plain client of the test server that paints the root window and sets up monitors.
struct Painter {
  xcb_connection_t* c;
  xcb_screen_t* screen;

  explicit Painter(const std::string& display) {
    c = xcb_connect(display.c_str(), nullptr);
    screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  }
  ~Painter() { xcb_disconnect(c); }

  // Puts straight RGBA pixels on the root window at (x, y), as the server's BGRX.
  void put(int16_t x, int16_t y, uint16_t w, uint16_t h, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> bgrx(rgba.size());
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
      bgrx[i] = rgba[i + 2];
      bgrx[i + 1] = rgba[i + 1];
      bgrx[i + 2] = rgba[i];
      bgrx[i + 3] = 0;  // the server's padding byte: never alpha
    }
    xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, screen->root, 0, nullptr);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, gc, w, h, x, y, 0, 24, uint32_t(bgrx.size()),
                  bgrx.data());
    xcb_free_gc(c, gc);
    sync();
  }

  void set_resources(const std::string& text) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
                        uint32_t(text.size()), text.data());
    sync();
  }

  // A round trip: everything sent so far is done before another client looks.
  void sync() { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
};

std::vector<uint8_t> noise(uint32_t w, uint32_t h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> px(std::size_t(w) * h * 4);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = i % 4 == 3 ? 255 : uint8_t(rng());
  return px;
}

std::vector<uint8_t> crop(const ScreenPicture& p, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  std::vector<uint8_t> out;
  for (uint32_t row = y; row < y + h; ++row) {
    auto* start = &p.pixels[(std::size_t(row) * p.width + x) * 4];
    out.insert(out.end(), start, start + std::size_t(w) * 4);
  }
  return out;
}

// The picture equals what was drawn, with shared memory and with plain GetImage.
TEST(X11ScreenCapture, CapturesExactlyWhatIsOnScreen) {
  for (bool shm : {true, false}) {
    SCOPED_TRACE(shm ? "shared memory" : "plain GetImage");
    auto server = XvfbServer::start("320x200x24", shm ? std::vector<std::string>{}
                                                       : std::vector<std::string>{"-extension", "MIT-SHM"});
    if (!server) GTEST_SKIP() << "Xvfb is not available";
    Painter painter(server->display());
    const auto drawn = noise(70, 33, shm ? 1 : 2);
    painter.put(250, 167, 70, 33, drawn);

    X11ScreenCapture capture(server->display().c_str());
    EXPECT_EQ(capture.uses_shared_memory(), shm);
    auto monitors = capture.capture_all();
    ASSERT_TRUE(monitors) << monitors.error();
    ASSERT_EQ(monitors->size(), 1u);
    const ScreenPicture& picture = (*monitors)[0].picture;
    ASSERT_EQ(std::tuple(picture.x, picture.y, picture.width, picture.height), std::tuple(0, 0, 320u, 200u));
    ASSERT_EQ(picture.pixels.size(), 320u * 200 * 4);
    EXPECT_EQ(crop(picture, 250, 167, 70, 33), drawn);
    // Twice in a row: the kept shared segment gives the same result.
    auto again = capture.capture_all();
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)[0].picture.pixels, picture.pixels);

    // Lent in the kept segment: the same pixels, with the room asked for after them. Only a
    // monitor's own area is lent, and only through shared memory.
    EXPECT_EQ(capture.can_capture_in_place(), shm);
    int calls = 0;
    auto lent = capture.capture_in_place(Rect{0, 0, 320, 200}, 200, [&](ScreenCapture::Lent& l) {
      ++calls;
      EXPECT_EQ(std::tuple(l.width, l.height, l.bytes.size()), std::tuple(320u, 200u, 320u * 200 * 4 + 200));
      ScreenPicture view{.pixels = {l.bytes.begin(), l.bytes.begin() + 320 * 200 * 4}, .width = 320, .height = 200};
      EXPECT_EQ(view.pixels, picture.pixels);
    });
    ASSERT_TRUE(lent) << lent.error();
    EXPECT_EQ(std::pair(*lent, calls), std::pair(shm, shm ? 1 : 0));
    auto not_a_monitor = capture.capture_in_place(Rect{0, 0, 100, 100}, 0, [&](ScreenCapture::Lent&) { ++calls; });
    ASSERT_TRUE(not_a_monitor);
    EXPECT_FALSE(*not_a_monitor);
    EXPECT_EQ(calls, shm ? 1 : 0);
  }
}

// Xvfb reports one RandR monitor covering the screen (it ignores added monitors, so several
// monitors are covered by the two-monitor end-to-end runs). The scale follows Xft.dpi as it
// is now, for capture and display alike.
TEST(X11ScreenCapture, MonitorPlaceAndScale) {
  auto server = XvfbServer::start("400x300x24");
  if (!server) GTEST_SKIP() << "Xvfb is not available";
  Painter painter(server->display());
  X11ScreenCapture capture(server->display().c_str());
  X11Display display(server->display().c_str());
  for (float scale : {1.0f, 1.5f}) {
    if (scale != 1.0f) painter.set_resources("Xcursor.size:\t24\nXft.dpi:\t144\n");
    auto pictures = capture.capture_all();
    ASSERT_TRUE(pictures) << pictures.error();
    ASSERT_EQ(pictures->size(), 1u);
    EXPECT_EQ(std::pair((*pictures)[0].picture.x, (*pictures)[0].picture.y), std::pair(0, 0));
    EXPECT_FLOAT_EQ((*pictures)[0].scale, scale);
    auto monitors = display.monitors();
    ASSERT_TRUE(monitors) << monitors.error();
    ASSERT_EQ(monitors->size(), 1u);
    EXPECT_EQ(std::tuple((*monitors)[0].area.width, (*monitors)[0].area.height, (*monitors)[0].scale),
              std::tuple(400u, 300u, scale));
  }
}

// Several monitors need a server that keeps client-defined RandR monitors: Xorg's dummy driver.
// Capture and display list the same monitors, by name; the user is on the one under the pointer.
TEST(X11ScreenCapture, EachRandrMonitorIsCapturedAtItsPlace) {
  auto server = XvfbServer::start_dummy_xorg(1400, 600);
  if (!server) GTEST_SKIP() << "Xorg with the dummy driver is not available";
  const std::string xrandr = "DISPLAY=" + server->display() + " xrandr --setmonitor ";
  ASSERT_EQ(std::system(("DISPLAY=" + server->display() + " xrandr --fb 1400x600").c_str()), 0);
  ASSERT_EQ(std::system((xrandr + "RIGHT 600/150x400/100+800+0 none").c_str()), 0);
  // Reaching past the screen's bottom right: only the part on the screen is a monitor.
  ASSERT_EQ(std::system((xrandr + "PAST 300/75x300/75+1300+500 none").c_str()), 0);
  Painter painter(server->display());
  const auto drawn = noise(600, 400, 4);
  painter.put(800, 0, 600, 400, drawn);

  X11ScreenCapture capture(server->display().c_str());
  auto monitors = capture.capture_all();
  ASSERT_TRUE(monitors) << monitors.error();
  // The server's own monitor for its output first, then the ones added, in that order.
  ASSERT_EQ(monitors->size(), 3u);
  const MonitorPicture& right = (*monitors)[1];
  const MonitorPicture& past = (*monitors)[2];
  EXPECT_EQ(past.name, "PAST");
  EXPECT_EQ(std::tuple(past.picture.x, past.picture.y, past.picture.width, past.picture.height),
            std::tuple(1300, 500, 100u, 100u));
  EXPECT_EQ(right.name, "RIGHT");
  EXPECT_EQ(std::tuple(right.picture.x, right.picture.y, right.picture.width, right.picture.height),
            std::tuple(800, 0, 600u, 400u));
  EXPECT_EQ(right.picture.pixels, drawn);
  // Lent, the kept segment grown to fit this monitor and its room.
  std::vector<uint8_t> lent_pixels;
  auto lent = capture.capture_in_place(Rect{800, 0, 600, 400}, 400, [&](ScreenCapture::Lent& l) {
    lent_pixels.assign(l.bytes.begin(), l.bytes.begin() + 600 * 400 * 4);
  });
  ASSERT_TRUE(lent && *lent);
  EXPECT_EQ(lent_pixels, drawn);
  // Every monitor lent in turn, in the same order and places as capture_all's, RIGHT exact.
  std::vector<std::tuple<int32_t, int32_t, uint32_t, uint32_t>> lent_places;
  auto every = capture.capture_in_place(std::nullopt, 0, [&](ScreenCapture::Lent& l) {
    lent_places.emplace_back(l.x, l.y, l.width, l.height);
    if (l.x == 800) {
      EXPECT_EQ(std::vector<uint8_t>(l.bytes.begin(), l.bytes.end()), drawn);
    }
  });
  ASSERT_TRUE(every && *every);
  ASSERT_EQ(lent_places.size(), monitors->size());
  for (std::size_t i = 0; i < lent_places.size(); ++i) {
    const ScreenPicture& p = (*monitors)[i].picture;
    EXPECT_EQ(lent_places[i], std::tuple(p.x, p.y, p.width, p.height));
  }

  X11Display display(server->display().c_str());
  auto listed = display.monitors();
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const Rect& a = (*listed)[i].area;
    const ScreenPicture& p = (*monitors)[i].picture;
    EXPECT_EQ(std::tuple(a.x, a.y, a.width, a.height, (*listed)[i].name),
              std::tuple(p.x, p.y, p.width, p.height, (*monitors)[i].name));
  }
  // The monitor the user is on: the first in the server's order with the pointer on it. The
  // server keeps the pointer on its output's area, so it is asked where the pointer went.
  for (auto [x, y] : {std::pair(10, 10), std::pair(900, 100), std::pair(1350, 550)}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    ASSERT_EQ(std::system(("DISPLAY=" + server->display() + " xdotool mousemove " + std::to_string(x) + " " +
                           std::to_string(y)).c_str()), 0);
    auto pointer = display.pointer();
    ASSERT_TRUE(pointer) << pointer.error();
    if (x == 10) {
      EXPECT_EQ(std::pair(pointer->x, pointer->y), std::pair(10.0, 10.0));
    }
    auto on = [&](const Rect& a) {
      return pointer->x >= a.x && pointer->y >= a.y && pointer->x < a.x + double(a.width) &&
             pointer->y < a.y + double(a.height);
    };
    std::string first;
    for (auto& m : *listed)
      if (on(m.area)) {
        first = m.name;
        break;
      }
    auto current = display.current_monitor();
    ASSERT_TRUE(current) << current.error();
    EXPECT_EQ(current->name, first);
  }
}

TEST(X11ScreenCapture, FailsWithATextWithoutADisplay) {
  X11ScreenCapture capture(":999");
  auto monitors = capture.capture_all();
  ASSERT_FALSE(monitors);
  EXPECT_EQ(monitors.error(), "Cannot connect to the X display.");
  X11Display display(":999");
  EXPECT_EQ(display.pointer().error(), "Cannot connect to the X display.");
  EXPECT_FALSE(display.current_monitor());
}

TEST(PixelConvert, SwapsRedAndBlueAndSetsAlphaForAnyCount) {
  // 7 pixels: the vector body and the scalar tail.
  std::vector<uint8_t> src, expected;
  for (uint8_t i = 0; i < 7; ++i) {
    src.insert(src.end(), {uint8_t(10 + i), uint8_t(20 + i), uint8_t(30 + i), 0});  // B, G, R, X
    expected.insert(expected.end(), {uint8_t(30 + i), uint8_t(20 + i), uint8_t(10 + i), 255});
  }
  std::vector<uint8_t> dst(src.size());
  x_pixels_to_rgba(src.data(), dst.data(), 7, {});
  EXPECT_EQ(dst, expected);
  // A 10-bit-per-channel visual (depth 30): each channel scaled down to 8 bits.
  const uint32_t deep = (1023u << 20) | (512u << 10) | 0u;
  uint8_t out[4];
  x_pixels_to_rgba(reinterpret_cast<const uint8_t*>(&deep), out, 1, {0x3ff00000, 0x000ffc00, 0x000003ff});
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{255, 128, 0, 255}));
}

}  // namespace
}  // namespace kelvo
