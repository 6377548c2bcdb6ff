#include "platform/gtk/held_input.h"

#include <memory>

#include "base/step_timing.h"

namespace kelvo::gtk {
namespace {

// Input held while a page loads and while it is passed on: far more than anyone types or clicks
// in that time (a key with two modifiers is six events).
constexpr std::size_t kMostHeld = 4096;

// Resolves once the page's viewport has the view's size: at once when it has it, else at the
// `resize` that brings it, or after a second at the most. It runs in a script world of its own,
// out of the page's reach.
constexpr const char* kViewportFits = R"js(
const fits = () => innerWidth === width && innerHeight === height;
return new Promise((resolve) => {
  if (fits()) return resolve(true);
  const check = () => {
    if (!fits()) return;
    removeEventListener('resize', check);
    resolve(true);
  };
  addEventListener('resize', check);
  setTimeout(() => resolve(false), 1000);
});
)js";

// Answers once the page has handled every message sent before it, key events included.
constexpr const char* kAnswer = "return true;";

// Answers after the page's next rendering update. The page tells the view it has handled a
// pointer move without a button held only at the end of a rendering update, and the view keeps
// every later pointer event until then (while keys go on), so a pointer event passed to the view
// may still be waiting there when a plain answer comes. After a rendering update it has been
// sent on, ahead of anything passed after this answer. A page that draws no frame within a
// second answers without one.
constexpr const char* kAnswerAfterFrame = R"js(
return new Promise((resolve) => {
  const answer = () => setTimeout(() => resolve(true));
  requestAnimationFrame(answer);
  setTimeout(answer, 1000);
});
)js";

constexpr const char* kWorld = "kelvo-held-input";

}  // namespace

// One script sent to the page. `cancel` is set once its answer is no longer waited for, also
// when the HeldInput is gone, so a late answer touches nothing.
struct HeldInput::Question {
  HeldInput* held;
  GCancellable* cancel;
};

HeldInput::HeldInput(WebKitWebView* view) : view_(GTK_WIDGET(g_object_ref(view))) {}

HeldInput::~HeldInput() {
  forget();
  g_object_unref(view_);
}

void HeldInput::hold() {
  forget();
  state_ = State::kHolding;
}

bool HeldInput::holds(const GdkEvent* event) const {
  if (state_ == State::kOff || delivering_) return false;
  // A key the page did not take goes back from the view to the window as it came (for the
  // window's shortcuts), and the view takes the next key it is given to be that one.
  for (const GdkEvent* key : passed_keys_)
    if (same_key(event, key)) return false;
  return true;
}

void HeldInput::keep(const GdkEvent* event) {
  follow_buttons(event);
  // Only where the pointer went last matters between two other events.
  if (event->type == GDK_MOTION_NOTIFY && !events_.empty() && events_.back()->type == GDK_MOTION_NOTIFY) {
    gdk_event_free(events_.back());
    events_.pop_back();
  }
  if (events_.size() < kMostHeld) events_.push_back(gdk_event_copy(event));
  // Part of a drag that went on after everything held before had reached the page.
  if (state_ == State::kPassing && !question_) pass_next();
}

void HeldInput::follow_buttons(const GdkEvent* event) {
  if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return;
  if (event->button.button < 1 || event->button.button > 32) return;
  guint bit = 1u << (event->button.button - 1);
  if (event->type == GDK_BUTTON_PRESS)
    buttons_down_ |= bit;
  else
    buttons_down_ &= ~bit;
}

void HeldInput::pass_when_allocated() {
  if (state_ != State::kHolding) return;
  if (events_.empty()) {
    state_ = State::kOff;
    return;
  }
  // A view just shown has no size until its next allocation: pointer events passed before it
  // would miss the page, while keys would not.
  state_ = State::kWaitingForSize;
  allocated_handler_ = g_signal_connect_after(view_, "size-allocate", G_CALLBACK(on_allocated), this);
  // A view whose size does not change may get no allocation: the page is asked anyway.
  timer_ = g_timeout_add(kLongestWaitMs, +[](gpointer data) {
    auto* self = static_cast<HeldInput*>(data);
    self->timer_ = 0;
    on_allocated(self->view_, nullptr, self);
    return G_SOURCE_REMOVE;
  }, this);
}

