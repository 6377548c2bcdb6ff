/*
 * Turns a catalogue header into a rule and works out the form for a number. The rule keeps its
 * expression as text, and each call of form() reads it again with a new Reader, which calculates
 * while it parses. Each Reader method handles one level of precedence and calls the next tighter
 * one for its operands. They share the position at_, and a nullopt from any of them fails the
 * whole reading.
 */
#include "base/plural_rule.h"

#include <cctype>
#include <cstdlib>

namespace kelvo {
namespace {

// A recursive-descent reading of gettext's plural expressions, which are C expressions over one
// variable n: ?:, ||, &&, ==, !=, <, >, <=, >=, +, -, *, /, %, !, numbers and parentheses.
// Division by zero and anything unreadable make the reading fail.
class Reader {
 public:
  Reader(std::string_view text, unsigned long n) : text_(text), n_(n) {}

  std::optional<unsigned long> whole() {
    auto value = ternary();
    skip_space();
    // Text left over fails the reading too: "n 1" stops after n.
    if (!value || at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  std::optional<unsigned long> ternary() {
    auto condition = either();
    if (!condition || !take("?")) return condition;
    auto yes = ternary();
    if (!yes || !take(":")) return std::nullopt;
    auto no = ternary();
    if (!no) return std::nullopt;
    // Both branches have been read by now, since reading is what moves at_ past them. So a
    // division by zero in the branch not chosen still fails: "n==0 ? 0 : 10/n" has no value for n
    // = 0.
    return *condition ? yes : no;
  }

  std::optional<unsigned long> either() {
    auto left = both();
    while (left && take("||")) {
      // The right side is read even when the left already decides the result, or at_ would stay in
      // front of it.
      auto right = both();
      if (!right) return std::nullopt;
      left = *left || *right;
    }
    return left;
  }

  std::optional<unsigned long> both() {
    auto left = equality();
    while (left && take("&&")) {
      auto right = equality();
      if (!right) return std::nullopt;
      left = *left && *right;
    }
    return left;
  }

  std::optional<unsigned long> equality() {
    auto left = order();
    for (;;) {
      bool equal = take("==");
      if (!left || (!equal && !take("!="))) return left;
      auto right = order();
      if (!right) return std::nullopt;
      left = equal ? *left == *right : *left != *right;
    }
  }

  std::optional<unsigned long> order() {
    auto left = sum();
    for (;;) {
      if (!left) return left;
      std::optional<unsigned long> right;
      if (take("<=")) {
        if (!(right = sum())) return std::nullopt;
        left = *left <= *right;
      } else if (take(">=")) {
        if (!(right = sum())) return std::nullopt;
        left = *left >= *right;
      } else if (take("<")) {
        if (!(right = sum())) return std::nullopt;
        left = *left < *right;
      } else if (take(">")) {
        if (!(right = sum())) return std::nullopt;
        left = *left > *right;
      } else {
        return left;
      }
    }
  }

  std::optional<unsigned long> sum() {
    auto left = product();
    for (;;) {
      bool plus = take("+");
      if (!left || (!plus && !take("-"))) return left;
      auto right = product();
      if (!right) return std::nullopt;
      // Unsigned arithmetic wraps: for n = 0, "n-1" is the largest unsigned long, not -1.
      left = plus ? *left + *right : *left - *right;
    }
  }

  std::optional<unsigned long> product() {
    auto left = negation();
    for (;;) {
      char op = take("*") ? '*' : take("/") ? '/' : take("%") ? '%' : 0;
      if (!left || !op) return left;
      auto right = negation();
      if (!right || (op != '*' && *right == 0)) return std::nullopt;
      // Operators of this level apply from left to right: "n%100/10" for n = 125 gives 25, then 2.
      left = op == '*' ? *left * *right : op == '/' ? *left / *right : *left % *right;
    }
  }

  std::optional<unsigned long> negation() {
    if (take("!")) {
      auto value = negation();
      if (!value) return std::nullopt;
      return !*value;
    }
    return primary();
  }

  std::optional<unsigned long> primary() {
    skip_space();
    if (take("(")) {
      auto value = ternary();
      if (!value || !take(")")) return std::nullopt;
      return value;
    }
    if (at_ < text_.size() && text_[at_] == 'n') {
      ++at_;
      return n_;
    }
    if (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
      unsigned long value = 0;
      while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])))
        value = value * 10 + static_cast<unsigned long>(text_[at_++] - '0');
      return value;
    }
    return std::nullopt;
  }

  // Moves past `token` only when it is next; otherwise only white space is skipped, so callers can
  // try one operator after another at the same place.
  bool take(std::string_view token) {
    skip_space();
    if (text_.substr(at_, token.size()) != token) return false;
    // "<" is not the start of "<=", "!" not of "!=", "|"/"&" stand only doubled.
    if (token.size() == 1 && at_ + 1 < text_.size() && text_[at_ + 1] == '=' &&
        (token == "<" || token == ">" || token == "!"))
      return false;
    at_ += token.size();
    return true;
  }

  void skip_space() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }

  std::string_view text_;
  unsigned long n_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<PluralRule> PluralRule::from_header(std::string_view header) {
  const std::string_view key = "Plural-Forms:";
  auto line = header.find(key);
  if (line == std::string_view::npos) return std::nullopt;
  std::string_view rest = header.substr(line + key.size());
  // The header holds one field per line; the cut keeps later fields out of the search and the
  // expression.
  rest = rest.substr(0, rest.find('\n'));
  auto nplurals = rest.find("nplurals=");
  auto plural = rest.find("plural=", nplurals == std::string_view::npos ? 0 : nplurals + 9);
  if (nplurals == std::string_view::npos || plural == std::string_view::npos) return std::nullopt;
  PluralRule rule;
  rule.forms_ = std::strtoul(std::string(rest.substr(nplurals + 9)).c_str(), nullptr, 10);
  std::string_view expression = rest.substr(plural + 7);
  // Without a ';' the expression runs to the end of the line.
  expression = expression.substr(0, expression.find(';'));
  rule.expression_ = std::string(expression);
  if (rule.forms_ == 0) return std::nullopt;
  // Trial readings turn away an empty or malformed expression here, so that form() need not report
  // errors.
  for (unsigned long n : {0ul, 1ul, 2ul, 11ul, 101ul})
    if (!Reader(rule.expression_, n).whole()) return std::nullopt;
  return rule;
}

unsigned long PluralRule::form(unsigned long n) const {
  auto value = Reader(expression_, n).whole();
  // Other numbers can still fail, as "n%(n-5)" does for 5, or give a value past the last form;
  // both fall back to form 0, which exists because forms_ is never 0.
  return value && *value < forms_ ? *value : 0;
}

}  // namespace kelvo
