#include "shell/page_json.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace telv_desktop_lib::shell {
namespace {

using json = nlohmann::json;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

std::string nested(std::size_t depth, const std::string& inside = "") {
  return std::string(depth, '[') + inside + std::string(depth, ']');
}

TEST(PageJson, ReadsWhatTheLibraryReads) {
  for (const char* text :
       {R"({"id":1,"name":"n","args":{"labels":["a",{"b":null}],"x":-2.5}})", R"({"a":1,"a":2})",
        "[]", R"("\u00e9")", "18446744073709551615", "-9223372036854775808", "1e-400"}) {
    const PageJson read = read_page_json(text);
    EXPECT_EQ(read.value, json::parse(text)) << text;
    EXPECT_FALSE(read.too_deep) << text;
  }
}

TEST(PageJson, RefusesWhatIsNotJson) {
  for (const char* text :
       {"", "[1,", "[1e400", "{\"a\":1}x", "01e400", "[1e400-1]", "tru1e400", "\"1e400", "[--1]"}) {
    EXPECT_TRUE(read_page_json(text).value.is_discarded()) << text;
  }
}

TEST(PageJson, LeavesOutWhatIsNestedPastTheBound) {
  struct Case {
    std::string text;
    json value;
    bool too_deep;
  };
  // What stands at the bound when the rest is left out: arrays down to it, null inside.
  const json cut = json::parse(nested(kMaxPageJsonDepth, "null"));
  const std::string deep_objects = [] {
    std::string text;
    for (int i = 0; i < 200000; ++i) text += R"({"a":)";
    return text + "1" + std::string(200000, '}');
  }();
  std::string cut_objects = "null";
  for (std::size_t i = 0; i < kMaxPageJsonDepth; ++i) cut_objects = R"({"a":)" + cut_objects + "}";
  const Case cases[] = {
      {nested(kMaxPageJsonDepth), json::parse(nested(kMaxPageJsonDepth)), false},
      {nested(kMaxPageJsonDepth + 1), cut, true},
      {"[1," + nested(kMaxPageJsonDepth, "2") + ",3]",
       json::parse("[1," + nested(kMaxPageJsonDepth - 1, "null") + ",3]"), true},
      // Far past the bound, with no deeper stack, and what follows still counts.
      {R"({"args":)" + nested(200000) + R"(,"id":7})",
       {{"args", json::parse(nested(kMaxPageJsonDepth - 1, "null"))}, {"id", 7}},
       true},
      {deep_objects, json::parse(cut_objects), true},
  };
  for (const Case& c : cases) {
    const PageJson read = read_page_json(c.text);
    const std::string shown = c.text.substr(0, 40);
    EXPECT_EQ(read.value.dump(), c.value.dump()) << shown;
    EXPECT_EQ(read.too_deep, c.too_deep) << shown;
  }
}

TEST(PageJson, ANumberBeyondADoubleIsAnInfinity) {
  struct Case {
    std::string text;
    json value;
  };
  const Case cases[] = {
      {"1e400", kInfinity},
      {"-1e400", -kInfinity},
      {"1" + std::string(400, '0'), kInfinity},
      {"2" + std::string(308, '0'), kInfinity},  // 309 digits, no exponent
      // 308 digits always fit.
      {"[1e400," + std::string(308, '9') + "]", {kInfinity, json::parse(std::string(308, '9'))}},
      {R"([1e400,2,-1E+999,1.5,18446744073709551616])",
       {kInfinity, 2, -kInfinity, 1.5, 1.8446744073709552e19}},
      // Numbers inside strings are text; an escaped quote does not end the string.
      {R"({"1e400":"a\"1e400","b":1e400})", {{"1e400", "a\"1e400"}, {"b", kInfinity}}},
      // Numbers in what is left out still count: the infinity lands on the id.
      {R"({"args":)" + nested(300, "1e400,5") + R"(,"id":1e309,"n":4})",
       {{"args", json::parse(nested(kMaxPageJsonDepth - 1, "null"))}, {"id", kInfinity}, {"n", 4}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_page_json(c.text).value, c.value) << c.text.substr(0, 40);
  }
}

}  // namespace
}  // namespace telv_desktop_lib::shell
