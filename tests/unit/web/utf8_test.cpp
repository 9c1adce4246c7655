/*
 * Checks the UTF-8 helpers against fixed byte strings: whether each input is valid, how it is
 * repaired, and how text is counted and clipped by scalar value.
 */
#include "web/utf8.h"

#include <gtest/gtest.h>

namespace telv_desktop_lib::web {
namespace {

TEST(Utf8, ValidityAndReplacement) {
  struct Case {
    std::string_view input;
    bool valid;
    std::string_view repaired;
  };
  // The expected repairs show how many replacement sequences each input gets: the overlong,
  // surrogate and out-of-range forms get one per byte, while a truncated sequence collapses to a
  // single replacement.
  const Case cases[] = {
      {"plain", true, "plain"},
      {"caf\xC3\xA9", true, "caf\xC3\xA9"},
      {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: two lone bytes
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"a\xE2\x82", false, "a\xEF\xBF\xBD"},  // truncated: one maximal subpart
      {"\xF4\x90\x80\x80", false,
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"\xFF", false, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.input), c.valid) << c.input;
    EXPECT_EQ(to_valid_utf8(c.input), c.repaired) << c.input;
  }
}

TEST(Utf8, CountsAndClipsScalarValuesNotBytes) {
  // The text takes 1+2+4+1 = 8 bytes for 4 scalar values, so a clip of 2 keeps 3 bytes and a clip
  // of 3 keeps 7; a limit above the count returns the text whole.
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80z";  // a, e-acute, emoji, z
  EXPECT_EQ(count_scalar_values(text), 4u);
  EXPECT_EQ(clip_to_scalar_values(text, 0), "");
  EXPECT_EQ(clip_to_scalar_values(text, 2), "a\xC3\xA9");
  EXPECT_EQ(clip_to_scalar_values(text, 3), "a\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(clip_to_scalar_values(text, 10), text);
}

}  // namespace
}  // namespace telv_desktop_lib::web
