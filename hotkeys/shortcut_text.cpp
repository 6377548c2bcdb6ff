/*
 * Turns shortcut text into a `Shortcut` value, and separately tells whether a text contains a word
 * that allows system-wide use. Parsing splits at "+", looks up the last part as a key and the
 * parts before it as modifiers, and gives nothing at the first part that does not fit its role.
 * The two checks are independent: "ctrl+nonsense" is usable but does not parse, while "Shift+X"
 * parses but is not usable.
 */
#include "hotkeys/shortcut_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

namespace kelvo {
namespace {

std::string_view trim(std::string_view s) {
  // The cast matters: std::isspace is undefined for negative values, which a plain char may hold
  // for non-ASCII bytes.
  auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Keeps empty parts, so "Ctrl+" gives "Ctrl" and "", and an empty text gives one empty part. The
// views point into `text` and must not outlive it.
std::vector<std::string_view> split_plus(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t plus = text.find('+', start);
    parts.push_back(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    if (plus == std::string_view::npos) return parts;
    start = plus + 1;
  }
}

// Expects a lower-cased word. Several spellings share one modifier: "cmdorctrl" counts as kCtrl,
// but "cmd" alone as kSuper.
std::optional<uint8_t> modifier_of(const std::string& word) {
  static constexpr std::array<std::pair<std::string_view, Modifier>, 12> kWords{{
      {"ctrl", kCtrl},
      {"control", kCtrl},
      {"cmdorctrl", kCtrl},
      {"cmdorcontrol", kCtrl},
      {"commandorctrl", kCtrl},
      {"commandorcontrol", kCtrl},
      {"alt", kAlt},
      {"option", kAlt},
      {"shift", kShift},
      {"super", kSuper},
      {"cmd", kSuper},
      {"command", kSuper},
  }};
  for (auto& [name, mod] : kWords)
    if (word == name) return mod;
  return std::nullopt;
}

std::vector<std::string> make_key_names() {
  std::vector<std::string> names;
  for (char c = 'A'; c <= 'Z'; ++c) names.emplace_back(1, c);
  for (char c = '0'; c <= '9'; ++c) names.emplace_back(1, c);
  for (int f = 1; f <= 24; ++f) names.push_back("F" + std::to_string(f));
  for (const char* n : {"PrintScreen", "Space", "Insert", "Home", "End", "PageUp", "PageDown", "Delete", "Pause",
                        "ScrollLock", "Tab", "Enter", "Escape", "Backspace", "Up", "Down", "Left", "Right"})
    names.emplace_back(n);
  return names;
}

// Expects a lower-cased word and returns the listed spelling, so "printscreen" becomes
// "PrintScreen".
std::optional<std::string> key_of(const std::string& word) {
  for (const auto& name : shortcut_key_names())
    if (lower(name) == word) return name;
  return std::nullopt;
}

}  // namespace

const std::vector<std::string>& shortcut_key_names() {
  // Built on the first call and kept until the program exits, so callers may hold on to the
  // reference.
  static const std::vector<std::string> names = make_key_names();
  return names;
}

bool shortcut_usable(std::string_view text) {
  static constexpr std::array<std::string_view, 6> kWords{"ctrl", "control", "alt", "super", "win", "printscreen"};
  for (auto part : split_plus(text)) {
    std::string word = lower(trim(part));
    if (std::find(kWords.begin(), kWords.end(), word) != kWords.end()) return true;
  }
  return false;
}

std::optional<Shortcut> parse_shortcut(std::string_view text) {
  auto parts = split_plus(text);
  Shortcut value;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // A lone key is taken exactly as written; with modifiers, each part is trimmed.
    std::string_view part = parts.size() == 1 ? parts[i] : trim(parts[i]);
    // Refuses an empty text as well as "Ctrl+" and "Ctrl++X".
    if (part.empty()) return std::nullopt;
    std::string word = lower(part);
    if (i + 1 < parts.size()) {
      auto mod = modifier_of(word);
      if (!mod) return std::nullopt;
      // Combining with OR makes order and repetition irrelevant: "Ctrl+Control+X" gives the same
      // value as "ctrl+x".
      value.modifiers |= *mod;
    } else {
      auto key = key_of(word);
      if (!key) return std::nullopt;
      value.key = std::move(*key);
    }
  }
  return value;
}

}  // namespace kelvo
