#include "base/strict_json.h"

#include <set>
#include <string>
#include <vector>

namespace kelvo {
namespace {

using json = nlohmann::json;

// Builds the value like the reader's own DOM builder (the reader itself keeps no call stack),
// but stops below kJsonDepthLimit levels and, when asked, at a key that the outer object repeats.
class StrictBuilder : public nlohmann::json_sax<json> {
 public:
  // repeated: null to refuse a key the outer object repeats, else the list such keys go to
  // (the last value is kept); refuse_repeated_keys false takes them as the ordinary reader does.
  StrictBuilder(bool refuse_repeated_keys, std::set<std::string>* repeated)
      : refuse_repeated_keys_(refuse_repeated_keys), repeated_(repeated) {}

  json root;
  std::string error;

  bool null() override { return put(json(nullptr)); }
  bool boolean(bool v) override { return put(json(v)); }
  bool number_integer(number_integer_t v) override { return put(json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return put(json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return put(json(v)); }
  bool string(string_t& v) override { return put(json(std::move(v))); }
  bool binary(binary_t&) override { return refuse("binary values are not JSON"); }

  bool start_object(std::size_t) override { return open(json::object()); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(json::array()); }
  bool end_array() override { return close(); }

  bool key(string_t& k) override {
    Frame& f = frames_.back();
    if (refuse_repeated_keys_ && frames_.size() == 1 && !f.keys.insert(k).second) {
      if (!repeated_) return refuse("duplicate field `" + k + "`");
      repeated_->insert(k);
    }
    f.pending_key = k;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    error = ex.what();
    return false;
  }

 private:
  struct Frame {
    json* value;
    std::set<std::string> keys;
    std::string pending_key;
  };
  bool refuse_repeated_keys_;
  std::set<std::string>* repeated_;
  std::vector<Frame> frames_;

  bool refuse(std::string text) {
    error = std::move(text);
    return false;
  }
  json* place(json v) {
    if (frames_.empty()) {
      root = std::move(v);
      return &root;
    }
    json& parent = *frames_.back().value;
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    return &(parent[frames_.back().pending_key] = std::move(v));
  }
  bool put(json v) {
    place(std::move(v));
    return true;
  }
  bool open(json v) {
    if (frames_.size() >= kJsonDepthLimit)
      return refuse("values nested deeper than " + std::to_string(kJsonDepthLimit) + " levels");
    frames_.push_back(Frame{place(std::move(v)), {}, {}});
    return true;
  }
  bool close() {
    frames_.pop_back();
    return true;
  }
};

Result<nlohmann::json> parse_with(std::string_view text, bool refuse_repeated_keys,
                                  std::set<std::string>* repeated = nullptr) {
  StrictBuilder builder(refuse_repeated_keys, repeated);
  bool ok = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true);
  if (!ok) return fail(builder.error.empty() ? "invalid JSON" : builder.error);
  return std::move(builder.root);
}

}  // namespace

Result<nlohmann::json> parse_strict_json(std::string_view text) {
  // The reader skips a UTF-8 byte-order mark by itself; a strict reading refuses it.
  if (text.starts_with("\xEF\xBB\xBF")) return fail("byte-order mark before the JSON value");
  return parse_with(text, true);
}

Result<nlohmann::json> parse_strict_json(std::string_view text, std::set<std::string>& repeated) {
  if (text.starts_with("\xEF\xBB\xBF")) return fail("byte-order mark before the JSON value");
  return parse_with(text, true, &repeated);
}

Result<nlohmann::json> parse_page_json(std::string_view text) { return parse_with(text, false); }

}  // namespace kelvo
