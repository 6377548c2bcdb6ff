#pragma once
// Keys, clicks and moves given to an editor window before its page can take them, passed to the
// page's view later in the order they were given.
//
// WebKit sends a view's pointer events and its key events to the web process in two queues,
// each holding its next event until the page has handled the one before: events passed in one
// burst reach the page out of order (a Ctrl+C before the drag given before it). So the held
// events go one at a time, each once the page has answered a script sent after the event before
// it (after a pointer event, once the page has also drawn a frame). The first goes once the
// page's viewport has the view's size, as the page maps pointer positions with it.
//
// A press given while input is held went to the window (the view was hidden), and X sends the
// rest of that drag to the window too, until every button is up: so input stays held, and goes
// on to the page one event at a time, until the drag begun while held has ended, wherever its
// release falls. Keys given during that drag stay in their place behind it.
#include <deque>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace kelvo::gtk {

// All calls on the main thread.
class HeldInput {
 public:
  explicit HeldInput(WebKitWebView* view);
  ~HeldInput();
  HeldInput(const HeldInput&) = delete;
  HeldInput& operator=(const HeldInput&) = delete;

  // From now on, input is held.
  void hold();
  // Whether `event` must be held (and not reach the view): input given from hold() until
  // everything held has reached the page and no drag begun while held goes on. Not the held events themselves as they are passed, nor
  // a key the view hands back to the window because the page did not take it.
  bool holds(const GdkEvent* event) const;
  // Keeps a copy of a key, button or motion event that holds() says must be held; motions in a
  // row keep only the last one.
  void keep(const GdkEvent* event);
  // The view is shown: what is held goes to it once it has a size, and input is held until the
  // page has handled all of it. Without held input, nothing is held from now on.
  void pass_when_allocated();
  // Whether input is held still, or being passed to the page.
  bool holding() const { return state_ != State::kOff; }
  // Forgets what is held and stops holding.
  void forget();

  // How long the view's size is waited for before the page is asked anyway. The page's own
  // answers are bounded in the page (a frame that never comes, a viewport that never fits);
  // nothing is ever passed in a burst, which WebKit would reorder.
  static constexpr guint kLongestWaitMs = 1000;

 private:
  enum class State { kOff, kHolding, kWaitingForSize, kPassing };
  enum class Wait { kViewportFits, kAnswer, kFrame };
  struct Question;

  static void on_allocated(GtkWidget* view, GdkRectangle*, gpointer self);
  static void on_answer(GObject* view, GAsyncResult* result, gpointer question);
  void ask_page(Wait wait);
  void answered();
  void pass_next();
  void pass_one();
  void deliver(GdkEvent* event);
  void follow_buttons(const GdkEvent* event);
  static bool is_key(const GdkEvent* event);
  static bool same_key(const GdkEvent* a, const GdkEvent* b);
  void stop_waiting();
  void forget_passed_keys();

  GtkWidget* view_;
  State state_ = State::kOff;
  bool delivering_ = false;
  std::deque<GdkEvent*> events_;  // copies, owned
  std::vector<GdkEvent*> passed_keys_;  // the key passed since the page last answered, a copy, owned
  GCancellable* question_ = nullptr;  // the page's answer being waited for
  guint buttons_down_ = 0;  // buttons pressed while input was held and not yet released, by bit
  gulong allocated_handler_ = 0;
  guint timer_ = 0;
};

}  // namespace kelvo::gtk
