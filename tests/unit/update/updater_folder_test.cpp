/*
 * Checks that make_updater_folder creates a new directory directly under the given parent, named
 * from the program name, the version, "-updater-" and six random letters or digits. A missing
 * parent makes it fail with the system's own error text.
 */
#include "update/updater_folder.h"

#include <gtest/gtest.h>

#include <set>

#include "support/temp_dir.h"
#include "update/updater_folder_name.h"

namespace telv_desktop_lib {
namespace {

TEST(UpdaterFolder, NewFolderWithSixRandomLettersOrDigits) {
  testing::TempDir temp;
  std::set<std::filesystem::path> made;
  // Twenty calls giving twenty distinct folders shows each call makes a fresh name rather than
  // reusing an existing folder.
  for (int i = 0; i < 20; ++i) {
    auto folder = make_updater_folder(temp.path(), "telv", "0.2.0-beta.1");
    ASSERT_TRUE(folder) << folder.error().message;
    EXPECT_EQ(folder->parent_path(), temp.path());
    EXPECT_TRUE(
        testing::is_updater_folder_name(folder->filename().string(), "telv-0.2.0-beta.1-updater-"));
    EXPECT_TRUE(std::filesystem::is_directory(*folder));
    made.insert(*folder);
  }
  EXPECT_EQ(made.size(), 20u);
}

TEST(UpdaterFolder, MissingParentGivesTheSystemsMessage) {
  testing::TempDir temp;
  auto folder = make_updater_folder(temp.path() / "gone", "telv", "0.2.0");
  ASSERT_FALSE(folder);
  // This is the operating system's text for ENOENT.
  EXPECT_EQ(folder.error().message, "No such file or directory");
}

}  // namespace
}  // namespace telv_desktop_lib
