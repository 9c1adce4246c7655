/*
 * Checks extract_zip on archives built in memory by make_zip, where an entry's third field, when
 * set, makes it a link with that target and the fourth marks a folder. Files and folders are
 * unpacked under the target folder; entries whose paths leave the folder, links, and special kinds
 * are refused with a text naming the entry. The refusal tests also check that nothing but regular
 * files was left in the folder.
 */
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

// Reads the whole file as bytes; a missing file gives an empty string.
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
  // Absolute paths and ".." segments that climb above the folder are refused, and any link is
  // refused whatever its target, even one pointing at a sibling entry.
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
    // A real file sits in the folder's parent, so an entry that escaped would reach it.
    std::ofstream(dir.path() / "outside.exe") << "MZ outside";
    Status status = extract_zip(make_zip(c.entries), folder);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message, c.error);
    // Whatever was written before the refusal must be regular files only, never links.
    for (const auto& made : fs::directory_iterator(folder)) {
      EXPECT_FALSE(fs::is_symlink(made.symlink_status())) << made.path();
      EXPECT_TRUE(made.is_regular_file()) << made.path();
    }
  }
}

// Nothing but files and folders is made, whatever kind an entry claims.
TEST(ZipArchive, MakesNothingButFilesAndFolders) {
  struct Case {
    const char* name;
    unsigned kind;
    std::string error;  // none: unpacked as a file
  };
  for (const Case& c : {
           Case{"link", AE_IFLNK, "the archive entry setup.exe is a link"},
           Case{"character device", AE_IFCHR, "the archive entry setup.exe is a character device"},
           Case{"block device", AE_IFBLK, "the archive entry setup.exe is a block device"},
           Case{"socket", AE_IFSOCK, "the archive entry setup.exe is a socket"},
           Case{"unknown kind", 0030000,
                "the archive entry setup.exe is neither a file nor a folder"},
           // The ZIP reader reads a named pipe's entry as a file.
           Case{"named pipe", AE_IFIFO, ""},
       }) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path folder = dir.path() / "out";
    fs::create_directory(folder);
    ZipEntry other{"setup.exe", ""};
    // kind replaces the type bits of the entry's mode; the AE_IF* values are libarchive's file
    // type constants.
    other.kind = c.kind;
    // readme.txt comes first so the bad entry is not the first one read; symlink_status does not
    // follow links, so a dangling link would still count as existing.
    Status status = extract_zip(make_zip({{"readme.txt", "hello"}, other}), folder);
    const fs::file_status made = fs::symlink_status(folder / "setup.exe");
    if (c.error.empty()) {
      ASSERT_TRUE(status) << status.error().message;
      EXPECT_TRUE(fs::is_regular_file(made));
    } else {
      ASSERT_FALSE(status);
      EXPECT_EQ(status.error().message, c.error);
      EXPECT_FALSE(fs::exists(made));
    }
  }
}

TEST(ZipArchive, UnreadableArchiveGivesTheReadersText) {
  TempDir dir;
  auto zip = make_zip({{"setup.exe", std::string(1000, 'x')}});
  // Cutting the archive in half removes the central directory at its end; the text comes from the
  // reader, so only its presence is checked.
  zip.resize(zip.size() / 2);
  Status status = extract_zip(zip, dir.path());
  ASSERT_FALSE(status);
  EXPECT_FALSE(status.error().message.empty());
}

}  // namespace
}  // namespace telv_desktop_lib
