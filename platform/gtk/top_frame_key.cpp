/*
 * Makes a random key for a view, writes it into the script that the view's page runs, and checks
 * for it at the front of incoming message text.
 */
#include "platform/gtk/top_frame_key.h"

#include <sys/random.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "platform/gtk/page_addresses.h"
#include "platform/gtk/page_channel.h"

namespace kelvo::gtk {

std::string new_top_frame_key() {
  uint8_t bytes[16];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    // One call may fill only part of the buffer, so the loop goes on from where it stopped. An
    // error throws, so no key is made from unfilled bytes.
    ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n < 0) throw std::runtime_error("no random source for the page key");
    filled += std::size_t(n);
  }
  std::string key;
  char hex[3];
  for (uint8_t b : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", b);
    key += hex;
  }
  return key;
}

// The key is spread in after the caller's headers, so it wins over one of the same name;
// init.headers must be a plain object for the spread to keep its entries.
std::string top_frame_script(const std::string& label, const std::string& key) {
  // Everything the poster uses is taken before any page script runs, so that no page script
  // can stand in for it and be handed the key.
  return "window.__kelvoLabel = " + js_string(label) + ";\n" +
         "window.__kelvoPost = ((apply, handlers, key) => {\n"
         "  const command = handlers." + std::string(kCommandHandler) + ", event = handlers." + kEventHandler + ";\n"
         "  const post = command.postMessage;\n"
         "  return (handler, text) => apply(post, handler === " + js_string(kEventHandler) +
         " ? event : command, [key + text]);\n"
         "})(Reflect.apply, window.webkit.messageHandlers, " + js_string(key) + ");\n" +
         "window.__kelvoFetch = ((fetch, key) => (url, init) =>\n"
         "  fetch(url, { ...init, headers: { ...init?.headers, " + js_string(kTopFrameKeyHeader) + ": key } })"
         ")(window.fetch, " + js_string(key) + ");\n";
}

std::optional<std::string_view> text_after_key(const char* text, const std::string& key) {
  if (!text) return std::nullopt;
  std::string_view view(text);
  // An empty key is refused because every text begins with it. The result points into the caller's
  // text: with key "ab", "abping" gives "ping".
  if (key.empty() || !view.starts_with(key)) return std::nullopt;
  return view.substr(key.size());
}

}  // namespace kelvo::gtk
