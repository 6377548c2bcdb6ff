#pragma once
// The language of Kelvo's texts: one choice for the native side (gettext) and the pages.
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace kelvo {

using EnvReader = std::function<const char*(const char* name)>;

// The language to show, as gettext would pick it: the first of LC_ALL, LC_MESSAGES and LANG
// that is set names the locale ("de_DE.UTF-8"); LANGUAGE, a list ("fr:de"), comes first
// unless the locale is C or POSIX. Each candidate is tried whole ("pt_BR") and then as its
// language alone ("pt"); "en" and anything without a catalogue in `available` give "en".
std::string choose_language(const EnvReader& env, std::span<const std::string_view> available);

// Text direction of a language code: "rtl" or "ltr".
std::string_view text_direction(std::string_view language);

// Chooses the language from the environment and reads its catalogue from the installed
// share/locale (relative to the program) or, in a build tree, <build>/locale, whatever locale
// data the C library has (or how it weighs LANGUAGE); the C library's gettext is set to the same
// language for GTK's own texts. Call once, before any thread starts.
void start_language();

// Makes `language` the one _() gives, from <catalogues>/<language>/LC_MESSAGES/kelvo.mo ("en",
// or a catalogue that is not there, gives the texts as written). Before any thread starts.
void use_language(std::string language, const std::string& catalogues);

// The language chosen by start_language(); "en" before it.
const std::string& ui_language();

}  // namespace kelvo
