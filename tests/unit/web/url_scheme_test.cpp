#include "web/url_scheme.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "web/url.h"

namespace telv_desktop_lib::web {
namespace {

using Strings = std::vector<std::string>;

// The scheme read alone must be the one the full parser gives.
TEST(UrlScheme, ReadsTheSchemeAsTheParserDoes) {
  struct Case {
    std::string input;
    std::optional<std::string> scheme;
  };
  for (const Case& c : {
           Case{"telv://gmail/callback?code=abc", "telv"},
           Case{"TELV://open", "telv"},
           Case{"tElV:open", "telv"},
           Case{" \x01telv://open ", "telv"},
           Case{"te\tl\nv://open", "telv"},
           Case{"telv+x-1.2://a", "telv+x-1.2"},
           Case{"C:\\Program Files\\telv", "c"},
           Case{"telv:", "telv"},
           Case{"telv", std::nullopt},
           Case{"://open", std::nullopt},
           Case{"1telv://open", std::nullopt},
           Case{"tel v://open", std::nullopt},
           Case{"tëlv://open", std::nullopt},
           Case{"--flag=telv://open", std::nullopt},
           Case{"", std::nullopt},
       }) {
    EXPECT_EQ(url_scheme(c.input), c.scheme) << c.input;
    if (Result<Url> parsed = parse_url(c.input); parsed) {
      EXPECT_EQ(parsed->scheme(), c.scheme) << c.input;
    }
  }
}

TEST(UrlScheme, LeavesOutTheLinksOfTheGivenSchemesOnly) {
  const Strings arguments = {
      "telv://open",          "--verbose", "TELV://gmail/callback", "telvx://a",
      "https://example.com/", "",          "mailto:a@example.com"};
  EXPECT_EQ(
      without_links(arguments, Strings{"telv"}),
      (Strings{"--verbose", "telvx://a", "https://example.com/", "", "mailto:a@example.com"}));
  EXPECT_EQ(without_links(arguments, Strings{"TeLv", "mailto"}),
            (Strings{"--verbose", "telvx://a", "https://example.com/", ""}));
  EXPECT_EQ(without_links(arguments, Strings{}), arguments);
}

}  // namespace
}  // namespace telv_desktop_lib::web
