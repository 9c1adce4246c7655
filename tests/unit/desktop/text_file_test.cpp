#include "desktop/text_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>

#include "support/temp_dir.h"

namespace telv_desktop_lib {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

TEST(UserConfigFolder, PrefersAnAbsoluteXdgConfigHome) {
  struct Case {
    const char* xdg;
    const char* home;
    std::optional<fs::path> folder;
  };
  const Case cases[] = {
      {"/x/config", "/home/u", fs::path("/x/config")},
      {nullptr, "/home/u", fs::path("/home/u/.config")},
      {"", "/home/u", fs::path("/home/u/.config")},
      {"relative", "/home/u", fs::path("/home/u/.config")},
      {nullptr, nullptr, std::nullopt},
      {nullptr, "relative", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(user_config_folder(c.xdg, c.home), c.folder)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}

TEST(ReplaceFile, CreatesTheFoldersAndReplacesTheWholeContent) {
  testing::TempDir dir;
  const fs::path path = dir.path() / "a" / "b" / "state.json";
  ASSERT_TRUE(replace_file(path, "first, longer content"));
  ASSERT_TRUE(replace_file(path, "second"));
  EXPECT_EQ(read_text_file(path).value(), "second");
  EXPECT_EQ(names_in(path.parent_path()), std::vector<std::string>{"state.json"});
}

TEST(ReplaceFile, LeavesTheOldFileWholeWhenWritingFails) {
  testing::TempDir dir;
  const fs::path path = dir.path() / "state.json";
  ASSERT_TRUE(replace_file(path, "old"));

  // A file-size limit makes the write fail part way, as a full disk would.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Status written = replace_file(path, std::string(64, 'x'));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous_handler);

  EXPECT_FALSE(written);
  EXPECT_EQ(read_text_file(path).value(), "old");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"state.json"});
}

TEST(ReadTextFile, FailsForAMissingFile) {
  testing::TempDir dir;
  EXPECT_FALSE(read_text_file(dir.path() / "missing"));
}

}  // namespace
}  // namespace telv_desktop_lib
