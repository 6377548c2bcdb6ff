/*
 * Loads a gettext .mo catalogue whole and answers lookups from that one buffer. Reading checks
 * each entry's bounds and ending first, so lookups can hand out plain C strings without checking
 * again. One bad entry refuses the whole file.
 */
#include "base/catalogue.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kelvo {
namespace {

constexpr uint32_t kMagic = 0x950412de;

}  // namespace

std::optional<Catalogue> Catalogue::read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Catalogue out;
  out.bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const std::vector<char>& b = out.bytes_;
  // The header words read below end at byte 20 (the last starts at 16).
  if (b.size() < 20) return std::nullopt;
  uint32_t magic;
  std::memcpy(&magic, b.data(), 4);
  bool swapped = magic == std::byteswap(kMagic);
  if (!swapped && magic != kMagic) return std::nullopt;
  auto word = [&](size_t at) -> std::optional<uint32_t> {
    // Comparing before subtracting keeps the unsigned difference from wrapping.
    if (at > b.size() || b.size() - at < 4) return std::nullopt;
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return swapped ? std::byteswap(v) : v;
  };
  // A string is a (length, offset) pair and must end with a NUL inside the file.
  auto text = [&](uint32_t table, uint32_t i) -> std::optional<std::string_view> {
    auto length = word(size_t{table} + 8 * size_t{i});
    auto offset = word(size_t{table} + 8 * size_t{i} + 4);
    // In a 100-byte file, offset 90 with length 9 passes if byte 99 is NUL; length 10 is refused.
    if (!length || !offset || *offset > b.size() || b.size() - *offset <= *length || b[*offset + *length] != '\0') {
      return std::nullopt;
    }
    return std::string_view(b.data() + *offset, *length);
  };
  auto count = word(8), originals = word(12), translations = word(16);
  if (!count || !originals || !translations) return std::nullopt;
  for (uint32_t i = 0; i < *count; ++i) {
    auto original = text(*originals, i), translation = text(*translations, i);
    if (!original || !translation) return std::nullopt;
    // The empty original is the catalogue's header; an empty translation means none.
    if (original->empty()) {
      out.rule_ = PluralRule::from_header(*translation);
      continue;
    }
    if (translation->empty()) continue;
    // A text with plural forms is stored as "singular\0plural", its forms NUL-separated.
    std::string_view singular = original->substr(0, original->find('\0'));
    // The stored pointer leads into bytes_, so that buffer must stay unchanged while the catalogue
    // is used.
    out.texts_.emplace(singular, translation->data());
    if (singular.size() != original->size()) out.plurals_.emplace(singular, *translation);
  }
  return out;
}

const char* Catalogue::find(std::string_view text) const {
  auto it = texts_.find(text);
  return it == texts_.end() ? nullptr : it->second;
}

const char* Catalogue::find_plural(std::string_view singular, unsigned long n) const {
  auto it = plurals_.find(singular);
  if (it == plurals_.end()) return nullptr;
  // Without a rule from the header, 1 takes form 0 and every other number form 1.
  unsigned long wanted = rule_ ? rule_->form(n) : (n == 1 ? 0 : 1);
  std::string_view forms = it->second;
  // For form 1 of "file\0files", one pass drops five characters and leaves "files"; too few forms
  // give null.
  for (unsigned long i = 0; i < wanted; ++i) {
    auto end = forms.find('\0');
    if (end == std::string_view::npos) return nullptr;
    forms.remove_prefix(end + 1);
  }
  // The result ends at the NUL after its form: a separator, or the final one checked in read.
  return forms.empty() || forms.front() == '\0' ? nullptr : forms.data();
}

}  // namespace kelvo
