// Loaded by WebKit into the pages' web process. It gives page script the roads to the program:
//   kelvoInvoke(messageJson, resolve, reject)
// sends a command ({"name", "args"}) and resolves with the JSON text of the answer;
//   kelvoEmit(messageJson)
// sends an event ({"event", "payload"});
//   kelvoBytes(name, resolve, reject)
// asks the program for a raw-bytes answer ("shot_pixels") over a user message and receives
// it as a memfd, read straight into the ArrayBuffer the page gets;
//   kelvoSend(name, headersJson, body, resolve, reject)
// hands the program a raw body ("copy_shot", "save_shot") the same way, in a memfd, and
// resolves with the JSON text of the answer;
//   kelvoMark(step)
// only with KELVO_TIMING set: writes the step's time stamp, as the program does its own.
// Streaming the same bytes through the kelvo:// scheme costs seconds for a 4K picture, and
// a posted body is copied twice more inside the engine on its way to the program.
// Everything travels as user messages with plain strings, so the program itself never runs a
// JavaScript engine: script messages would make it build and release script values.
#include <dlfcn.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <set>

#include <JavaScriptCore/JSBase.h>
#include <gio/gunixfdlist.h>
#include <webkit2/webkit-web-extension.h>

#include "base/step_timing.h"

namespace {

constexpr const char* kRequest = "kelvo-bytes";
constexpr const char* kSend = "kelvo-send";
constexpr const char* kInvoke = "kelvo-invoke";
constexpr const char* kEmit = "kelvo-emit";
constexpr const char* kGiveBack = "kelvo-give-back";

WebKitWebExtension* g_extension = nullptr;
std::set<guint64> g_page_ids;  // every page made in this process; a closed one is skipped

struct Pending {
  JSCValue* resolve;
  JSCValue* reject;
};


void settle(Pending* pending, JSCValue* with, bool ok) {
  JSCValue* fn = ok ? pending->resolve : pending->reject;
  JSCValue* result = jsc_value_function_call(fn, JSC_TYPE_VALUE, with, G_TYPE_NONE);
  if (result) g_object_unref(result);
  g_object_unref(pending->resolve);
  g_object_unref(pending->reject);
  delete pending;
}

void reject_text(Pending* pending, const char* text) {
  JSCValue* value = jsc_value_new_string(jsc_value_get_context(pending->reject), text);
  settle(pending, value, false);
  g_object_unref(value);
}

// JavaScriptCore keeps array memory in its own cage (a buffer made over other memory ends the
// process: "Disabling Primitive gigacage is forbidden"), so the bytes are read from the memfd
// straight into a buffer that the engine allocated: one copy, no streaming. Writing into it pins
// it, so the page's transfer(0) cannot give it back early; the collector frees it.
JSCValue* read_into_buffer(JSCContext* context, int fd, gsize size) {
  JSCValue* bytes = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, size);
  gsize length = 0;
  auto* data = static_cast<uint8_t*>(jsc_value_typed_array_get_data(bytes, &length));
  gsize done = 0;
  while (done < length) {
    ssize_t n = pread(fd, data + done, length - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += gsize(n);
  }
  JSCValue* buffer = done == length ? jsc_value_typed_array_get_buffer(bytes) : nullptr;
  g_object_unref(bytes);
  return buffer;
}

// The program's answer to a message; when there is none, the page is told and it is null.
WebKitUserMessage* finish_answer(GObject* source, GAsyncResult* result, Pending* pending) {
  GError* error = nullptr;
  WebKitUserMessage* answer =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  if (!answer) {
    reject_text(pending, error ? error->message : "No answer from Kelvo.");
    if (error) g_error_free(error);
  }
  return answer;
}

// An answer's text ("json" and "error" answers carry one), or null.
const char* answer_text(WebKitUserMessage* answer) {
  GVariant* params = webkit_user_message_get_parameters(answer);
  return params && g_variant_is_of_type(params, G_VARIANT_TYPE_STRING) ? g_variant_get_string(params, nullptr)
                                                                         : nullptr;
}

// The program answers "bytes" with the picture in a memfd, or "error" with the text.
void on_reply(GObject* source, GAsyncResult* result, gpointer user_data) {
  auto* pending = static_cast<Pending*>(user_data);
  WebKitUserMessage* answer = finish_answer(source, result, pending);
  if (!answer) return;
  if (g_strcmp0(webkit_user_message_get_name(answer), "bytes") != 0) {
    const char* text = answer_text(answer);
    reject_text(pending, text ? text : "No answer from Kelvo.");
    g_object_unref(answer);
    return;
  }

  JSCContext* context = jsc_value_get_context(pending->resolve);
  GUnixFDList* fds = webkit_user_message_get_fd_list(answer);
  int fd = fds ? g_unix_fd_list_get(fds, 0, nullptr) : -1;
  g_object_unref(answer);
  struct stat st {};
  JSCValue* buffer = nullptr;
  if (fd >= 0 && fstat(fd, &st) == 0) buffer = read_into_buffer(context, fd, gsize(st.st_size));
  if (fd >= 0) close(fd);
  if (!buffer) {
    reject_text(pending, "Cannot read the screenshot.");
    return;
  }
  settle(pending, buffer, true);
  g_object_unref(buffer);
}

// A value's text as a message may carry it: GVariant strings must be valid UTF-8, and a script
// string may hold a lone surrogate.
char* utf8_text(JSCValue* value) {
  char* text = jsc_value_to_string(value);
  char* valid = g_utf8_make_valid(text ? text : "", -1);
  g_free(text);
  return valid;
}

void kelvo_bytes(JSCValue* name, JSCValue* resolve, JSCValue* reject, gpointer page_id) {
  if (!jsc_value_is_function(resolve) || !jsc_value_is_function(reject)) return;
  g_object_ref(resolve);
  g_object_ref(reject);
  auto* pending = new Pending{resolve, reject};
  WebKitWebPage* page = webkit_web_extension_get_page(g_extension, GPOINTER_TO_UINT(page_id));
  if (!page) {
    reject_text(pending, "No answer from Kelvo.");
    return;
  }
  char* text = utf8_text(name);
  WebKitUserMessage* message = webkit_user_message_new(kRequest, g_variant_new_string(text));
  g_free(text);
  webkit_web_page_send_message_to_view(page, message, nullptr, on_reply, pending);
}

// The body's bytes, wherever the page keeps them: an ArrayBuffer or a view of one.
bool body_bytes(JSCValue* body, const uint8_t** data, gsize* size) {
  if (jsc_value_is_array_buffer(body)) {
    *data = static_cast<const uint8_t*>(jsc_value_array_buffer_get_data(body, size));
    return true;
  }
  if (jsc_value_is_typed_array(body)) {
    *data = static_cast<const uint8_t*>(jsc_value_typed_array_get_data(body, nullptr));
    *size = jsc_value_typed_array_get_size(body);
    return true;
  }
  return false;
}

int bytes_in_memfd(const uint8_t* data, gsize size) {
  int fd = memfd_create("kelvo-body", MFD_CLOEXEC);
  if (fd < 0) return -1;
  gsize done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return -1;
    }
    done += gsize(n);
  }
  return fd;
}

