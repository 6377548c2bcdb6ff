#include "platform/gtk/page_scheme.h"

#include <cctype>
#include <memory>
#include <vector>

#include <gio/gio.h>
#include <libsoup/soup.h>

#include "platform/gtk/glib_holders.h"
#include "platform/gtk/page_addresses.h"

namespace kelvo::gtk {
namespace {

struct Scheme {
  CallSink calls;
  LabelOf label_of;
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

void respond_text(WebKitURISchemeRequest* request, unsigned status, const std::string& json_text) {
  GBytesPtr bytes(g_bytes_new(json_text.data(), json_text.size()));
  respond(request, status, "application/json", bytes.get(), false);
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
    respond_text(request, 200, json->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  } else if (auto* raw = std::get_if<RawBytes>(&reply)) {
    auto* owned = new RawBytes(std::move(*raw));
    GBytesPtr bytes(g_bytes_new_with_free_func(owned->data().data(), owned->data().size(),
                                               [](gpointer p) { delete static_cast<RawBytes*>(p); }, owned));
    respond(request, 200, "application/octet-stream", bytes.get(), false);
  } else {
    // Errors travel as a JSON string in a non-2xx answer; the bridge rejects with the text.
    respond_text(request, 400, nlohmann::json(std::get<CommandError>(reply).text).dump());
  }
}

// Reads a request body in large pieces without blocking the main loop.
struct BodyRead {
  RequestPtr request;
  GObjectPtr<GInputStream> stream;
  std::vector<uint8_t> bytes;
  std::size_t filled = 0;
  std::function<void(BodyRead&, const GError*)> done;
};

void read_more(std::unique_ptr<BodyRead> read);

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<BodyRead> read(static_cast<BodyRead*>(data));
  GError* raw_error = nullptr;
  gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &raw_error);
  GErrorPtr error(raw_error);
  if (n < 0) return read->done(*read, error.get());
  if (n == 0) {
    read->bytes.resize(read->filled);
    return read->done(*read, nullptr);
  }
  read->filled += static_cast<std::size_t>(n);
  read_more(std::move(read));
}

void read_more(std::unique_ptr<BodyRead> read) {
  constexpr std::size_t kPiece = 4 << 20;
  if (read->bytes.size() - read->filled < kPiece) read->bytes.resize(std::max(read->bytes.size() * 2, read->filled + kPiece));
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

void serve_ipc(Scheme& scheme, WebKitURISchemeRequest* request, const std::string& name) {
  auto label = scheme.label_of(webkit_uri_scheme_request_get_web_view(request));
  if (!label) return respond_text(request, 403, nlohmann::json("Unknown window.").dump());
  if (g_strcmp0(webkit_uri_scheme_request_get_http_method(request), "POST") != 0)
    return respond_text(request, 405, nlohmann::json("Commands are sent with POST.").dump());

  CommandCall call;
  call.name = name;
  call.window = *label;
  call.raw = RawBody{{}, lower_case_headers(webkit_uri_scheme_request_get_http_headers(request))};
  // A JSON argument object posted here is no picture; the command says so.
  auto type = call.raw->headers.find("content-type");
  call.raw->json_body = type != call.raw->headers.end() && type->second.starts_with("application/json");

  auto read = std::make_unique<BodyRead>();
  read->request.reset(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
  read->stream.reset(webkit_uri_scheme_request_get_http_body(request));
  read->done = [&scheme, call = std::move(call)](BodyRead& r, const GError* error) mutable {
    RequestPtr req(r.request.release());
    if (error) return respond_text(req.get(), 400, nlohmann::json(error_text(error)).dump());
    call.raw->bytes = std::move(r.bytes);
    std::string command = call.name;
    scheme.calls(std::move(call), answer_on_main(command, [req = std::shared_ptr<WebKitURISchemeRequest>(
                                                               req.release(), GObjectUnref{})](CommandReply reply) {
                   answer_ipc(req.get(), std::move(reply));
                 }));
  };
  if (!read->stream) {
    read->done(*read, nullptr);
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

void register_page_scheme(WebKitWebContext* context, CallSink calls, LabelOf label_of) {
  auto* scheme = new Scheme{std::move(calls), std::move(label_of)};
  webkit_web_context_register_uri_scheme(context, "kelvo", on_request, scheme,
                                         [](gpointer p) { delete static_cast<Scheme*>(p); });
}

}  // namespace kelvo::gtk
