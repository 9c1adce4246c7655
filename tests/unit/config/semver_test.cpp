#include "config/semver.h"

#include <gtest/gtest.h>

namespace telv_desktop_lib {
namespace {

SemVer must_parse(std::string_view text) {
  auto version = parse_release_version(text);
  EXPECT_TRUE(version.ok()) << text;
  return version.ok() ? *version : SemVer{};
}

TEST(SemVer, ParsesAndWritesNormalForm) {
  struct Case {
    std::string_view input;
    std::string_view normal;
  };
  const Case cases[] = {
      {"0.1.10", "0.1.10"},
      {"v0.1.11", "0.1.11"},
      {"vv1.0.0", "1.0.0"},
      {"1.0.0-beta.2", "1.0.0-beta.2"},
      {"1.0.0-0.3.7+build.001", "1.0.0-0.3.7+build.001"},
      {"1.2.3+exp.sha.5114f85", "1.2.3+exp.sha.5114f85"},
      {"18446744073709551615.0.0", "18446744073709551615.0.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(must_parse(c.input).to_string(), c.normal) << c.input;

  SemVer running = *parse_semver("0.1.10");
  EXPECT_EQ(running.major, 0u);
  EXPECT_EQ(running.minor, 1u);
  EXPECT_EQ(running.patch, 10u);
  EXPECT_TRUE(running.pre_release.empty());
  EXPECT_TRUE(running.build.empty());
}

TEST(SemVer, RejectsWhatIsNotASemanticVersion) {
  const std::string_view cases[] = {
      "",       "1.2",        "1.2.3.4",   "01.2.3", "1.2.3-", "1.2.3-01",
      "1.2.3+", "1.2.3-a..b", "1.2.3-a_b", "1.2.x",  " 1.2.3", "18446744073709551616.0.0",
      "-1.2.3",
  };
  for (std::string_view text : cases) EXPECT_FALSE(parse_semver(text).ok()) << text;
  // Only the release reader removes a leading "v".
  EXPECT_FALSE(parse_semver("v0.1.10").ok());
  EXPECT_FALSE(parse_release_version("v").ok());
}

TEST(SemVer, OrdersByPrecedence) {
  // Each is strictly below the next.
  const std::string_view ascending[] = {
      "0.1.9",          "0.1.10-alpha", "0.1.10-alpha.1", "0.1.10-alpha.beta", "0.1.10-beta.2",
      "0.1.10-beta.11", "0.1.10-rc.1",  "0.1.10",         "0.1.10+build.1",    "0.1.11",
      "0.2.0-beta.1",   "0.2.0",        "1.0.0",
  };
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_LT(must_parse(ascending[i]), must_parse(ascending[i + 1]))
        << ascending[i] << " < " << ascending[i + 1];
  }
  EXPECT_EQ(must_parse("v0.1.10"), must_parse("0.1.10"));
  EXPECT_NE(must_parse("0.1.10+a"), must_parse("0.1.10+b"));
}

}  // namespace
}  // namespace telv_desktop_lib
