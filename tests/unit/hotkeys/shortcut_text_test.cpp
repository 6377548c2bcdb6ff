/*
 * Checks two separate readings of shortcut text. shortcut_usable looks for a word that makes a
 * shortcut acceptable, while parse_shortcut turns the text into a modifier set and one key name,
 * or refuses it. They disagree both ways: "Win+X" is usable but does not parse, and "Option+X"
 * parses but is not usable. The last test ties the parser to the list of key names and shows that
 * spelling and order do not affect the value.
 */
#include "hotkeys/shortcut_text.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(ShortcutUsable, NeedsCtrlAltSuperWinOrPrintScreenSomewhere) {
  struct Case {
    const char* text;
    bool usable;
  };
  // Parts are compared as whole words, which is why "CtrlX" fails although it begins with one of
  // them.
  for (auto [text, usable] : std::initializer_list<Case>{
           {"Alt+Shift+X", true},
           {"Shift+PrintScreen", true},   // through its key
           {"PrintScreen", true},
           {"Shift+X", false},
           {"X", false},
           {"Win+X", true},               // usable, though the parser refuses it
           {" control + x", true},        // parts are trimmed and lower-cased
           {"SUPER+F5", true},
           {"Option+X", false},           // parser-only aliases do not count
           {"Cmd+X", false},
           {"CtrlX", false},
           {"", false},
       })
    EXPECT_EQ(shortcut_usable(text), usable) << text;
}

TEST(ParseShortcut, AcceptsModifierWordsAliasesAndKeyNames) {
  struct Case {
    const char* text;
    uint8_t modifiers;
    const char* key;
  };
  // Key names come back in one fixed spelling whatever the input's case: "Alt+pageup" gives
  // "PageUp". Modifiers are combined as bits, so "Ctrl+Ctrl+Z" gives the same set as "Ctrl+Z".
  for (auto [text, modifiers, key] : std::initializer_list<Case>{
           {"Alt+Shift+X", kAlt | kShift, "X"},
           {"alt+shift+x", kAlt | kShift, "X"},
           {"Shift+PrintScreen", kShift, "PrintScreen"},
           {"PrintScreen", 0, "PrintScreen"},
           {"x", 0, "X"},
           {"Ctrl+Alt+Shift+Super+F24", kCtrl | kAlt | kShift | kSuper, "F24"},
           {"Control+0", kCtrl, "0"},
           {"Option+X", kAlt, "X"},
           {"CMD+a", kSuper, "A"},
           {"command+A", kSuper, "A"},
           {"CmdOrCtrl+F1", kCtrl, "F1"},
           {"cmdorcontrol+F1", kCtrl, "F1"},
           {"CommandOrCtrl+F1", kCtrl, "F1"},
           {"COMMANDORCONTROL+F1", kCtrl, "F1"},
           {"Ctrl+Ctrl+Z", kCtrl, "Z"},         // a repeated modifier counts once
           {" Ctrl + Space ", kCtrl, "Space"},  // white space around parts
           {"Alt+insert", kAlt, "Insert"},
           {"Alt+HOME", kAlt, "Home"},
           {"Alt+End", kAlt, "End"},
           {"Alt+pageup", kAlt, "PageUp"},
           {"Alt+PageDown", kAlt, "PageDown"},
           {"Ctrl+9", kCtrl, "9"},
       }) {
    auto value = parse_shortcut(text);
    // Must stop here on a refusal, because the next lines read through value.
    ASSERT_TRUE(value) << text;
    EXPECT_EQ(value->modifiers, modifiers) << text;
    EXPECT_EQ(value->key, key) << text;
  }
}

TEST(ParseShortcut, RefusesTextsThatAreNotOneKeyAfterModifiers) {
  // White space is forgiven around parts joined by a plus but not around a lone key: " Ctrl +
  // Space " parses and " PrintScreen" does not. Function keys run from F1 to F24, so F0 and F25
  // mark both ends.
  for (const char* text : {
           "",
           "Win+X",         // "Win" is no modifier word of the parser
           "Alt+Shift",     // no key
           "Alt",
           "Alt+X+Y",       // a second key
           "X+Alt",         // modifier after the key
           "Alt++X",        // empty part
           "Alt+X+",
           "+X",
           " PrintScreen",  // a lone key has no white space around it
           "PrintScreen ",
           "Alt+F25",
           "Alt+F0",
           "Ctrl+Numpad1",
           "Ctrl+Print Screen",
           "Alt+ß",
       })
    EXPECT_FALSE(parse_shortcut(text)) << '"' << text << '"';
}

TEST(ParseShortcut, EverySpellingOfOneCombinationGivesOneValue) {
  EXPECT_EQ(parse_shortcut("control+alt+x"), parse_shortcut("Ctrl+Alt+X"));
  EXPECT_EQ(parse_shortcut("Alt+Ctrl+X"), parse_shortcut("Ctrl+Alt+X"));
  // Option and Alt set one bit, Cmd and Super another, so neither the alias nor the order survives
  // parsing.
  EXPECT_EQ(parse_shortcut("Option+Cmd+x"), parse_shortcut("Super+Alt+X"));
  EXPECT_NE(parse_shortcut("Ctrl+Alt+X"), parse_shortcut("Ctrl+Alt+Shift+X"));
  EXPECT_NE(parse_shortcut("Ctrl+X"), parse_shortcut("Ctrl+Y"));
  // Each listed name must parse back to itself, so a name added to the list without parser support
  // fails here.
  for (const auto& name : shortcut_key_names())
    EXPECT_EQ(parse_shortcut("Alt+" + name), (Shortcut{kAlt, name})) << name;
}

}  // namespace
}  // namespace kelvo
