#include "platform/gtk/page_scheme.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <vector>

#include <gio/gio.h>
#include <libsoup/soup.h>

#include "base/body_limit.h"
#include "platform/gtk/glib_holders.h"
#include "platform/gtk/page_addresses.h"
#include "platform/gtk/page_channel.h"
#include "platform/gtk/page_messages.h"
#include "platform/gtk/top_frame_key.h"

namespace kelvo::gtk {
namespace {

struct Scheme {
  CallSink calls;
  LabelOf label_of;
  BodyLimit body_limit;
};

using RequestPtr = GObjectPtr<WebKitURISchemeRequest>;

void respond(WebKitURISchemeRequest* request, unsigned status, const std::string& content_type, GBytes* body,
             bool page) {
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body))));
  webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
  // Content-Type goes into the headers: a content type set on its own is lost once headers are set.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  if (page) soup_message_headers_append(headers, "Content-Security-Policy", kPageCsp);
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  // And on its own, after the headers: without it WebKit guesses the type from the file name
  // with the shared MIME database, which some sessions lack, and refuses scripts it cannot name.
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void respond_json(WebKitURISchemeRequest* request, unsigned status, const std::string& json_text) {
  GBytesPtr bytes(g_bytes_new(json_text.data(), json_text.size()));
  respond(request, status, "application/json", bytes.get(), false);
}

// Errors travel as a JSON string in a non-2xx answer; the bridge rejects with the text. The
// text may quote what the page sent (a command name that is no UTF-8), so it is made valid.
void respond_error(WebKitURISchemeRequest* request, unsigned status, const std::string& text) {
  respond_json(request, status, json_string_text(text));
}

void serve_page(WebKitURISchemeRequest* request, const std::string& uri) {
  auto path = page_resource_path(uri);
  GBytesPtr data(path ? g_resources_lookup_data(path->c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr) : nullptr);
  if (!data) {
    GBytesPtr empty(g_bytes_new("Not found", 9));
    respond(request, 404, "text/plain; charset=utf-8", empty.get(), false);
    return;
  }
  respond(request, 200, content_type_for(*path), data.get(), true);
}

void answer_ipc(WebKitURISchemeRequest* request, CommandReply reply) {
  if (auto* json = std::get_if<nlohmann::ordered_json>(&reply)) {
    respond_json(request, 200, answer_text(*json));
  } else if (auto* raw = std::get_if<RawBytes>(&reply)) {
    auto* owned = new RawBytes(std::move(*raw));
    GBytesPtr bytes(g_bytes_new_with_free_func(owned->data().data(), owned->data().size(),
                                               [](gpointer p) { delete static_cast<RawBytes*>(p); }, owned));
    respond(request, 200, "application/octet-stream", bytes.get(), false);
  } else {
    respond_error(request, 400, std::get<CommandError>(reply).text);
  }
}

// Reads a request body in large pieces without blocking the main loop, and no further than
// `limit` bytes: the page decides how long it is.
struct BodyRead {
  RequestPtr request;
  GObjectPtr<GInputStream> stream;
  std::vector<uint8_t> bytes;
  std::size_t filled = 0;
  uint64_t limit = 0;
  std::function<void(BodyRead&, Result<void>)> done;
};

void read_more(std::unique_ptr<BodyRead> read);

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<BodyRead> read(static_cast<BodyRead*>(data));
  GError* raw_error = nullptr;
  gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &raw_error);
  GErrorPtr error(raw_error);
  if (n < 0) return read->done(*read, fail(error_text(error.get())));
  if (n == 0) {
    read->bytes.resize(read->filled);
    return read->done(*read, {});
  }
  read->filled += static_cast<std::size_t>(n);
  // One byte past the limit is read to know that the body goes on.
  if (auto ok = check_body_size(read->filled, read->limit); !ok) return read->done(*read, ok);
  read_more(std::move(read));
}