void HeldInput::on_allocated(GtkWidget*, GdkRectangle*, gpointer data) {
  auto* self = static_cast<HeldInput*>(data);
  self->stop_waiting();
  self->state_ = State::kPassing;
  self->ask_page(Wait::kViewportFits);
}

void HeldInput::ask_page(Wait wait) {
  const char* body = wait == Wait::kViewportFits ? kViewportFits : wait == Wait::kFrame ? kAnswerAfterFrame : kAnswer;
  GVariant* args = nullptr;
  if (wait == Wait::kViewportFits) {
    GVariantBuilder size;
    g_variant_builder_init(&size, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&size, "{sv}", "width", g_variant_new_int32(gtk_widget_get_allocated_width(view_)));
    g_variant_builder_add(&size, "{sv}", "height", g_variant_new_int32(gtk_widget_get_allocated_height(view_)));
    args = g_variant_builder_end(&size);
  }
  question_ = g_cancellable_new();
  auto* question = new Question{this, G_CANCELLABLE(g_object_ref(question_))};
  webkit_web_view_call_async_javascript_function(WEBKIT_WEB_VIEW(view_), body, -1, args, kWorld, nullptr, question_,
                                                 on_answer, question);
}

void HeldInput::on_answer(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Question> question(static_cast<Question*>(data));
  GError* error = nullptr;
  if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error))
    g_object_unref(value);
  // A failed script is an answer too: the page has handled what came before it, or is gone.
  g_clear_error(&error);
  bool waited_for = !g_cancellable_is_cancelled(question->cancel);
  g_object_unref(question->cancel);
  if (waited_for) question->held->answered();
}

void HeldInput::answered() {
  stop_waiting();
  pass_next();
}

void HeldInput::pass_next() {
  if (events_.empty()) {
    if (buttons_down_) {  // the drag goes on through here, in order, until its release
      step_timing("editor: held input passed, a drag goes on");
      return;
    }
    state_ = State::kOff;  // the page has handled all of it: input goes straight to the view now
    step_timing("editor: held input passed");
    return;
  }
  // One event at a time: the view sends a key, as a pointer event, only once the page has handled
  // the one before, so a script sent after a run of them would overtake all but the first.
  forget_passed_keys();
  bool key = is_key(events_.front());
  pass_one();
  ask_page(key ? Wait::kAnswer : Wait::kFrame);
}

void HeldInput::pass_one() {
  GdkEvent* event = events_.front();
  events_.pop_front();
  deliver(event);
  gdk_event_free(event);
}

bool HeldInput::is_key(const GdkEvent* event) {
  return event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE;
}

bool HeldInput::same_key(const GdkEvent* a, const GdkEvent* b) {
  return is_key(a) && a->type == b->type && a->key.time == b->key.time && a->key.keyval == b->key.keyval &&
         a->key.hardware_keycode == b->key.hardware_keycode && a->key.state == b->key.state;
}

void HeldInput::deliver(GdkEvent* event) {
  GdkWindow* view_window = gtk_widget_get_window(view_);
  if (is_key(event)) {
    passed_keys_.push_back(gdk_event_copy(event));
  } else if (view_window && event->any.window != view_window) {
    // Held at the window, whose corner the view lies at: the same coordinates.
    if (event->any.window) g_object_unref(event->any.window);
    event->any.window = GDK_WINDOW(g_object_ref(view_window));
  }
  delivering_ = true;
  gtk_widget_event(view_, event);
  delivering_ = false;
}

void HeldInput::stop_waiting() {
  if (timer_) g_source_remove(timer_);
  timer_ = 0;
  if (allocated_handler_) g_signal_handler_disconnect(view_, allocated_handler_);
  allocated_handler_ = 0;
  if (question_) {
    g_cancellable_cancel(question_);
    g_object_unref(question_);
    question_ = nullptr;
  }
}

void HeldInput::forget_passed_keys() {
  for (GdkEvent* key : passed_keys_) gdk_event_free(key);
  passed_keys_.clear();
}

void HeldInput::forget() {
  stop_waiting();
  for (GdkEvent* event : events_) gdk_event_free(event);
  events_.clear();
  forget_passed_keys();
  buttons_down_ = 0;
  state_ = State::kOff;
}

}  // namespace kelvo::gtk
