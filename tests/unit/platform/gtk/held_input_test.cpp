// Input given to an editor window while only its frozen picture shows, against a real web view
// on a private Xvfb: the events are made as X hands them to GTK, at the window the press went
// to, and the page says what it saw.
#include "platform/gtk/frozen_picture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/xvfb_server.h"

namespace kelvo::gtk {
namespace {

using testing_support::XvfbServer;

// Every mouse event and key the page sees, as "down 50,60", "move 80,90", "up 120,140", "key c".
constexpr const char* kRecordingPage = R"html(<!doctype html>
<body style="margin:0;width:100vw;height:100vh"><script>
window.seen = [];
for (const [type, word] of [['mousedown', 'down'], ['mousemove', 'move'], ['mouseup', 'up']])
  addEventListener(type, (e) => seen.push(`${word} ${e.clientX},${e.clientY}`));
addEventListener('keydown', (e) => seen.push(`key ${e.key}`));
window.ready = true;
</script></body>)html";

class HeldInputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xvfb_ = new std::optional<XvfbServer>(XvfbServer::start("640x480x24"));
    if (!*xvfb_) return;
    setenv("DISPLAY", (*xvfb_)->display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    gtk_init(nullptr, nullptr);
  }

  void SetUp() override {
    if (!*xvfb_) GTEST_SKIP() << "no Xvfb";
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_default_size(window_, 400, 300);
    web_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_));
    gtk_widget_show_all(GTK_WIDGET(window_));
    webkit_web_view_load_html(web_, kRecordingPage, "about:blank");
    ASSERT_TRUE(wait_for([&] { return page("window.ready === true") == "true"; })) << "the page did not load";
    frozen_ = std::make_unique<FrozenPicture>(window_, web_, [] {});
  }

  void TearDown() override {
    frozen_.reset();
    if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
  }

  // Spins the main loop until `done` holds, for ten seconds at the most.
  static bool wait_for(const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(1000);
    }
    return true;
  }

  // What a script gives in the page, as a string.
  std::string page(const char* script) {
    struct Answer {
      bool done = false;
      std::string text;
    } answer;
    webkit_web_view_evaluate_javascript(
        web_, script, -1, nullptr, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer data) {
          auto* a = static_cast<Answer*>(data);
          if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr)) {
            char* text = jsc_value_to_string(value);
            a->text = text;
            g_free(text);
            g_object_unref(value);
          }
          a->done = true;
        },
        &answer);
    while (!answer.done) g_main_context_iteration(nullptr, TRUE);
    return answer.text;
  }

  std::string seen() { return page("seen.join('; ')"); }

  // Returns once the page has drawn two more frames: whatever the window had asked the page
  // before has been answered by then.
  void after_two_frames() {
    bool done = false;
    webkit_web_view_call_async_javascript_function(
        web_, "return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r))));",
        -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer data) {
          if (JSCValue* value =
                  webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr))
            g_object_unref(value);
          *static_cast<bool*>(data) = true;
        },
        &done);
    while (!done) g_main_context_iteration(nullptr, TRUE);
  }

  // Gives GTK an event at the window, as X gives it while the press's implicit grab holds.
  void pointer(GdkEventType type, double x, double y, guint button = 1) {
    GdkEvent* e = gdk_event_new(type);
    e->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window_))));
    gdk_event_set_device(e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    guint32 now = guint32(g_get_monotonic_time() / 1000);
    if (type == GDK_MOTION_NOTIFY) {
      e->motion.x = e->motion.x_root = x;
      e->motion.y = e->motion.y_root = y;
      e->motion.state = GDK_BUTTON1_MASK;
      e->motion.time = now;
    } else {
      e->button.x = e->button.x_root = x;
      e->button.y = e->button.y_root = y;
      e->button.button = button;
      e->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
      e->button.time = now;
    }
    gtk_main_do_event(e);
    gdk_event_free(e);
  }

  void key(guint keyval) {
    GdkEvent* e = gdk_event_new(GDK_KEY_PRESS);
    e->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window_))));
    gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    e->key.keyval = keyval;
    e->key.time = guint32(g_get_monotonic_time() / 1000);
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &n) &&
        n > 0)
      e->key.hardware_keycode = guint16(keys[0].keycode);
    g_free(keys);
    gtk_main_do_event(e);
    gdk_event_free(e);
  }

  void show_frozen() {
    frozen_->show(CairoSurfacePtr(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 400, 300)));
    ASSERT_TRUE(frozen_->holds_input());
  }

  static std::optional<XvfbServer>* xvfb_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* web_ = nullptr;
  std::unique_ptr<FrozenPicture> frozen_;
};