void read_more(std::unique_ptr<BodyRead> read) {
  constexpr std::size_t kPiece = 4 << 20;
  std::size_t most = static_cast<std::size_t>(std::min<uint64_t>(read->limit + 1, SIZE_MAX));
  if (read->bytes.size() - read->filled < kPiece)
    read->bytes.resize(std::min(std::max(read->bytes.size() * 2, read->filled + kPiece), most));
  BodyRead* r = read.release();
  g_input_stream_read_async(r->stream.get(), r->bytes.data() + r->filled, r->bytes.size() - r->filled,
                            G_PRIORITY_DEFAULT, nullptr, on_read, r);
}

std::map<std::string, std::string> lower_case_headers(SoupMessageHeaders* headers) {
  std::map<std::string, std::string> out;
  if (!headers) return out;
  soup_message_headers_foreach(
      headers,
      [](const char* name, const char* value, gpointer data) {
        std::string key(name);
        for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        (*static_cast<std::map<std::string, std::string>*>(data))[key] = value;
      },
      &out);
  return out;
}

// Whether a command request came from the top frame of a kelvo://app page: only that frame
// knows its view's key (top_frame_key.h), which its window.__kelvoFetch sends in a header. The
// header is taken out; commands never see it. The one place this road decides where a call
// came from.
bool from_top_frame(WebKitURISchemeRequest* request, std::map<std::string, std::string>& headers) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* page = view ? webkit_web_view_get_uri(view) : nullptr;
  auto key = view ? top_frame_key_of(view) : std::nullopt;
  auto sent = headers.find(kTopFrameKeyHeader);
  bool ok = page && is_app_address(page) && key && sent != headers.end() && sent->second == *key;
  if (sent != headers.end()) headers.erase(sent);
  return ok;
}

void serve_ipc(Scheme& scheme, WebKitURISchemeRequest* request, const std::string& name) {
  auto label = scheme.label_of(webkit_uri_scheme_request_get_web_view(request));
  if (!label) return respond_error(request, 403, "Unknown window.");
  if (g_strcmp0(webkit_uri_scheme_request_get_http_method(request), "POST") != 0)
    return respond_error(request, 405, "Commands are sent with POST.");
  auto headers = lower_case_headers(webkit_uri_scheme_request_get_http_headers(request));
  if (!from_top_frame(request, headers)) return respond_error(request, 403, kNotFromTopFrame);

  CommandCall call;
  call.name = name;
  call.window = *label;
  call.raw = RawBody{{}, std::move(headers)};
  // A JSON argument object posted here is no picture; the command says so.
  auto type = call.raw->headers.find("content-type");
  call.raw->json_body = type != call.raw->headers.end() && type->second.starts_with("application/json");

  auto read = std::make_unique<BodyRead>();
  read->request.reset(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
  read->stream.reset(webkit_uri_scheme_request_get_http_body(request));
  // The engine hands over no length before the body: the reading stops at the limit instead.
  read->limit = scheme.body_limit(name);
  read->done = [&scheme, call = std::move(call)](BodyRead& r, Result<void> read_ok) mutable {
    RequestPtr req(r.request.release());
    if (!read_ok) return respond_error(req.get(), 400, read_ok.error());
    call.raw->bytes = std::move(r.bytes);
    std::string command = call.name;
    scheme.calls(std::move(call), answer_on_main(command, [req = std::shared_ptr<WebKitURISchemeRequest>(
                                                               req.release(), GObjectUnref{})](CommandReply reply) {
                   answer_ipc(req.get(), std::move(reply));
                 }));
  };
  if (!read->stream) {
    read->done(*read, {});
    return;
  }
  read_more(std::move(read));
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* scheme = static_cast<Scheme*>(data);
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  if (auto name = ipc_command_name(uri)) return serve_ipc(*scheme, request, *name);
  serve_page(request, uri);
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, CallSink calls, LabelOf label_of, BodyLimit body_limit) {
  auto* scheme = new Scheme{std::move(calls), std::move(label_of), std::move(body_limit)};
  webkit_web_context_register_uri_scheme(context, "kelvo", on_request, scheme,
                                         [](gpointer p) { delete static_cast<Scheme*>(p); });
}

}  // namespace kelvo::gtk
