// The X11 window list against a private Xvfb without a window manager: the test plays the
// manager's part, writing the stacking list and the hints on the windows itself.
#include "platform/x11/x11_window_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "tests/support/xvfb_server.h"

namespace kelvo {
namespace {

using testing_support::XvfbServer;

constexpr uint32_t kOwnPid = 4242;

struct Desktop {
  xcb_connection_t* c;
  xcb_window_t root;

  explicit Desktop(const std::string& display) {
    c = xcb_connect(display.c_str(), nullptr);
    root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  }
  ~Desktop() { xcb_disconnect(c); }

  xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    xcb_atom_t a = reply->atom;
    std::free(reply);
    return a;
  }

  // A mapped window of w×h whose inside starts at (x, y) of `parent` (the root by default).
  xcb_window_t window(int16_t x, int16_t y, uint16_t w, uint16_t h, xcb_window_t parent = 0, uint16_t border = 0) {
    xcb_window_t id = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, id, parent ? parent : root, x, y, w, h, border,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(c, id);
    return id;
  }

  void set(xcb_window_t w, const char* property, xcb_atom_t type, std::vector<uint32_t> values, uint8_t format = 32) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(property), type, format,
                        uint32_t(format == 32 ? values.size() : values.size() * 4), values.data());
  }

  void stacking(std::vector<uint32_t> bottom_to_top) {
    set(root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, std::move(bottom_to_top));
  }

  void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
};

std::string text(const std::vector<Rect>& frames) {
  std::string out;
  for (const Rect& r : frames)
    out += std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height) + ";";
  return out;
}

TEST(X11WindowList, FramesTopmostFirstWithExtentsLeavingOutWhatIsNotOnScreen) {
  auto server = XvfbServer::start("640x480x24");
  if (!server) GTEST_SKIP() << "Xvfb is not available";
  Desktop d(server->display());
  const xcb_atom_t hidden = d.atom("_NET_WM_STATE_HIDDEN"), above = d.atom("_NET_WM_STATE_ABOVE");

  xcb_window_t plain = d.window(10, 20, 100, 50);
  // A client inside a frame window at (200, 100), as a reparenting manager puts it, with
  // extents left 4, right 6, top 24, bottom 8 and a 1-pixel border of its own.
  xcb_window_t frame = d.window(200, 100, 300, 200);
  xcb_window_t framed = d.window(4, 24, 120, 60, frame, 1);
  d.set(framed, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, {4, 6, 24, 8});
  d.set(framed, "_NET_WM_STATE", XCB_ATOM_ATOM, {above});  // other states do not hide it
  // Left out: minimised (still mapped, as under compositing managers), unmapped, the
  // program's own, on another workspace, gone.
  xcb_window_t minimised = d.window(0, 0, 50, 50);
  d.set(minimised, "_NET_WM_STATE", XCB_ATOM_ATOM, {above, hidden});
  xcb_window_t unmapped = d.window(0, 0, 50, 50);
  xcb_unmap_window(d.c, unmapped);
  xcb_window_t own = d.window(0, 0, 50, 50);
  d.set(own, "_NET_WM_PID", XCB_ATOM_CARDINAL, {kOwnPid});
  xcb_window_t elsewhere = d.window(0, 0, 50, 50);
  d.set(d.root, "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL, {1});
  d.set(elsewhere, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL, {2});
  xcb_window_t sticky = d.window(600, 400, 100, 100);  // on every workspace, past the screen's edge
  d.set(sticky, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL, {0xFFFFFFFFu});
  d.set(sticky, "_NET_WM_PID", XCB_ATOM_CARDINAL, {kOwnPid + 1});
  xcb_window_t gone = d.window(0, 0, 50, 50);
  xcb_destroy_window(d.c, gone);
  // Extents that are not four cardinals are no extents.
  xcb_window_t odd = d.window(30, 300, 40, 40);
  d.set(odd, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, {5, 5, 5});
  xcb_window_t typed = d.window(90, 300, 40, 40);
  d.set(typed, "_NET_FRAME_EXTENTS", XCB_ATOM_INTEGER, {5, 5, 5, 5});

  d.stacking({plain, minimised, framed, unmapped, own, elsewhere, gone, odd, typed, sticky});
  d.sync();

  X11WindowList list(server->display().c_str(), kOwnPid);
  auto frames = list.frames();
  ASSERT_TRUE(frames) << frames.error();
  EXPECT_EQ(text(*frames),
            "600,400 100x100;"  // sticky, topmost
            "90,300 40x40;"     // typed
            "30,300 40x40;"     // odd
            "200,100 132x94;"   // framed: inside at (205, 125), 122×62 with its border, grown by the extents
            "10,20 100x50;");   // plain, bottommost

  // The list is read anew each time: the stack changed, the answer follows.
  d.stacking({framed, plain});
  d.sync();
  EXPECT_EQ(text(*list.frames()), "10,20 100x50;200,100 132x94;");
}

TEST(X11WindowList, SaysWhyWhenThereIsNoListOrNoDisplay) {
  auto server = XvfbServer::start("320x200x24");
  if (!server) GTEST_SKIP() << "Xvfb is not available";
  Desktop d(server->display());
  X11WindowList list(server->display().c_str(), kOwnPid);
  // No manager has written a list.
  auto frames = list.frames();
  ASSERT_FALSE(frames);
  EXPECT_EQ(frames.error(), "Windows cannot be picked: the window manager does not list them.");
  // A list of the wrong type is no list either.
  d.set(d.root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_CARDINAL, {1, 2});
  d.sync();
  EXPECT_EQ(list.frames().error(), "Windows cannot be picked: the window manager does not list them.");
  // An empty list is a desktop without windows.
  d.stacking({});
  d.sync();
  EXPECT_EQ(text(list.frames().value()), "");

  X11WindowList nowhere(":999");
  EXPECT_EQ(nowhere.frames().error(), "Windows cannot be picked: cannot connect to the X display.");
}

}  // namespace
}  // namespace kelvo
