#include "shell/page_message.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace telv_desktop_lib::shell {
namespace {

using json = nlohmann::json;

TEST(PageMessage, LoneSurrogateEscapesBecomeTheReplacementCharacter) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Only real escapes count: an even run of backslashes before "u" leaves plain text, and an odd
  // run starts an escape. An escape with fewer than four hex digits is left for the JSON reader to
  // judge.
  const Case cases[] = {
      {R"("\ud800")", R"("\ufffd")"},
      {R"("\uDFFF")", R"("\ufffd")"},
      {R"("a\ud83d")", R"("a\ufffd")"},            // cut before its pair
      {R"("\ude00\ud83d")", R"("\ufffd\ufffd")"},  // pair in the wrong order
      {R"("\ud83d\ude00")", R"("\ud83d\ude00")"},  // a whole pair stays
      {R"("\ud83d\u0041")", R"("\ufffd\u0041")"},  // high, then no low
      {R"("\\ud800")", R"("\\ud800")"},            // an escaped backslash, then text
      {R"("\\\ud800")", R"("\\\ufffd")"},
      {R"("\u00e9\n\"")", R"("\u00e9\n\"")"},
      {R"("\ud8")", R"("\ud8")"},  // too short: left for the reader
      {"\"caf\xC3\xA9\"", "\"caf\xC3\xA9\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(replace_lone_surrogate_escapes(c.text), c.expected) << c.text;
  }
}

// A string call is placed in the envelope exactly as written, so its escapes arrive as call text;
// any other JSON is dumped to text first. Serializing the envelope then escapes the call's
// backslashes and quotes once more.
std::string message(const json& call) {
  return json{{"call", call.is_string() ? call.get<std::string>() : call.dump()},
              {"top", true},
              {"href", "http://127.0.0.1/a"}}
      .dump();
}

// The invoke function's call text holds the escape; a call text the page
// sent itself holds the surrogate, which the relay's JSON.stringify writes
// as an escape in the envelope.
TEST(PageMessage, ReadsALoneSurrogateInTheCallOrItsEnvelopeAsReplacementCharacter) {
  struct Case {
    std::string text;
    const char* name;
    json args;
  };
  const std::string envelope_end = R"(","top":true,"href":"http://127.0.0.1/a"})";
  // In UTF-8 the replacement character is the bytes EF BF BD, which the expected args and name
  // hold. This is true whether the surrogate sat in the call text or in the envelope.
  const Case cases[] = {
      {message(R"({"id":3,"name":"notify","args":{"title":"\ud800"}})"), "notify",
       json{{"title", "\xEF\xBF\xBD"}}},
      {R"({"call":"{\"id\":3,\"name\":\"notify\",\"args\":{\"title\":\"\ud800\"}})" + envelope_end,
       "notify", json{{"title", "\xEF\xBF\xBD"}}},
      {R"({"call":"{\"id\":3,\"name\":\"nope\udc00\",\"args\":null})" + envelope_end,
       "nope\xEF\xBF\xBD", nullptr},
  };
  for (const Case& c : cases) {
    auto read = read_page_message(c.text);
    const auto* call = std::get_if<PageMessage>(&read);
    ASSERT_NE(call, nullptr) << c.text;
    EXPECT_EQ(call->id, 3) << c.text;
    EXPECT_EQ(call->name, c.name) << c.text;
    EXPECT_EQ(call->args, c.args) << c.text;
    EXPECT_TRUE(call->top) << c.text;
    EXPECT_EQ(call->href, "http://127.0.0.1/a") << c.text;
  }
}

// Each is answered, under the call's id where one can be read.
TEST(PageMessage, UnreadableCallsKeepTheirIdForTheAnswer) {
  // The id is kept as JSON because an unreadable id is reported as it stands: text, a fraction,
  // null when it is missing, or infinity for 1e309.
  struct Case {
    std::string text;
    json id;
    const char* error;
  };
  const std::string deep = std::string(300, '[') + std::string(300, ']');
  // What is left of it under the call: arrays down to the bound, null inside.
  const json cut = json::parse(std::string(255, '[') + "null" + std::string(255, ']'));
  // With the call object as the first level, 255 arrays remain before the 256-level bound, which
  // is why the cut id holds 255 arrays around null.
  const char* too_deep = "the page call nests deeper than 256 levels";
  // The id stays readable when the args come before it or nest too deep. A lone surrogate in the
  // name does not stop the args check. Failures at the envelope level, such as a non-boolean
  // "top", a call that is not an object, or text that is not JSON, give no id.
  const Case cases[] = {
      {message(R"({"id":"x","name":"notify","args":{}})"), "x",
       "the page call's id is not an integer"},
      {message(R"({"id":1.5,"name":"notify"})"), 1.5, "the page call's id is not an integer"},
      {message(R"({"name":"notify"})"), nullptr, "the page call's id is not an integer"},
      {message(R"({"id":4,"name":7})"), 4, "the page call's name is not a text"},
      {message(R"({"id":5,"name":"notify","args":[1]})"), 5,
       "page call arguments must be an object"},
      {message(R"({"id":6,"name":"notify","args":"x"})"), 6,
       "page call arguments must be an object"},
      {R"({"call":"{\"id\":6,\"name\":\"\ud800\",\"args\":7}","top":true,"href":""})", 6,
       "page call arguments must be an object"},
      {message(R"({"id":1e309,"name":"notify"})"), std::numeric_limits<double>::infinity(),
       "the page call's id is not an integer"},
      {message(R"({"id":8,"name":"notify","args":{"title":)" + deep + "}}"), 8, too_deep},
      {message(R"({"name":"notify","args":)" + deep + R"(,"id":9})"), 9, too_deep},
      {message(R"({"id":)" + deep + "}"), cut, too_deep},
      {message(R"({"id":7,)"), nullptr, "the page call could not be read"},
      {message(R"(42)"), nullptr, "the page call could not be read"},
      {R"({"call":"{}","top":1,"href":""})", nullptr, "the page call could not be read"},
      {"not json", nullptr, "the page call could not be read"},
  };
  for (const Case& c : cases) {
    auto read = read_page_message(c.text);
    const auto* unreadable = std::get_if<UnreadableMessage>(&read);
    ASSERT_NE(unreadable, nullptr) << c.text;
    EXPECT_EQ(unreadable->id, c.id) << c.text;
    EXPECT_EQ(unreadable->error, c.error) << c.text;
  }
}

