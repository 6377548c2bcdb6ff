#pragma once
// Which plural form of a translated text a number takes: the C-like expression of a catalogue's
// "Plural-Forms: nplurals=N; plural=EXPR;" header, such as Arabic's six-way rule.
#include <optional>
#include <string>
#include <string_view>

namespace kelvo {

class PluralRule {
 public:
  // The rule of a catalogue's header; nullopt when it names none or cannot be read.
  static std::optional<PluralRule> from_header(std::string_view header);

  // The form for `n`, from 0 to forms() - 1.
  unsigned long form(unsigned long n) const;
  unsigned long forms() const { return forms_; }

 private:
  std::string expression_;
  unsigned long forms_ = 2;
};

}  // namespace kelvo
