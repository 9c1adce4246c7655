/*
 * Tests the HTML notices the shell shows in place of a page. html_escaped replaces the characters
 * HTML reads as markup or quotes and leaves other text as it is, including non-ASCII letters. The
 * unreachable and form notices show the page address and the engine's error text only in escaped
 * form, next to a link to try_now_address(). Waits and end counts are worded in seconds or
 * minutes.
 */
#include "shell/notice_page.h"

#include <gtest/gtest.h>

#include <string>

namespace telv_desktop_lib::shell {
namespace {

using std::chrono::seconds;

bool has(const std::string& page, const std::string& part) {
  return page.find(part) != std::string::npos;
}

TEST(NoticePage, EscapesWhatHtmlReads) {
  // An entity that is already escaped is escaped again, so "&amp;" becomes "&amp;amp;";
  // html_escaped does not look for existing entities.
  const std::pair<const char*, const char*> cases[] = {
      {"plain text", "plain text"},
      {"a & b", "a &amp; b"},
      {"<script>", "&lt;script&gt;"},
      {"say \"hi\"", "say &quot;hi&quot;"},
      {"it's", "it&#39;s"},
      {"&amp;", "&amp;amp;"},
      {"Verbindung fehlgeschlagen: Zeitüberschreitung",
       "Verbindung fehlgeschlagen: Zeitüberschreitung"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(html_escaped(text), escaped) << text;
}

TEST(NoticePage, TheAddressAndTheEnginesTextAreShownAsText) {
  const std::string address = "https://app.example.com/a?q=\"><script>alert(1)</script>";
  const std::string error = "Could not connect: <img src=x onerror=alert(2)>";
  const std::string pages[] = {
      unreachable_notice(address, error, seconds(8)),
      unreachable_form_notice(address, error),
  };
  for (const std::string& page : pages) {
    // The raw markup must be missing and its escaped form present, so an address or error that
    // holds tags can only show up as text.
    EXPECT_FALSE(has(page, "<script>alert")) << page;
    EXPECT_FALSE(has(page, "<img")) << page;
    EXPECT_TRUE(has(page, "q=&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;")) << page;
    EXPECT_TRUE(has(page, "Could not connect: &lt;img src=x onerror=alert(2)&gt;")) << page;
    EXPECT_TRUE(has(page, "href=\"" + try_now_address() + "\"")) << page;
  }
}

TEST(NoticePage, SaysWhenTheNextTryComes) {
  // One second takes the singular, and sixty seconds are worded as one minute.
  const std::pair<long, const char*> cases[] = {
      {1, "in 1 second,"}, {8, "in 8 seconds,"}, {60, "in 1 minute,"}};
  for (const auto& [wait, words] : cases) {
    EXPECT_TRUE(
        has(unreachable_notice("https://app.example.com/", "refused", seconds(wait)), words))
        << wait;
  }
  EXPECT_TRUE(has(page_keeps_ending_notice(3, seconds(60), "crashed"),
                  "ended 3 times within 1 minute; the last time, it crashed."));
}

}  // namespace
}  // namespace telv_desktop_lib::shell
