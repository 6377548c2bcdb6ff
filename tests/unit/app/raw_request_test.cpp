/*
 * Checks how copy and save requests are read from headers and a raw body, and how a window label
 * becomes an editor index. The request tests flatten each result to one string, either the values
 * read or the error text, so one comparison covers success and failure. Because reading stops at
 * the first problem, the error also proves the order: width, height and body for a copy;
 * extension, name and body for a save.
 */
#include "app/raw_request.h"

#include <gtest/gtest.h>

#include "app/editor_label.h"

namespace kelvo {
namespace {

// The json_body flag, not the empty body, is what leads to "No picture received.": a 0x0 copy with
// no bytes and the flag unset is accepted.
CommandCall raw_call(std::map<std::string, std::string> headers, std::vector<uint8_t> body, bool json_body = false) {
  CommandCall c;
  c.name = "copy_shot";
  c.window = "overlay-0";
  c.raw = RawBody{std::move(body), std::move(headers), json_body};
  return c;
}

// A success reads as width, height and byte count, for example "2x2 16".
std::string copy_outcome(CommandCall c) {
  auto r = read_copy_request(c);
  if (!r) return r.error();
  return std::to_string(r->width) + "x" + std::to_string(r->height) + " " + std::to_string(r->rgba.size());
}

TEST(RawRequest, CopyHeadersAndBodyAreCheckedInOrder) {
  // A 2x2 picture takes 2 * 2 * 4 = 16 bytes, so fifteen is one short. The huge case below would
  // need more bytes than 64 bits can count, and must still be refused rather than wrap round to a
  // size that matches.
  std::vector<uint8_t> sixteen(16), fifteen(15);
  struct {
    const char* what;
    CommandCall call;
    const char* outcome;
  } cases[] = {
      {"accepted", raw_call({{"x-width", "2"}, {"x-height", "2"}}, sixteen), "2x2 16"},
      {"names in any case, a plus sign", raw_call({{"X-Width", "+2"}, {"X-HEIGHT", "02"}}, sixteen), "2x2 16"},
      {"one byte short", raw_call({{"x-width", "2"}, {"x-height", "2"}}, fifteen), "The picture is incomplete."},
      {"height missing", raw_call({{"x-width", "2"}}, sixteen), "Missing x-height."},
      {"width before height", raw_call({}, sixteen), "Missing x-width."},
      {"letter in width", raw_call({{"x-width", "2a"}}, sixteen), "invalid digit found in string"},
      {"empty width", raw_call({{"x-width", ""}, {"x-height", "2"}}, sixteen),
       "cannot parse integer from empty string"},
      {"only a plus", raw_call({{"x-width", "+"}, {"x-height", "2"}}, sixteen), "invalid digit found in string"},
      {"a minus", raw_call({{"x-width", "-2"}, {"x-height", "2"}}, sixteen), "invalid digit found in string"},
      {"space inside", raw_call({{"x-width", " 2"}, {"x-height", "2"}}, sixteen), "invalid digit found in string"},
      {"above 32 bits", raw_call({{"x-width", "4294967296"}, {"x-height", "2"}}, sixteen),
       "number too large to fit in target type"},
      {"too large before a letter", raw_call({{"x-width", "99999999999x"}, {"x-height", "2"}}, sixteen),
       "number too large to fit in target type"},
      {"not visible ASCII counts as missing", raw_call({{"x-width", "2\xC3\xA9"}, {"x-height", "2"}}, sixteen),
       "Missing x-width."},
      {"a tab is visible enough", raw_call({{"x-width", "\t2"}, {"x-height", "2"}}, sixteen),
       "invalid digit found in string"},
      {"JSON body after both headers", raw_call({{"x-width", "2"}, {"x-height", "2"}}, {}, true),
       "No picture received."},
      {"huge sizes never match", raw_call({{"x-width", "4294967295"}, {"x-height", "4294967295"}}, {}),
       "The picture is incomplete."},
      {"zero by zero with no bytes", raw_call({{"x-width", "0"}, {"x-height", "0"}}, {}), "0x0 0"},
  };
  for (auto& c : cases) EXPECT_EQ(copy_outcome(c.call), c.outcome) << c.what;

  // This call has no raw part. Its x-width sits in the JSON arguments, which are not searched for
  // headers, so the width is already missing.
  CommandCall json_call{"copy_shot", "overlay-0", {{"x-width", "2"}}, std::nullopt};
  EXPECT_EQ(copy_outcome(json_call), "Missing x-width.");
}

TEST(RawRequest, SaveReadsExtensionThenNameThenBody) {
  auto outcome = [](CommandCall c) -> std::string {
    auto r = read_save_request(c);
    if (!r) return r.error();
    return r->ext + "|" + r->name + "|" + std::to_string(r->file.size());
  };
  // The extension comes back as it was sent: JPG is not turned into jpg here.
  EXPECT_EQ(outcome(raw_call({{"x-ext", "JPG"}, {"x-name", "Kelvo 1"}}, {1, 2, 3})), "JPG|Kelvo 1|3");
  EXPECT_EQ(outcome(raw_call({{"x-name", "Kelvo 1"}}, {1})), "Missing x-ext.");
  EXPECT_EQ(outcome(raw_call({{"x-ext", "png"}}, {1})), "Missing x-name.");
  EXPECT_EQ(outcome(raw_call({{"x-ext", "png"}, {"x-name", "a"}}, {}, true)), "No picture received.");
  EXPECT_EQ(outcome(CommandCall{"save_shot", "overlay-0", nlohmann::json::object(), std::nullopt}), "Missing x-ext.");
}

// The rest of the label must be a whole decimal number with at most a leading plus.
// 18446744073709551615 is the largest 64-bit value; one more is refused instead of wrapping to 0.
// A trailing space or a capital O is refused too.
TEST(EditorLabel, OnlyOverlayFollowedByAnUnsignedNumber) {
  EXPECT_EQ(editor_index("overlay-0"), 0u);
  EXPECT_EQ(editor_index("overlay-+2"), 2u);
  EXPECT_EQ(editor_index("overlay-18446744073709551615"), 18446744073709551615u);
  for (const char* label : {"main", "about", "overlay-", "overlay-+", "overlay-a", "overlay--1", "overlay-1 ",
                            "overlay-18446744073709551616", "Overlay-1"})
    EXPECT_EQ(editor_index(label), Result<uint64_t>(fail("Not an editor window."))) << label;
}

}  // namespace
}  // namespace kelvo