// The program answers "json" with the answer's JSON text, or "error" with the text.
void on_json_reply(GObject* source, GAsyncResult* result, gpointer user_data) {
  auto* pending = static_cast<Pending*>(user_data);
  WebKitUserMessage* answer = finish_answer(source, result, pending);
  if (!answer) return;
  const char* text = answer_text(answer);
  bool ok = g_strcmp0(webkit_user_message_get_name(answer), "json") == 0 && text;
  if (ok) {
    JSCValue* value = jsc_value_new_string(jsc_value_get_context(pending->resolve), text);
    settle(pending, value, true);
    g_object_unref(value);
  } else {
    reject_text(pending, text ? text : "No answer from Kelvo.");
  }
  g_object_unref(answer);
}

// A sent picture is garbage once the page has used it, but reading its bytes pinned it, so only
// the collector can give its memory back (a 4K picture is 33 MB, and the shot's own picture is
// pinned the same way). Left alone, the engine may keep both for minutes. A second after the
// answer the page has let go of them and the editor is hidden: collect then. The synchronous
// collection is the engine's own but unpublished; where it is missing, ask for one soon.
gboolean collect_garbage(gpointer page_id) {
  WebKitWebPage* page = webkit_web_extension_get_page(g_extension, GPOINTER_TO_UINT(page_id));
  if (!page) return G_SOURCE_REMOVE;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSGlobalContextRef context = webkit_frame_get_javascript_global_context(webkit_web_page_get_main_frame(page));
  G_GNUC_END_IGNORE_DEPRECATIONS
  using Collect = void (*)(JSContextRef);
  static const auto now = reinterpret_cast<Collect>(dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging"));
  if (context) (now ? now : JSGarbageCollect)(context);
  return G_SOURCE_REMOVE;
}

void on_send_reply(GObject* source, GAsyncResult* result, gpointer user_data) {
  on_json_reply(source, result, user_data);
  g_timeout_add(1000, collect_garbage, GUINT_TO_POINTER(guint(webkit_web_page_get_id(WEBKIT_WEB_PAGE(source)))));
}

void kelvo_send(JSCValue* name, JSCValue* headers, JSCValue* body, JSCValue* resolve, JSCValue* reject,
                gpointer page_id) {
  if (!jsc_value_is_function(resolve) || !jsc_value_is_function(reject)) return;
  g_object_ref(resolve);
  g_object_ref(reject);
  auto* pending = new Pending{resolve, reject};
  WebKitWebPage* page = webkit_web_extension_get_page(g_extension, GPOINTER_TO_UINT(page_id));
  const uint8_t* data = nullptr;
  gsize size = 0;
  if (!page) return reject_text(pending, "No answer from Kelvo.");
  if (!body_bytes(body, &data, &size)) return reject_text(pending, "No picture received.");
  int fd = bytes_in_memfd(data, size);
  if (fd < 0) return reject_text(pending, "Cannot hand over the picture.");
  kelvo::step_timing("page: body in shared memory");

  char* name_text = utf8_text(name);
  char* headers_text = jsc_value_is_string(headers) ? utf8_text(headers) : g_strdup("{}");
  GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);  // takes the descriptor
  WebKitUserMessage* message =
      webkit_user_message_new_with_fd_list(kSend, g_variant_new("(ss)", name_text, headers_text), fds);
  g_object_unref(fds);
  g_free(name_text);
  g_free(headers_text);
  webkit_web_page_send_message_to_view(page, message, nullptr, on_send_reply, pending);
}

