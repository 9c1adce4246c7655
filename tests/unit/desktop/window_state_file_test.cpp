/*
 * Tests reading and writing the window-state file, a JSON object that maps each window label to a
 * record of ten values. A record may be an object with named keys or an array in the same fixed
 * order, and parse_window_state accepts the file only when every record is valid, rejecting the
 * whole text for any deviation. serialize_window_state writes the object form, and its output
 * parses back to the same table.
 */
#include "desktop/window_state_file.h"

#include <gtest/gtest.h>

namespace telv_desktop_lib {
namespace {

// The object form of a record, in the order width, height, x, y, prev_x, prev_y, maximized,
// visible, decorated, fullscreen.
constexpr const char* kRecord =
    R"({"width":1280,"height":820,"x":-10,"y":20,"prev_x":3,"prev_y":4,)"
    R"("maximized":true,"visible":false,"decorated":true,"fullscreen":false})";

// The same record as a WindowRecord, its fields given in that order.
const WindowRecord kExpected{1280, 820, -10, 20, 3, 4, true, false, true, false};

// Wraps one record text as the file's only entry, under the label "main".
std::string file_with(const std::string& record) { return R"({"main":)" + record + "}"; }

TEST(ParseWindowState, AcceptsBothRecordFormsAndTheLaterOfTwoLabels) {
  struct Case {
    const char* what;
    std::string text;
    WindowStateTable table;
  };
  // Extra keys with nested values are skipped, sizes reach the unsigned 32-bit maximum, positions
  // span the signed 32-bit range, a repeated label keeps its later record, and an empty object
  // gives an empty table.
  const Case cases[] = {
      {"object", file_with(kRecord), {{"main", kExpected}}},
      {"array",
       file_with("[1280, 820, -10, 20, 3, 4, true, false, true, false]"),
       {{"main", kExpected}}},
      {"keys in any order, unknown ones skipped",
       file_with(R"({"fullscreen":false,"extra":{"a":[1,{"b":null}]},"decorated":true,)"
                 R"("visible":false,"maximized":true,"prev_y":4,"prev_x":3,"y":20,"x":-10,)"
                 R"("height":820,"width":1280,"more":"x"})"),
       {{"main", kExpected}}},
      {"range limits",
       file_with("[4294967295, 0, -2147483648, 2147483647, 0, 0, false, true, true, false]"),
       {{"main", {4294967295u, 0, INT32_MIN, INT32_MAX, 0, 0, false, true, true, false}}}},
      {"later label wins",
       R"({"main":[1,1,1,1,1,1,true,true,true,true],"main":)" + std::string(kRecord) + "}",
       {{"main", kExpected}}},
      {"white space around",
       std::string(" \n\t") + file_with(kRecord) + "\r\n ",
       {{"main", kExpected}}},
      {"empty", "{}", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<WindowStateTable> table = parse_window_state(c.text);
    ASSERT_TRUE(table);
    EXPECT_EQ(*table, c.table);
  }
}

TEST(ParseWindowState, RejectsTheWholeFileForAnyDeviation) {
  // Cases below reject the whole file: one bad record beside a good one, a repeated key inside a
  // record, and numbers written as 1.0 or 1e3 even when whole.
  const std::pair<const char*, std::string> cases[] = {
      {"top level array", "[" + std::string(kRecord) + "]"},
      {"top level number", "1"},
      {"empty text", ""},
      {"trailing text", file_with(kRecord) + " x"},
      {"second value", file_with(kRecord) + "{}"},
      {"NUL after the object", file_with(kRecord) + std::string("\0 x", 3)},
      {"one bad record beside a good one",
       R"({"good":)" + std::string(kRecord) + R"(,"main":[1,2,3]})"},
      {"record is a number", file_with("5")},
      {"duplicate key",
       file_with(R"({"width":1,"width":1,"height":2,"x":0,"y":0,"prev_x":0,"prev_y":0,)"
                 R"("maximized":false,"visible":true,"decorated":true,"fullscreen":false})")},
      {"missing key",
       file_with(R"({"height":2,"x":0,"y":0,"prev_x":0,"prev_y":0,)"
                 R"("maximized":false,"visible":true,"decorated":true,"fullscreen":false})")},
      {"fraction", file_with("[1.5, 2, 0, 0, 0, 0, false, true, true, false]")},
      {"integral fraction", file_with("[1.0, 2, 0, 0, 0, 0, false, true, true, false]")},
      {"exponent", file_with("[1e3, 2, 0, 0, 0, 0, false, true, true, false]")},
      {"negative size", file_with("[-1, 2, 0, 0, 0, 0, false, true, true, false]")},
      {"size too large", file_with("[4294967296, 2, 0, 0, 0, 0, false, true, true, false]")},
      {"position too large", file_with("[1, 2, 2147483648, 0, 0, 0, false, true, true, false]")},
      {"position too small", file_with("[1, 2, -2147483649, 0, 0, 0, false, true, true, false]")},
      {"huge integer",
       file_with("[18446744073709551616, 2, 0, 0, 0, 0, false, true, true, false]")},
      {"boolean as number", file_with("[1, 2, 0, 0, 0, 0, 0, true, true, false]")},
      {"number as boolean", file_with("[true, 2, 0, 0, 0, 0, false, true, true, false]")},
      {"null value", file_with("[null, 2, 0, 0, 0, 0, false, true, true, false]")},
      {"string value", file_with(R"(["1", 2, 0, 0, 0, 0, false, true, true, false])")},
      {"nine values", file_with("[1, 2, 0, 0, 0, 0, false, true, true]")},
      {"eleven values", file_with("[1, 2, 0, 0, 0, 0, false, true, true, false, 1]")},
      {"nested value in array", file_with("[[1], 2, 0, 0, 0, 0, false, true, true, false]")},
      {"object under a known key",
       file_with(R"({"width":{},"height":2,"x":0,"y":0,"prev_x":0,"prev_y":0,)"
                 R"("maximized":false,"visible":true,"decorated":true,"fullscreen":false})")},
      {"comment", "/* */" + file_with(kRecord)},
      {"byte order mark", "\xEF\xBB\xBF" + file_with(kRecord)},
      {"unclosed", R"({"main":)" + std::string(kRecord)},
  };
  for (const auto& [what, text] : cases) {
    EXPECT_FALSE(parse_window_state(text)) << what;
  }
}

TEST(SerializeWindowState, WritesThePrettyFormWithoutAFinalLineFeed) {
  // A one-window table whose pretty form is spelled out below.
  const WindowStateTable table{{"main", {1280, 820, -5, 40, 0, 0, false, true, true, false}}};
  // Two spaces per level, keys in record order, and no line feed after the closing brace.
  EXPECT_EQ(serialize_window_state(table),
            "{\n"
            "  \"main\": {\n"
            "    \"width\": 1280,\n"
            "    \"height\": 820,\n"
            "    \"x\": -5,\n"
            "    \"y\": 40,\n"
            "    \"prev_x\": 0,\n"
            "    \"prev_y\": 0,\n"
            "    \"maximized\": false,\n"
            "    \"visible\": true,\n"
            "    \"decorated\": true,\n"
            "    \"fullscreen\": false\n"
            "  }\n"
            "}");
  // Parsing the written text must give back the same table.
  EXPECT_EQ(parse_window_state(serialize_window_state(table)), table);
}

}  // namespace
}  // namespace telv_desktop_lib
