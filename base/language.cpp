#include "base/language.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ranges>
#include <vector>

#include "base/catalogue.h"
#include "base/translate.h"

#ifndef KELVO_LANGUAGES
#define KELVO_LANGUAGES ""
#endif
#ifndef KELVO_LOCALE_FROM_BIN
#define KELVO_LOCALE_FROM_BIN "../share/locale"
#endif

namespace kelvo {
namespace {

std::string chosen = "en";
// Read once in start_language(), before any thread, and only read after.
std::optional<Catalogue> catalogue;

// "de_DE.UTF-8@euro" without its code set and modifier: "de_DE".
std::string_view without_codeset(std::string_view locale) { return locale.substr(0, locale.find_first_of(".@")); }

std::string fitting(std::string_view candidate, std::span<const std::string_view> available) {
  std::string_view whole = without_codeset(candidate);
  std::string_view alone = whole.substr(0, whole.find('_'));
  if (alone == "en") return "en";
  for (std::string_view tried : {whole, alone}) {
    for (std::string_view language : available) {
      if (!tried.empty() && tried == language) return std::string(language);
    }
  }
  return "";
}

std::vector<std::string_view> compiled_languages() {
  std::vector<std::string_view> out;
  for (auto word : std::string_view(KELVO_LANGUAGES) | std::views::split(' ')) {
    if (!word.empty()) out.emplace_back(word.begin(), word.end());
  }
  return out;
}

// Catalogues sit beside the program in a build tree (build/locale) and under share/locale once
// installed, the same way the web-process extension is found.
std::string catalogue_folder() {
  std::error_code ec;
  auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  for (auto candidate : {program.parent_path() / "locale", program.parent_path() / KELVO_LOCALE_FROM_BIN}) {
    if (std::filesystem::is_directory(candidate, ec)) return candidate.lexically_normal().string();
  }
  return "";
}

}  // namespace

std::string choose_language(const EnvReader& env, std::span<const std::string_view> available) {
  auto set = [&](const char* name) {
    const char* value = env(name);
    return value && *value ? value : nullptr;
  };
  const char* locale = set("LC_ALL") ? set("LC_ALL") : set("LC_MESSAGES") ? set("LC_MESSAGES") : set("LANG");
  if (!locale || std::string_view(locale) == "C" || std::string_view(locale) == "POSIX") return "en";
  if (const char* list = set("LANGUAGE")) {
    for (auto word : std::string_view(list) | std::views::split(':')) {
      std::string found = fitting(std::string_view(word.begin(), word.end()), available);
      if (!found.empty()) return found;
    }
  }
  std::string found = fitting(locale, available);
  return found.empty() ? "en" : found;
}

std::string_view text_direction(std::string_view language) {
  for (std::string_view rtl : {"ar", "fa", "he", "ur", "yi"}) {
    if (language == rtl) return "rtl";
  }
  return "ltr";
}

void start_language() {
  std::setlocale(LC_ALL, "");
  auto available = compiled_languages();
  use_language(choose_language([](const char* name) { return std::getenv(name); }, available), catalogue_folder());
}

void use_language(std::string language, const std::string& catalogues) {
  chosen = std::move(language);
  catalogue.reset();
  if (chosen == "en") return;
  if (!catalogues.empty()) catalogue = Catalogue::read(catalogues + "/" + chosen + "/LC_MESSAGES/" + kTextDomain + ".mo");
  // What follows is for GTK's own texts (button labels), which the C library's gettext gives:
  // it translates nothing in the C locale, which is what a locale without data on this system
  // ("ar", or "de_DE.UTF-8" before it is generated) leaves; C.UTF-8 is always there.
  const char* messages = std::setlocale(LC_MESSAGES, nullptr);
  if (!messages || std::string_view(messages) == "C" || std::string_view(messages) == "POSIX") {
    std::setlocale(LC_MESSAGES, "C.UTF-8");
  }
  // LANGUAGE wins over the locale in gettext (though glibc 2.43 ignores it under C.UTF-8).
  setenv("LANGUAGE", chosen.c_str(), 1);
}

const char* _(const char* text) {
  const char* translated = catalogue ? catalogue->find(text) : nullptr;
  return translated ? translated : text;
}

const char* P_(const char* singular, const char* plural, unsigned long n) {
  const char* translated = catalogue ? catalogue->find_plural(singular, n) : nullptr;
  return translated ? translated : n == 1 ? singular : plural;
}

const std::string& ui_language() { return chosen; }

}  // namespace kelvo
