/*
 * Turns a raw page call into a typed copy or save request. Headers are read before the body,
 * because taking the body moves the bytes out of the call; a missing or malformed header therefore
 * leaves them in place. The first error is passed up unchanged.
 */
#include "app/raw_request.h"

#include <limits>

#include "base/translate.h"
#include "app/unsigned_text.h"

namespace kelvo {
namespace {

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds only A to Z, so the match does not depend on the process locale.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool readable_value(std::string_view value) {
  for (unsigned char c : value)
    if (!(c == '\t' || (c >= 0x20 && c <= 0x7E))) return false;
  return true;
}

}  // namespace

Result<std::string> header_text(const CommandCall& call, std::string_view name) {
  if (call.raw) {
    // An unreadable value does not end the search: a later header of the same name can still
    // supply the answer.
    for (auto& [key, value] : call.raw->headers)
      if (same_name(key, name) && readable_value(value)) return value;
  }
  return fail("Missing " + std::string(name) + ".");
}

Result<uint32_t> header_u32(const CommandCall& call, std::string_view name) {
  auto text = header_text(call, name);
  if (!text) return fail(text.error());
  auto number = parse_unsigned(*text, std::numeric_limits<uint32_t>::max());
  if (!number) return fail(number.error());
  return static_cast<uint32_t>(*number);
}

Result<std::vector<uint8_t>> take_body(CommandCall& call) {
  if (!call.raw || call.raw->json_body) return fail(_("No picture received."));
  // Call this once per request, since the bytes now belong to the caller.
  return std::move(call.raw->bytes);
}

Result<void> check_rgba_length(uint32_t width, uint32_t height, std::size_t length) {
  // The largest sides give nearly 2^66, too much for 64 bits. A 1920 by 1080 picture needs exactly
  // 8294400 bytes, and a zero side matches only an empty body.
  unsigned __int128 needed = static_cast<unsigned __int128>(width) * 4u * height;
  if (needed != static_cast<unsigned __int128>(length)) return fail(_("The picture is incomplete."));
  return {};
}

Result<CopyRequest> read_copy_request(CommandCall& call) {
  auto width = header_u32(call, "x-width");
  if (!width) return fail(width.error());
  auto height = header_u32(call, "x-height");
  if (!height) return fail(height.error());
  auto body = take_body(call);
  if (!body) return fail(body.error());
  if (auto ok = check_rgba_length(*width, *height, body->size()); !ok) return fail(ok.error());
  return CopyRequest{*width, *height, std::move(*body)};
}

Result<SaveRequest> read_save_request(CommandCall& call) {
  auto ext = header_text(call, "x-ext");
  if (!ext) return fail(ext.error());
  auto name = header_text(call, "x-name");
  if (!name) return fail(name.error());
  auto body = take_body(call);
  if (!body) return fail(body.error());
  return SaveRequest{std::move(*ext), std::move(*name), std::move(*body)};
}

}  // namespace kelvo
