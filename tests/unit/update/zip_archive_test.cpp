#include "update/zip_archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"
#include "update/zip_builder.h"

namespace telv_desktop_lib {
namespace {

namespace fs = std::filesystem;
using testing::make_zip;
using testing::TempDir;
using testing::ZipEntry;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ZipArchive, UnpacksFilesAndFoldersInside) {
  TempDir dir;
  const fs::path folder = dir.path() / "out";
  fs::create_directory(folder);
  auto zip = make_zip({{"setup.exe", "MZ installer"},
                       {"docs/readme.txt", "hello"},
                       {"docs/latest", "", "readme.txt"}});
  ASSERT_TRUE(extract_zip(zip, folder));
  EXPECT_EQ(read(folder / "setup.exe"), "MZ installer");
  EXPECT_EQ(read(folder / "docs/readme.txt"), "hello");
  EXPECT_EQ(fs::read_symlink(folder / "docs/latest"), "readme.txt");
}

TEST(ZipArchive, RefusesEntriesAndLinksThatLeaveTheFolder) {
  struct Case {
    const char* name;
    std::vector<ZipEntry> entries;
  };
  for (const Case& c : {
           Case{"climbing entry", {{"../escaped.exe", "x"}}},
           Case{"nested climb", {{"a/../../escaped.exe", "x"}}},
           Case{"absolute entry", {{"/tmp/escaped.exe", "x"}}},
           Case{"link out", {{"escaped", "", "../escaped.exe"}}},
           Case{"absolute link", {{"escaped", "", "/etc"}}},
           // "here" points at the folder itself, so "here/up" would sit beside
           // "up" and point out of it.
           Case{"write through a link", {{"here", "", "."}, {"here/up", "", ".."}}},
       }) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path folder = dir.path() / "out";
    fs::create_directory(folder);
    Status status = extract_zip(make_zip(c.entries), folder);
    ASSERT_FALSE(status);
    EXPECT_FALSE(fs::exists(dir.path() / "escaped.exe"));
    EXPECT_FALSE(fs::exists(folder / "up"));
  }
}

TEST(ZipArchive, UnreadableArchiveGivesTheReadersText) {
  TempDir dir;
  auto zip = make_zip({{"setup.exe", std::string(1000, 'x')}});
  zip.resize(zip.size() / 2);
  Status status = extract_zip(zip, dir.path());
  ASSERT_FALSE(status);
  EXPECT_FALSE(status.error().message.empty());
}

}  // namespace
}  // namespace telv_desktop_lib
