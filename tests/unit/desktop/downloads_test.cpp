#include "desktop/downloads.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "desktop/desktop_app.h"
#include "support/temp_dir.h"
#include "web/utf8.h"

namespace telv_desktop_lib {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

void touch(const fs::path& path) { std::ofstream(path) << "x"; }

TEST(DownloadName, IsTheLastNormalComponentAsText) {
  struct Case {
    fs::path proposed;
    std::string name;
  };
  const Case cases[] = {
      {"/home/someone/report.pdf", "report.pdf"},
      {"/home/someone/../../etc/passwd", "passwd"},
      {"report.pdf", "report.pdf"},
      {"/home/someone/", "download"},
      {"/home/someone/..", "download"},
      {"/home/someone/.", "download"},
      {"/", "download"},
      {"", "download"},
      {"/tmp/a\\..\\b.txt", "a\\..\\b.txt"},
      {"/tmp/\xFF"
       "caf\xC3\xA9.txt",
       "\xEF\xBF\xBD"
       "caf\xC3\xA9.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(download_name(c.proposed), c.name) << c.proposed;
}

TEST(SplitName, SplitsAtTheLastDotThatDoesNotLead) {
  struct Case {
    const char* name;
    const char* stem;
    const char* extension;
  };
  const Case cases[] = {
      {"report.pdf", "report", ".pdf"},
      {"archive.tar.gz", "archive.tar", ".gz"},
      {"README", "README", ""},
      {".env", ".env", ""},
      {".config.json", ".config", ".json"},
      {"notes.", "notes", "."},
  };
  for (const Case& c : cases) {
    const NameParts parts = split_name(c.name);
    EXPECT_EQ(parts.stem, c.stem) << c.name;
    EXPECT_EQ(parts.extension, c.extension) << c.name;
  }
}

TEST(FreePath, CountsFromTwoFillsGapsAndSkipsWhatIsThere) {
  struct Case {
    const char* name;
    std::vector<const char*> present;
    const char* chosen;
  };
  const Case cases[] = {
      {"report.pdf", {}, "report.pdf"},
      {"report.pdf", {"report.pdf"}, "report (2).pdf"},
      {"report.pdf", {"report.pdf", "report (2).pdf"}, "report (3).pdf"},
      {"a.txt", {"a.txt", "a (3).txt"}, "a (2).txt"},
      {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar (2).gz"},
      {"README", {"README", "README (2)"}, "README (3)"},
      {".env", {".env"}, ".env (2)"},
      {".config.json", {".config.json"}, ".config (2).json"},
      {"notes.", {"notes."}, "notes (2)."},
      {"download", {"download"}, "download (2)"},
  };
  for (const Case& c : cases) {
    testing::TempDir folder;
    for (const char* present : c.present) touch(folder.path() / present);
    EXPECT_EQ(free_path(folder.path(), c.name, {}, query_entry), folder.path() / c.chosen)
        << c.name;
  }
}

TEST(FreePath, AFolderADanglingLinkAndAReservedPathAreTaken) {
  testing::TempDir folder;
  fs::create_directory(folder.path() / "report.pdf");
  fs::create_symlink(folder.path() / "gone" / "target.pdf", folder.path() / "report (2).pdf");
  const std::set<fs::path> reserved{folder.path() / "report (3).pdf"};
  EXPECT_EQ(free_path(folder.path(), "report.pdf", reserved, query_entry),
            folder.path() / "report (4).pdf");
}

TEST(FreePath, ShortensLongNamesAtACharacterBoundarySoTheSearchEnds) {
  testing::TempDir folder;
  std::string stem;
  for (int i = 0; i < 150; ++i) stem += "\xC3\xA9";  // 300 bytes
  const std::string name = stem + ".txt";
  std::vector<fs::path> chosen;
  for (int i = 0; i < 3; ++i) {
    chosen.push_back(free_path(folder.path(), name, {}, query_entry));
    touch(chosen.back());
  }
  for (const fs::path& path : chosen) {
    const std::string file = path.filename().string();
    EXPECT_LE(file.size(), 255u) << file;
    EXPECT_TRUE(web::is_valid_utf8(file)) << file;
    EXPECT_EQ(path.parent_path(), folder.path());
  }
  EXPECT_TRUE(chosen[0].filename().string().ends_with("\xC3\xA9.txt"));
  EXPECT_TRUE(chosen[1].filename().string().ends_with(" (2).txt"));
  EXPECT_TRUE(chosen[2].filename().string().ends_with(" (3).txt"));
}

TEST(FreePath, AnExtensionThatLeavesNoRoomIsCutWithTheStem) {
  const std::string name = "." + std::string(300, 'x');  // a stem of "." alone
  const std::string taken_name = "a." + std::string(300, 'x');
  EXPECT_EQ(free_path("/d", name, {}, query_entry), fs::path("/d") / name.substr(0, 255));
  const auto taken_once = [calls = 0](const fs::path&) mutable {
    return calls++ == 0 ? Entry::kTaken : Entry::kFree;
  };
  EXPECT_EQ(free_path("/d", taken_name, {}, taken_once),
            fs::path("/d") / (taken_name.substr(0, 251) + " (2)"));
}

TEST(FreePath, AFolderThatCannotBeSearchedEndsTheSearchAtOnce) {
  int queries = 0;
  const auto unknown = [&](const fs::path&) {
    ++queries;
    return Entry::kUnknown;
  };
  EXPECT_EQ(free_path("/nowhere", "a.txt", {}, unknown), fs::path("/nowhere/a.txt"));
  EXPECT_EQ(queries, 1);
}

// Requested downloads through the main window's hook.
class DownloadHookTest : public ::testing::Test {
 protected:
  void SetUp() override { desktop_.test.backend->set_download_dir(downloads_.path()); }

  fs::path request(const fs::path& proposed) {
    shell::DownloadEvent event =
        shell::DownloadRequested{web::parse_url("https://app.example.com/r").value(), proposed};
    EXPECT_TRUE(desktop_.main_options().on_download(event));
    return std::get<shell::DownloadRequested>(event).destination;
  }
  bool finish(const fs::path& destination, bool success) {
    shell::DownloadEvent event = shell::DownloadFinished{
        web::parse_url("https://app.example.com/r").value(),
        success ? std::optional<fs::path>(destination) : std::nullopt, success, destination};
    return desktop_.main_options().on_download(event);
  }

  testing::TempDir downloads_;
  testing::DesktopApp desktop_ = testing::make_desktop_app();
};

TEST_F(DownloadHookTest, SavesInTheDownloadsFolderWhateverTheProposedFolderOrName) {
  EXPECT_EQ(request("/home/someone/Desktop/report.pdf"), downloads_.path() / "report.pdf");
  EXPECT_EQ(request("/tmp/../../etc/cron.d/job"), downloads_.path() / "job");
  EXPECT_EQ(request("/tmp/"), downloads_.path() / "download");
  EXPECT_EQ(request("/tmp/.."), downloads_.path() / "download (2)");
}

TEST_F(DownloadHookTest, TwoInFlightGetTwoNamesUntilTheFirstFinishes) {
  const fs::path first = request("/x/report.pdf");
  const fs::path second = request("/x/report.pdf");
  EXPECT_EQ(first, downloads_.path() / "report.pdf");
  EXPECT_EQ(second, downloads_.path() / "report (2).pdf");

  // A failed download leaves nothing behind: its name is free again.
  EXPECT_TRUE(finish(first, false));
  EXPECT_EQ(request("/x/report.pdf"), downloads_.path() / "report.pdf");

  // A finished one keeps its name through the file it wrote.
  touch(second);
  EXPECT_TRUE(finish(second, true));
  EXPECT_EQ(request("/x/report.pdf"), downloads_.path() / "report (3).pdf");
}

TEST_F(DownloadHookTest, WithoutADownloadsFolderLogsAndKeepsToTheProposedFolder) {
  desktop_.test.backend->set_download_dir(std::nullopt);
  testing::TempDir home;
  touch(home.path() / "report.pdf");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(request(home.path() / "report.pdf"), home.path() / "report (2).pdf");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "no Downloads folder: unknown path\n");
}

}  // namespace
}  // namespace telv_desktop_lib