void kelvo_invoke(JSCValue* message, JSCValue* resolve, JSCValue* reject, gpointer page_id) {
  if (!jsc_value_is_function(resolve) || !jsc_value_is_function(reject)) return;
  g_object_ref(resolve);
  g_object_ref(reject);
  auto* pending = new Pending{resolve, reject};
  WebKitWebPage* page = webkit_web_extension_get_page(g_extension, GPOINTER_TO_UINT(page_id));
  if (!page) return reject_text(pending, "No answer from Kelvo.");
  char* text = utf8_text(message);
  WebKitUserMessage* request = webkit_user_message_new(kInvoke, g_variant_new_string(text));
  g_free(text);
  webkit_web_page_send_message_to_view(page, request, nullptr, on_json_reply, pending);
}

void kelvo_emit(JSCValue* message, gpointer page_id) {
  WebKitWebPage* page = webkit_web_extension_get_page(g_extension, GPOINTER_TO_UINT(page_id));
  if (!page) return;
  char* text = utf8_text(message);
  WebKitUserMessage* event = webkit_user_message_new(kEmit, g_variant_new_string(text));
  g_free(text);
  webkit_web_page_send_message_to_view(page, event, nullptr, nullptr, nullptr);
}

void kelvo_mark(JSCValue* step, gpointer) {
  char* text = utf8_text(step);
  kelvo::step_timing(text);
  g_free(text);
}

void set_global_function(JSCContext* context, const char* name, GCallback callback, WebKitWebPage* page,
                         guint arguments) {
  GType types[5] = {JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE};
  JSCValue* fn = jsc_value_new_functionv(context, name, callback,
                                         GUINT_TO_POINTER(guint(webkit_web_page_get_id(page))), nullptr,
                                         G_TYPE_NONE, arguments, types);
  JSCValue* global = jsc_context_get_global_object(context);
  jsc_value_object_set_property(global, name, fn);
  g_object_unref(global);
  g_object_unref(fn);
}

// The roads to the program are given to the top frame of kelvo://app pages only: a frame
// inside a page (a sandboxed one, of an opaque origin, or any other) gets none of them.
bool is_kelvo_top_frame(WebKitFrame* frame) {
  const char* uri = webkit_frame_get_uri(frame);
  return webkit_frame_is_main_frame(frame) && uri && g_str_has_prefix(uri, "kelvo://app/");
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!is_kelvo_top_frame(frame)) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  set_global_function(context, "kelvoInvoke", G_CALLBACK(kelvo_invoke), page, 3);
  set_global_function(context, "kelvoEmit", G_CALLBACK(kelvo_emit), page, 1);
  set_global_function(context, "kelvoBytes", G_CALLBACK(kelvo_bytes), page, 3);
  set_global_function(context, "kelvoSend", G_CALLBACK(kelvo_send), page, 5);
  if (kelvo::step_timing_on()) set_global_function(context, "kelvoMark", G_CALLBACK(kelvo_mark), page, 1);
  g_object_unref(context);
}

// The program asks for this a few seconds after a shot ended: the pictures and canvases the shot
// left are the collector's, and what malloc then holds free it keeps unless trimmed.
gboolean on_program_message(WebKitWebExtension*, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), kGiveBack) != 0) return FALSE;
  for (guint64 id : g_page_ids) collect_garbage(GUINT_TO_POINTER(guint(id)));
  malloc_trim(0);
  return TRUE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_extension = extension;
  // Canvas pixel buffers are malloc'ed. A monitor-sized one (33 MB at 4K) sits just below
  // glibc's largest automatic mmap threshold, so after the first is freed the threshold rises
  // above it and later ones come from the heap, where freed memory stays with the process.
  // A fixed threshold gives every big buffer its own mapping, returned when freed.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
  g_signal_connect(extension, "page-created", G_CALLBACK(+[](WebKitWebExtension*, WebKitWebPage* page, gpointer) {
                     g_page_ids.insert(webkit_web_page_get_id(page));
                   }),
                   nullptr);
  g_signal_connect(extension, "user-message-received", G_CALLBACK(on_program_message), nullptr);
}