// The call object, the args object and 254 arrays make exactly 256 levels, which is the most that
// is read. -1e400 overflows a double and is kept as negative infinity instead of being refused.
TEST(PageMessage, ReadsArgumentsUpToTheBoundAndNumbersBeyondADouble) {
  const std::string at_bound = std::string(254, '[') + std::string(254, ']');
  auto read = read_page_message(
      message(R"({"id":1,"name":"notify","args":{"title":)" + at_bound + R"(,"count":-1e400}})"));
  const auto* call = std::get_if<PageMessage>(&read);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->args["title"], json::parse(at_bound));
  EXPECT_EQ(call->args["count"], -std::numeric_limits<double>::infinity());
}

TEST(PageMessage, ReplyCarriesTheIdAndTheValueOrTheError) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  EXPECT_EQ(page_reply_text(2, json(nullptr)), R"({"id":2,"ok":true,"value":null})");
  // The stray 0xFF byte in the error is replaced by U+FFFD, so the reply text is valid UTF-8.
  EXPECT_EQ(page_reply_text("x", make_error("no \xFF")),
            "{\"id\":\"x\",\"error\":\"no \xEF\xBF\xBD\",\"ok\":false}");
  // Ids the page reads as Infinity and -Infinity, as it read them in its call.
  EXPECT_EQ(page_reply_text(kInfinity, make_error("e")), R"({"id":1e999,"error":"e","ok":false})");
  EXPECT_EQ(page_reply_text(-kInfinity, make_error("e")),
            R"({"id":-1e999,"error":"e","ok":false})");
}

}  // namespace
}  // namespace telv_desktop_lib::shell
