/*
 * Checks entry_stays_inside on archive entry names. Names that stay inside after resolving "." and
 * ".." are accepted. Escapes through "..", backslash separators, absolute roots or drive letters
 * are refused.
 */
#include "update/archive_path.h"

#include <gtest/gtest.h>

#include <string>

namespace telv_desktop_lib {
namespace {

TEST(ArchivePath, EntriesThatLeaveTheFolderAreCaught) {
  struct Case {
    std::string path;
    bool inside;
  };
  for (const Case& c : {
           // "..foo" is an ordinary name, not a parent step, so it stays inside.
           Case{"setup.exe", true},
           Case{"bin/setup.exe", true},
           Case{"bin/../setup.exe", true},
           Case{"./a/./b", true},
           Case{"a//b", true},
           Case{"..", false},
           Case{"../setup.exe", false},
           Case{"a/../../setup.exe", false},
           Case{"a\\..\\..\\setup.exe", false},
           Case{"/etc/passwd", false},
           Case{"\\Windows\\x.exe", false},
           Case{"C:\\x.exe", false},
           Case{"C:x.exe", false},
           Case{"..foo", true},
       }) {
    EXPECT_EQ(entry_stays_inside(c.path), c.inside) << c.path;
  }
}

}  // namespace
}  // namespace telv_desktop_lib
