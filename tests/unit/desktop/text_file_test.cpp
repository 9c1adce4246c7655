/*
 * Tests the desktop text-file helpers: choosing the user configuration folder from the XDG and
 * home variables, replacing a file whole, and reading a small text file. replace_file is expected
 * to create missing folders, never leave a half-written file or its own temporaries behind, and
 * sweep up temporaries an earlier interrupted write left. read_text_file accepts only a regular
 * file, or a link to one, within a size limit.
 */
#include "desktop/text_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <fstream>

#include "support/temp_dir.h"

namespace telv_desktop_lib {
namespace {

namespace fs = std::filesystem;

// Lists the plain file names in a folder, without their paths.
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
  // XDG_CONFIG_HOME is used only when it is set, non-empty and absolute; otherwise HOME/.config is
  // used, and with HOME unset or relative there is no folder.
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
  // The shorter second content must replace the longer first one entirely, leaving no tail of the
  // old text.
  ASSERT_TRUE(replace_file(path, "first, longer content"));
  ASSERT_TRUE(replace_file(path, "second"));
  EXPECT_EQ(read_text_file(path).value(), "second");
  // The folder holding the file contains only the file, so no temporary from either write remains.
  EXPECT_EQ(names_in(path.parent_path()), std::vector<std::string>{"state.json"});
}

TEST(ReplaceFile, LeavesTheOldFileWholeWhenWritingFails) {
  testing::TempDir dir;
  const fs::path path = dir.path() / "state.json";
  ASSERT_TRUE(replace_file(path, "old"));

  // A file-size limit makes the write fail part way, as a full disk would.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the test
  // process.
  auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // A four-byte limit lets the 64-byte write below start and then fail.
  small.rlim_cur = 4;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Status written = replace_file(path, std::string(64, 'x'));
  // The limit and the signal handler are put back before any expectation, so a failure cannot
  // leave them changed for later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous_handler);

  EXPECT_FALSE(written);
  EXPECT_EQ(read_text_file(path).value(), "old");
  // No temporary from the failed write remains beside the file.
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"state.json"});
}

TEST(ReplaceFile, RemovesTemporariesAnInterruptedWriteLeftBehind) {
  testing::TempDir dir;
  const fs::path path = dir.path() / ".window-state.json";
  // Names of the file followed by a dot and six letters or digits are treated as leftover
  // temporaries.
  const char* leftovers[] = {".window-state.json.Ab12Cd", ".window-state.json.000000"};
  // Kept: only five trailing characters, a hyphen among the six, a different base name, and an
  // extra component before the suffix.
  const char* kept[] = {".window-state.json.Ab12C", ".window-state.json.Ab-2Cd",
                        "other.json.Ab12Cd", ".window-state.json.bak.Ab12Cd"};
  for (const char* name : leftovers) std::ofstream(dir.path() / name) << "partial";
  for (const char* name : kept) std::ofstream(dir.path() / name) << "not ours";
  // A folder matching the temporary pattern must survive too, so only files are removed.
  fs::create_directory(dir.path() / ".window-state.json.Dir123");

  ASSERT_TRUE(replace_file(path, "{}"));

  std::vector<std::string> expected(std::begin(kept), std::end(kept));
  expected.push_back(".window-state.json");
  expected.push_back(".window-state.json.Dir123");
  std::vector<std::string> names = names_in(dir.path());
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

TEST(ReadTextFile, ReadsARegularFileOrALinkToOne) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "state.json";
  std::ofstream(file) << "{}";
  fs::create_symlink(file, dir.path() / "link");
  EXPECT_EQ(read_text_file(file).value(), "{}");
  EXPECT_EQ(read_text_file(dir.path() / "link").value(), "{}");
  // A limit equal to the file's size (two bytes) still reads, so the limit is inclusive.
  EXPECT_EQ(read_text_file(file, 2).value(), "{}");
}

// Whatever else stands at the path is refused at once: no wait on a FIFO,
// no endless read of a device, nothing past the limit.
TEST(ReadTextFile, RefusesAnythingButASmallRegularFile) {
  testing::TempDir dir;
  struct Case {
    const char* name;
    void (*make)(const fs::path& path);
    std::size_t limit;
  };
  const Case cases[] = {
      {"missing", [](const fs::path&) {}, kTextFileLimit},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       kTextFileLimit},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       kTextFileLimit},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, kTextFileLimit},
      {"one byte over the limit", [](const fs::path& p) { std::ofstream(p) << "{} "; }, 2},
  };
  int index = 0;
  for (const Case& c : cases) {
    // Each case gets its own numbered path so nothing made by one case is seen by the next.
    const fs::path path = dir.path() / std::to_string(index++);
    c.make(path);
    EXPECT_FALSE(read_text_file(path, c.limit)) << c.name;
  }
}

}  // namespace
}  // namespace telv_desktop_lib
