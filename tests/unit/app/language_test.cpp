/*
 * Checks how a language is chosen from the environment, how texts and their plural forms are then
 * looked up in compiled catalogues, and how named places in a text are filled. choose_language
 * gets its variables through a lookup function, so its cases need no real environment.
 * use_language instead changes state that later calls of _ and P_ read, so the tests that call it
 * finish by going back to English and clearing LANGUAGE. PluralRule and Catalogue are also tested
 * directly, with damaged input that they must refuse.
 */
#include "base/language.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/plural_rule.h"
#include "base/translate.h"
#include "tests/unit/temp_folder.h"

namespace kelvo {
namespace {

// A variable missing from env is unset, which is not the same input as one present with an empty
// value.
struct LanguageCase {
  std::map<std::string, std::string> env;
  std::string expected;
};

TEST(ChooseLanguage, FollowsTheLocaleVariablesAsGettextDoes) {
  // English is not in this list, yet it is the answer whenever nothing matches. The pair pt_BR and
  // pt shows the order of matching: pt_BR.UTF-8 takes the exact entry, while pt_PT has none and
  // falls back to pt.
  const std::vector<std::string_view> available{"de", "ar", "pt_BR", "pt"};
  const std::vector<LanguageCase> cases = {
      {{}, "en"},
      {{{"LANG", "de_DE.UTF-8"}}, "de"},
      {{{"LANG", "ar"}}, "ar"},
      {{{"LANG", "ar_EG.UTF-8"}}, "ar"},
      {{{"LANG", "de_AT@euro"}}, "de"},
      {{{"LANG", "fr_FR.UTF-8"}}, "en"},
      {{{"LANG", "pt_BR.UTF-8"}}, "pt_BR"},
      {{{"LANG", "pt_PT.UTF-8"}}, "pt"},
      // LC_ALL over LC_MESSAGES over LANG; an empty variable counts as unset.
      {{{"LC_MESSAGES", "de_DE.UTF-8"}, {"LANG", "en_GB.UTF-8"}}, "de"},
      {{{"LC_ALL", "ar_SA.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}}, "ar"},
      {{{"LC_ALL", ""}, {"LANG", "de_DE.UTF-8"}}, "de"},
      {{{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, "en"},
      // LANGUAGE is a list tried in order, English included; ignored in the C locale.
      {{{"LANGUAGE", "fr:de"}, {"LANG", "en_US.UTF-8"}}, "de"},
      {{{"LANGUAGE", "en:de"}, {"LANG", "de_DE.UTF-8"}}, "en"},
      {{{"LANGUAGE", "fr"}, {"LANG", "ar"}}, "ar"},
      {{{"LANGUAGE", "de"}, {"LANG", "C"}}, "en"},
      {{{"LANGUAGE", "de"}}, "en"},
  };
  for (const auto& c : cases) {
    auto env = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      // Like getenv, this gives null for an unset variable. The pointer refers to the string
      // inside the case's own map, so it stays valid throughout the call.
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    std::string shown;
    for (const auto& [k, v] : c.env) shown += k + "=" + v + " ";
    EXPECT_EQ(choose_language(env, available), c.expected) << shown;
  }
}

// The C library's gettext weighs the process locale (glibc 2.43 ignores LANGUAGE under C.UTF-8,
// the locale a language without locale data leaves): the chosen language applies all the same.
TEST(UseLanguage, TranslatesInAnyProcessLocale) {
  for (const char* locale : {"C.UTF-8", "C"}) {
    ASSERT_TRUE(std::setlocale(LC_ALL, locale)) << locale;
    use_language("de", KELVO_TEST_CATALOGUES);
    EXPECT_STREQ(_("Options"), "Einstellungen") << locale;
    // A text the catalogue lacks comes back unchanged, so a missing translation shows the source
    // text.
    EXPECT_STREQ(_("not a text of Kelvo's"), "not a text of Kelvo's");
    use_language("en", KELVO_TEST_CATALOGUES);
    EXPECT_STREQ(_("Options"), "Options");
  }
  // Asking for German from a folder without catalogues must also leave the source text, not the
  // German loaded in the loop above.
  use_language("de", "/nonexistent");
  EXPECT_STREQ(_("Options"), "Options");
  use_language("en", "");
  unsetenv("LANGUAGE");
  std::setlocale(LC_ALL, "C");
}

TEST(UseLanguage, ATextWithANumberTakesTheLanguagesFormForIt) {
  // The two English texts are also the key of the lookup, so they must match the catalogue's entry
  // exactly, placeholder included.
  const char* one = "The desktop did not answer the screenshot request within {seconds} second.";
  const char* many = "The desktop did not answer the screenshot request within {seconds} seconds.";
  use_language("en", KELVO_TEST_CATALOGUES);
  EXPECT_STREQ(P_(one, many, 1), one);
  EXPECT_STREQ(P_(one, many, 0), many);
  // Arabic has six forms: none, one, two, a few (3-10), many (11-99), and the rest.
  use_language("ar", KELVO_TEST_CATALOGUES);
  // Indexed by position in the list of numbers below, not by the number itself: forms[3] is for 3,
  // but forms[4] is for 11 and forms[5] for 100.
  std::vector<std::string> forms;
  for (unsigned long n : {0ul, 1ul, 2ul, 3ul, 11ul, 100ul}) forms.push_back(P_(one, many, n));
  EXPECT_NE(forms[1], forms[2]);
  EXPECT_NE(forms[2], forms[3]);
  EXPECT_NE(forms[3], forms[4]);
  EXPECT_EQ(forms[1].find("{seconds}"), std::string::npos) << "one second is said without the number";
  EXPECT_EQ(std::string(P_(one, many, 103)), forms[3]) << "103 counts as a few";
  use_language("en", "");
  unsetenv("LANGUAGE");
}

// The expected forms stand in the order of the numbers in the field's name. For the Russian-style
// rule, 21 gives 0 because 21%10 is 1 and 21%100 is not 11; 11 fails that second test and ends at
// 2. For the six-form rule, 105%100 is 5, which gives 3.
TEST(PluralRule, ReadsTheCatalogueHeadersRule) {
  struct Case {
    const char* header;
    std::vector<unsigned long> forms_of_0_1_2_5_11_21_105;
  } cases[] = {
      {"Plural-Forms: nplurals=2; plural=(n != 1);\n", {1, 0, 1, 1, 1, 1, 1}},
      {"Plural-Forms: nplurals=2; plural=(n > 1);\n", {0, 0, 1, 1, 1, 1, 1}},
      {"Plural-Forms: nplurals=1; plural=0;\n", {0, 0, 0, 0, 0, 0, 0}},
      {"Plural-Forms: nplurals=6; plural=n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5;",
       {0, 1, 2, 3, 4, 4, 3}},
      // Russian-style: ones, a few, many.
      {"Plural-Forms: nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);",
       {2, 0, 1, 2, 2, 0, 2}},
  };
  for (const Case& c : cases) {
    // Another header line comes first, so the rule has to be found within the header and not just
    // at its start.
    auto rule = PluralRule::from_header(std::string("Content-Type: text/plain; charset=UTF-8\n") + c.header);
    ASSERT_TRUE(rule) << c.header;
    std::vector<unsigned long> got;
    for (unsigned long n : {0ul, 1ul, 2ul, 5ul, 11ul, 21ul, 105ul}) got.push_back(rule->form(n));
    EXPECT_EQ(got, c.forms_of_0_1_2_5_11_21_105) << c.header;
  }
  // Each of these is refused while the header is read, so a caller never holds a rule that fails
  // later in form().
  for (const char* broken : {"", "Plural-Forms: nplurals=2;", "Plural-Forms: nplurals=2; plural=n %% 0;",
                             "Plural-Forms: nplurals=2; plural=(n != 1;", "Plural-Forms: nplurals=2; plural=n / 0;"})
    EXPECT_FALSE(PluralRule::from_header(broken)) << broken;
}

TEST(Catalogue, RefusesWhatIsNotAWholeCatalogue) {
  std::ifstream in(std::string(KELVO_TEST_CATALOGUES) + "/de/LC_MESSAGES/kelvo.mo", std::ios::binary);
  std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An unreadable file gives an empty string here. Stopping at once keeps the cuts below
  // meaningful, since size() - 1 would wrap around for an empty one.
  ASSERT_GT(whole.size(), 1000u);
  testing::TempFolder dir;
  auto written = [&](const std::string& bytes) {
    std::string path = dir / "test.mo";
    // The temporary stream is closed at the end of this statement, so all bytes are in the file
    // before it is read back.
    std::ofstream(path, std::ios::binary) << bytes;
    return Catalogue::read(path);
  };
  ASSERT_TRUE(written(whole));
  EXPECT_STREQ(written(whole)->find("Options"), "Einstellungen");
  EXPECT_EQ(written(whole)->find(""), nullptr);  // the header is no translation
  EXPECT_FALSE(written(whole.substr(0, whole.size() - 1)));  // last string cut short
  // Sixteen bytes end inside the fixed header of a .mo file, before any string.
  EXPECT_FALSE(written(whole.substr(0, 16)));
  EXPECT_FALSE(written("not a catalogue at all, just text"));
  EXPECT_FALSE(Catalogue::read(dir / "missing.mo"));
}

TEST(TextDirection, ArabicRunsRightToLeft) {
  EXPECT_EQ(text_direction("ar"), "rtl");
  EXPECT_EQ(text_direction("de"), "ltr");
  EXPECT_EQ(text_direction("en"), "ltr");
}

TEST(Fill, PutsValuesWhereTheTranslationPlacesThem) {
  // Values are matched by name: here they are given in the opposite order to their places.
  EXPECT_EQ(fill("{path} kann nicht gespeichert werden: {reason}", {{"reason", "voll"}, {"path", "/a.png"}}),
            "/a.png kann nicht gespeichert werden: voll");
  EXPECT_EQ(fill("{first} and {first}", {{"first", "A"}}), "A and A");
  // A value is never read for places itself, and a place without a value stays visible.
  EXPECT_EQ(fill("Saved: {path}", {{"path", "/tmp/{reason}.png"}, {"reason", "x"}}), "Saved: /tmp/{reason}.png");
  EXPECT_EQ(fill("{missing} here", {}), "{missing} here");
  // A brace that is never closed is plain text, even when a value has the name that follows it.
  EXPECT_EQ(fill("open { brace", {{"brace", "x"}}), "open { brace");
}

}  // namespace
}  // namespace kelvo
