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
  auto zip = make_zip(
      {{"setup.exe", "MZ installer"}, {"docs/", "", "", true}, {"docs/readme.txt", "hello"}});
  ASSERT_TRUE(extract_zip(zip, folder));
  EXPECT_EQ(read(folder / "setup.exe"), "MZ installer");
  EXPECT_TRUE(fs::is_directory(folder / "docs"));
  EXPECT_EQ(read(folder / "docs/readme.txt"), "hello");
}

TEST(ZipArchive, RefusesEntriesThatLeaveTheFolderAndLinks) {
  struct Case {
    std::vector<ZipEntry> entries;
    std::string error;
  };
  for (const Case& c : {
           Case{{{"../escaped.exe", "x"}},
                "the archive entry ../escaped.exe leaves the update folder"},
           Case{{{"a/../../escaped.exe", "x"}},
                "the archive entry a/../../escaped.exe leaves the update folder"},
           Case{{{"/tmp/escaped.exe", "x"}},
                "the archive entry /tmp/escaped.exe leaves the update folder"},
           Case{{{"escaped", "", "../escaped.exe"}}, "the archive entry escaped is a link"},
           Case{{{"latest", "", "setup.exe"}, {"setup.exe", "MZ"}},
                "the archive entry latest is a link"},
           // Each link's text stays inside; followed one after another they
           // reach the folder's parent.
           Case{{{"c", "", "."}, {"e", "", "c/.."}, {"setup.exe", "", "e/outside.exe"}},
                "the archive entry c is a link"},
       }) {
    SCOPED_TRACE(c.error);
    TempDir dir;
    const fs::path folder = dir.path() / "out";
    fs::create_directory(folder);
    std::ofstream(dir.path() / "outside.exe") << "MZ outside";
    Status status = extract_zip(make_zip(c.entries), folder);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message, c.error);
    for (const auto& made : fs::directory_iterator(folder)) {
      EXPECT_FALSE(fs::is_symlink(made.symlink_status())) << made.path();
      EXPECT_TRUE(made.is_regular_file()) << made.path();
    }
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
