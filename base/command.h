#pragma once
// One page call as the dispatcher sees it, whatever carried it (script message or
// POST to kelvo://app/ipc/NAME), and the one answer it gets.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelvo {

struct RawBody {
  std::vector<uint8_t> bytes;
  // Header names in lower case; values as received (bytes, not yet checked).
  std::map<std::string, std::string> headers;
  // Set when the request carried a JSON argument object instead of bytes: the headers
  // still count, the body is no picture.
  bool json_body = false;
};

struct CommandCall {
  std::string name;
  std::string window;                    // label of the calling window
  nlohmann::json args = nlohmann::json::object();  // the argument object of a JSON call
  std::optional<RawBody> raw;            // present for raw-body calls
};

// The bytes of an answer: owned, or a read-only view of memory that `owner` keeps alive
// (a stored screenshot, handed to its page without a copy).
struct RawBytes {
  std::vector<uint8_t> bytes;
  std::shared_ptr<const void> owner;
  std::span<const uint8_t> view;

  static RawBytes view_of(std::shared_ptr<const void> owner, std::span<const uint8_t> view) {
    return RawBytes{{}, std::move(owner), view};
  }
  std::span<const uint8_t> data() const { return owner ? view : std::span<const uint8_t>(bytes); }
};

struct CommandError {
  std::string text;
};

// A JSON value (kept in the order its fields were built), raw bytes ("shot_pixels"),
// or the plain error text.
using CommandReply = std::variant<nlohmann::ordered_json, RawBytes, CommandError>;

// Answers a call exactly once; may be called from any thread.
using Responder = std::function<void(CommandReply)>;

}  // namespace kelvo
