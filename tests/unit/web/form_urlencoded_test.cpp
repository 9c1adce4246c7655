#include "web/form_urlencoded.h"

#include <gtest/gtest.h>

namespace telv_desktop_lib::web {
namespace {

TEST(FormUrlencoded, Parse) {
  struct Case {
    const char* input;
    FormPairs pairs;
  };
  const Case cases[] = {
      {"", {}},
      {"&&&", {}},
      {"code=abc&state=x%20y", {{"code", "abc"}, {"state", "x y"}}},
      {"a=1&a=2&", {{"a", "1"}, {"a", "2"}}},
      {"flag&=v&k=", {{"flag", ""}, {"", "v"}, {"k", ""}}},
      {"k=a=b", {{"k", "a=b"}}},
      {"q=a+b%2Bc", {{"q", "a b+c"}}},  // "+" is a space; an escaped "+" stays one
      {"%63ode=1", {{"code", "1"}}},
      {"x=%zz%4", {{"x", "%zz%4"}}},
      {"x=caf%C3%A9", {{"x", "caf\xC3\xA9"}}},
      {"x=%FF%C3", {{"x", "\xEF\xBF\xBD\xEF\xBF\xBD"}}},  // ill-formed bytes -> U+FFFD
      {"x=%C3%28", {{"x", "\xEF\xBF\xBD("}}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_form_urlencoded(c.input), c.pairs) << c.input;
}

TEST(FormUrlencoded, Serialize) {
  EXPECT_EQ(serialize_form_urlencoded({}), "");
  EXPECT_EQ(serialize_form_urlencoded({{"via", "desktop"}}), "via=desktop");
  EXPECT_EQ(serialize_form_urlencoded({{"a b", "x y"}, {"", ""}}), "a+b=x+y&=");
  EXPECT_EQ(serialize_form_urlencoded({{"k", "*-._~!'()+&=%/"}}),
            "k=*-._%7E%21%27%28%29%2B%26%3D%25%2F");
  EXPECT_EQ(serialize_form_urlencoded({{"k", "caf\xC3\xA9"}}), "k=caf%C3%A9");
}

TEST(FormUrlencoded, RoundTrips) {
  // A percent-escaped space arrives as "+": values are re-encoded, not copied.
  EXPECT_EQ(serialize_form_urlencoded(parse_form_urlencoded("state=a%20b&code=x+y")),
            "state=a+b&code=x+y");
  const FormPairs pairs = {
      {"code", "4/0Ab_c-d"}, {"scope", "email openid"}, {"e", "\xE2\x82\xAC&="}};
  EXPECT_EQ(parse_form_urlencoded(serialize_form_urlencoded(pairs)), pairs);
}

}  // namespace
}  // namespace telv_desktop_lib::web
