/*
 * Checks how shell_execute_status turns a ShellExecuteW return value into a status, with system
 * texts taken from an injected SystemMessage function.
 */
#include "update/shell_execute_result.h"

#include <gtest/gtest.h>

#include <string>

namespace telv_desktop_lib {
namespace {

TEST(ShellExecuteResult, TextsByResult) {
  // This SystemMessage echoes its code, so the table shows which results are passed on to it.
  const SystemMessage system = [](int code) { return "system text " + std::to_string(code); };
  struct Case {
    std::intptr_t result;
    std::string text;  // empty: started
  };
  // 33 and 42, both above 32, count as started. 0 and 26 to 32 have fixed texts, with 27 and 31
  // sharing one and 28 to 30 another. 2, 3, 5, 8 and 11 take the system text, and the remaining
  // values shown, 1, 4 and -1, get a generic message naming the code.
  for (const Case& c : {
           Case{33, ""},
           Case{42, ""},
           Case{0, "the system is out of memory or resources"},
           Case{2, "system text 2"},
           Case{3, "system text 3"},
           Case{5, "system text 5"},
           Case{8, "system text 8"},
           Case{11, "system text 11"},
           Case{26, "a sharing violation occurred"},
           Case{27, "no application is associated with the installer"},
           Case{31, "no application is associated with the installer"},
           Case{28, "the DDE transaction failed"},
           Case{29, "the DDE transaction failed"},
           Case{30, "the DDE transaction failed"},
           Case{32, "the specified DLL was not found"},
           Case{1, "ShellExecuteW failed with code 1"},
           Case{4, "ShellExecuteW failed with code 4"},
           Case{-1, "ShellExecuteW failed with code -1"},
       }) {
    Status status = shell_execute_status(c.result, system);
    if (c.text.empty()) {
      EXPECT_TRUE(status) << c.result;
    } else {
      ASSERT_FALSE(status) << c.result;
      EXPECT_EQ(status.error().message, c.text);
    }
  }
}

}  // namespace
}  // namespace telv_desktop_lib
