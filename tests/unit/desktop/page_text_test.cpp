#include "desktop/page_text.h"

#include <gtest/gtest.h>

namespace telv_desktop_lib {
namespace {

TEST(CleanTrayLabel, DropsControlsClipsThenTrims) {
  const std::string letters(100, 'a');
  const std::pair<std::string, std::string> cases[] = {
      {"Open", "Open"},
      {"", "Default"},
      {"     ", "Default"},
      {" \t \t", "Default"},
      {"\x01\x1F\x7F\xC2\x80\xC2\x9F", "Default"},
      {"Line\nbreak", "Linebreak"},
      {"\xC2\xA0\xE3\x80\x80 Wide \xE2\x80\xA8", "Wide"},  // no-break, ideographic, line separator
      {std::string(61, 'x'), std::string(60, 'x')},
      // The clip comes before the trim: leading blanks count against the 60.
      {std::string(10, ' ') + letters, std::string(50, 'a')},
      {std::string(60, 'y') + "   z", std::string(60, 'y')},
      {"\xF0\x9F\x98\x80 Emoji", "\xF0\x9F\x98\x80 Emoji"},
  };
  for (const auto& [label, cleaned] : cases) {
    EXPECT_EQ(clean_tray_label(label, "Default"), cleaned) << label;
  }
}

TEST(ClipChars, CountsScalarValuesNotBytes) {
  std::string astral;
  for (int i = 0; i < 301; ++i) astral += "\xF0\x9F\x98\x80";
  EXPECT_EQ(clip_chars(astral), astral.substr(0, 1200));
  EXPECT_EQ(clip_chars(std::string(301, 'a')), std::string(300, 'a'));
  EXPECT_EQ(clip_chars("short"), "short");
}

}  // namespace
}  // namespace telv_desktop_lib
