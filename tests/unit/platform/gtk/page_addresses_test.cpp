/*
 * Checks, by literal input and expected output, the functions that turn page addresses into bundle
 * paths and command names, choose content types, and vet or quote text bound for page script. The
 * tests share no state and need no window or main loop, so they can run in any order.
 */
#include "platform/gtk/page_addresses.h"

#include <gtest/gtest.h>

namespace kelvo::gtk {
namespace {

// Query and fragment are dropped, so bridge.js?v=2#top maps to bridge.js. Percent escapes count as
// what they stand for: %20 comes out as a space, while %2e%2e, %2F and %00 are refused. Command
// addresses under ipc/ have no bundle path either.
TEST(PageAddresses, PageFilesMapIntoTheBundleAndNothingElseDoes) {
  struct Case {
    const char* uri;
    std::optional<std::string> path;
  } cases[] = {
      {"kelvo://app/index.html", "/com/maelwick/kelvo/pages/index.html"},
      {"kelvo://app/shared/bridge.js?v=2#top", "/com/maelwick/kelvo/pages/shared/bridge.js"},
      {"kelvo://app/app/my%20file.css", "/com/maelwick/kelvo/pages/app/my file.css"},
      {"kelvo://app/", std::nullopt},
      {"kelvo://app/shared/", std::nullopt},
      {"kelvo://app/../secret", std::nullopt},
      {"kelvo://app/shared/../../x", std::nullopt},
      {"kelvo://app/%2e%2e/x", std::nullopt},
      {"kelvo://app/a%2Fb", std::nullopt},
      {"kelvo://app/a//b", std::nullopt},
      {"kelvo://app/a%00b", std::nullopt},
      {"kelvo://app/ipc/get_state", std::nullopt},
      {"kelvo://other/index.html", std::nullopt},
      {"https://app/index.html", std::nullopt},
  };
  for (auto& c : cases) EXPECT_EQ(page_resource_path(c.uri), c.path) << c.uri;
}

TEST(PageAddresses, CommandNamesComeFromTheIpcFolderOnly) {
  EXPECT_EQ(ipc_command_name("kelvo://app/ipc/copy_shot"), "copy_shot");
  EXPECT_EQ(ipc_command_name("kelvo://app/ipc/shot_pixels?x=1"), "shot_pixels");
  EXPECT_EQ(ipc_command_name("kelvo://app/ipc/"), std::nullopt);
  // A name is a single path segment, so a further slash makes the address no command at all.
  EXPECT_EQ(ipc_command_name("kelvo://app/ipc/a/b"), std::nullopt);
  EXPECT_EQ(ipc_command_name("kelvo://app/index.html"), std::nullopt);
  EXPECT_EQ(ipc_command_name("kelvo://evil/ipc/copy_shot"), std::nullopt);
}

TEST(PageAddresses, OnlyKelvoAppIsHome) {
  EXPECT_TRUE(is_app_address("kelvo://app/about.html"));
  // The host must match in full; application merely begins with app.
  EXPECT_FALSE(is_app_address("kelvo://application/x"));
  EXPECT_FALSE(is_app_address("https://maelwick.example/"));
  EXPECT_FALSE(is_app_address("about:blank"));
}

TEST(PageAddresses, ContentTypesByExtension) {
  EXPECT_EQ(content_type_for("/x/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(content_type_for("/x/app.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_for("/x/a.css"), "text/css; charset=utf-8");
  EXPECT_EQ(content_type_for("/x/logo.svg"), "image/svg+xml");
  EXPECT_EQ(content_type_for("/x/logo-192.png"), "image/png");
  EXPECT_EQ(content_type_for("/x/README"), "application/octet-stream");
}

TEST(PageAddresses, EventNames) {
  for (auto* good : {"claim", "shot-end", "a/b:c_d-9"}) EXPECT_TRUE(valid_event_name(good)) << good;
  for (auto* bad : {"", "a b", "x);alert(1", "é", "a.b"}) EXPECT_FALSE(valid_event_name(bad)) << bad;
}

TEST(PageAddresses, ScriptStringsCannotEscapeTheirQuotes) {
  EXPECT_EQ(js_string("main"), "\"main\"");
  EXPECT_EQ(js_string("a\"b\\c\n"), "\"a\\\"b\\\\c\\n\"");
  // Escaping the < alone is enough to keep an HTML parser from seeing a closing script tag, so the
  // > stays as it is.
  EXPECT_EQ(js_string("</script>"), "\"\\u003c/script>\"");
  // E2 80 A8 is U+2028, which JavaScript before ES2019 took for a line end inside a string
  // literal.
  EXPECT_EQ(js_string("x\xE2\x80\xA8y"), "\"x\\u2028y\"");
}

}  // namespace
}  // namespace kelvo::gtk