std::optional<XvfbServer>* HeldInputTest::xvfb_ = nullptr;

// When the release comes, seen from the page becoming ready.
enum class Release { kBeforeThePageIsReady, kWhileHeldInputIsPassed, kAfterHeldInputHasReachedThePage };

TEST_F(HeldInputTest, ADragPressedBeforeThePageIsReadyEndsInThePageWhereverTheReleaseFalls) {
  for (Release release :
       {Release::kBeforeThePageIsReady, Release::kWhileHeldInputIsPassed, Release::kAfterHeldInputHasReachedThePage}) {
    SCOPED_TRACE(int(release));
    page("seen = []");
    show_frozen();
    pointer(GDK_BUTTON_PRESS, 50, 60);
    pointer(GDK_MOTION_NOTIFY, 80, 90);
    if (release == Release::kBeforeThePageIsReady) {
      pointer(GDK_MOTION_NOTIFY, 120, 140);
      pointer(GDK_BUTTON_RELEASE, 120, 140);
    }
    frozen_->page_painted();
    if (release == Release::kAfterHeldInputHasReachedThePage) {
      ASSERT_TRUE(wait_for([&] { return seen() == "down 50,60; move 80,90"; })) << seen();
      after_two_frames();
    }
    if (release != Release::kBeforeThePageIsReady) {
      pointer(GDK_MOTION_NOTIFY, 120, 140);
      pointer(GDK_BUTTON_RELEASE, 120, 140);
    }
    // A key after the drag reaches the page after it: a copy is of the area dragged.
    key(GDK_KEY_c);
    ASSERT_TRUE(wait_for([&] { return seen().find("key c") != std::string::npos; })) << seen();
    // Moves held in a row keep only the last; the press, the last place and the release arrive in order.
    std::string got = seen();
    EXPECT_EQ(got.rfind("down 50,60", 0), 0u) << got;
    EXPECT_NE(got.find("move 120,140; up 120,140; key c"), std::string::npos) << got;
    EXPECT_TRUE(wait_for([&] { return !frozen_->holds_input(); }));
    frozen_->drop();
  }
}

TEST_F(HeldInputTest, OnceTheDragIsOverInputGoesStraightToTheView) {
  show_frozen();
  pointer(GDK_BUTTON_PRESS, 50, 60);
  frozen_->page_painted();
  ASSERT_TRUE(wait_for([&] { return seen() == "down 50,60"; })) << seen();
  after_two_frames();
  EXPECT_TRUE(frozen_->holds_input()) << "the drag goes on";
  pointer(GDK_BUTTON_RELEASE, 50, 60);
  ASSERT_TRUE(wait_for([&] { return !frozen_->holds_input(); }));
  EXPECT_EQ(seen(), "down 50,60; up 50,60");
  // With every button up, a move at the window belongs to no drag of the page's: X sends the
  // pointer's own moves to the view now. Keys still reach the page, which has the focus.
  page("seen = []");
  pointer(GDK_MOTION_NOTIFY, 70, 70);
  key(GDK_KEY_c);
  ASSERT_TRUE(wait_for([&] { return seen().find("key c") != std::string::npos; })) << seen();
  EXPECT_EQ(seen(), "key c");
}

}  // namespace
}  // namespace kelvo::gtk
