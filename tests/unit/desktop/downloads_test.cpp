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
    EXPECT_EQ(free_path(folder.path(), c.name, 244, {}, query_entry), folder.path() / c.chosen)
        << c.name;
  }
}

TEST(FreePath, AFolderADanglingLinkAndAReservedPathAreTaken) {
  testing::TempDir folder;
  fs::create_directory(folder.path() / "report.pdf");
  fs::create_symlink(folder.path() / "gone" / "target.pdf", folder.path() / "report (2).pdf");
  const std::set<fs::path> reserved{folder.path() / "report (3).pdf"};
  EXPECT_EQ(free_path(folder.path(), "report.pdf", 244, reserved, query_entry),
            folder.path() / "report (4).pdf");
}

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(FreePath, ShortensEveryCandidateToTheLimitInTheStemAtACharacterBoundary) {
  const std::string cjk = "\xE5\xA0\xB1";        // three bytes
  const std::string accent = "\xC3\xA9";         // two bytes
  const std::string emoji = "\xF0\x9F\x98\x80";  // four bytes
  struct Case {
    std::string name;
    std::size_t max_bytes;
    int taken;  // candidates found taken before the free one
    std::string chosen;
  };
  // 244: what the engine can write beside a name of 255 bytes at most.
  const Case cases[] = {
      {repeat("a", 240) + ".pdf", 244, 0, repeat("a", 240) + ".pdf"},
      {repeat("a", 241) + ".pdf", 244, 0, repeat("a", 240) + ".pdf"},
      {repeat("a", 251) + ".pdf", 244, 0, repeat("a", 240) + ".pdf"},
      {repeat("a", 296) + ".pdf", 244, 0, repeat("a", 240) + ".pdf"},
      {repeat(cjk, 82) + ".pdf", 244, 0, repeat(cjk, 80) + ".pdf"},
      {repeat(accent, 150) + ".txt", 244, 0, repeat(accent, 120) + ".txt"},
      {repeat(emoji, 70) + ".pdf", 244, 0, repeat(emoji, 60) + ".pdf"},
      // The numbered names fit as well.
      {repeat("a", 296) + ".pdf", 244, 1, repeat("a", 236) + " (2).pdf"},
      {repeat("a", 240) + ".pdf", 244, 1, repeat("a", 236) + " (2).pdf"},
      {repeat("a", 296) + ".pdf", 244, 9, repeat("a", 235) + " (10).pdf"},
      {repeat(cjk, 100) + ".pdf", 244, 1, repeat(cjk, 78) + " (2).pdf"},
      {repeat("a", 10) + ".pdf", 244, 1, repeat("a", 10) + " (2).pdf"},
      // An extension that leaves no room is cut as part of the stem.
      {"." + repeat("x", 300), 244, 0, "." + repeat("x", 243)},
      {"a." + repeat("x", 300), 244, 1, "a." + repeat("x", 238) + " (2)"},
      // The extension and the number fill the limit exactly.
      {"ab." + repeat("x", 243), 244, 0, "ab." + repeat("x", 241)},
      {"ab." + repeat("x", 239), 244, 1, "ab." + repeat("x", 237) + " (2)"},
      // Room for less than the stem's first character: a name never loses
      // its whole stem, which would hide the file.
      {"\xE2\x82\xAC." + repeat("x", 241), 244, 0, "\xE2\x82\xAC." + repeat("x", 240)},
      {"\xE2\x82\xAC." + repeat("x", 237), 244, 1, "\xE2\x82\xAC." + repeat("x", 236) + " (2)"},
      // A narrower file system, and one below any real one.
      {repeat("a", 200) + ".pdf", 132, 0, repeat("a", 128) + ".pdf"},
      {"abcdefghijklmnopqrstuvwxyz.pdf", 0, 0, "abcdefghijkl.pdf"},
  };
  for (const Case& c : cases) {
    int queries = 0;
    const auto query = [&](const fs::path&) {
      return queries++ < c.taken ? Entry::kTaken : Entry::kFree;
    };
    const fs::path chosen = free_path("/d", c.name, c.max_bytes, {}, query);
    EXPECT_EQ(chosen, fs::path("/d") / c.chosen) << c.name.size() << " bytes, " << c.taken;
    EXPECT_TRUE(web::is_valid_utf8(chosen.filename().string())) << chosen;
  }
}

TEST(FreePath, AFolderThatCannotBeSearchedEndsTheSearchAtOnce) {
  int queries = 0;
  const auto unknown = [&](const fs::path&) {
    ++queries;
    return Entry::kUnknown;
  };
  EXPECT_EQ(free_path("/nowhere", "a.txt", 244, {}, unknown), fs::path("/nowhere/a.txt"));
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
  bool finish(const fs::path& destination, bool success, std::string error = {},
              std::string_view url = "https://app.example.com/r") {
    // An empty `url` stands for an address the engine has that is no URL.
    std::optional<web::Url> address;
    if (!url.empty()) address = web::parse_url(url).value();
    shell::DownloadEvent event = shell::DownloadFinished{
        std::move(address), success ? std::optional<fs::path>(destination) : std::nullopt, success,
        destination, std::move(error)};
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
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(finish(first, false, "Connection terminated unexpectedly"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "could not save download report.pdf: Connection terminated unexpectedly\n");
  EXPECT_EQ(request("/x/report.pdf"), downloads_.path() / "report.pdf");

  // A finished one keeps its name through the file it wrote.
  touch(second);
  EXPECT_TRUE(finish(second, true));
  EXPECT_EQ(request("/x/report.pdf"), downloads_.path() / "report (3).pdf");
}

TEST_F(DownloadHookTest, AMissingDownloadsFolderIsMadeAndOneThatCannotBeIsKept) {
  const fs::path missing = downloads_.path() / "new" / "Downloads";
  desktop_.test.backend->set_download_dir(missing);
  EXPECT_EQ(request("/x/report.pdf"), missing / "report.pdf");
  EXPECT_TRUE(fs::is_directory(missing));

  // The engine's write fails there and tells why.
  touch(downloads_.path() / "blocker");
  desktop_.test.backend->set_download_dir(downloads_.path() / "blocker" / "Downloads");
  EXPECT_EQ(request("/x/report.pdf"), downloads_.path() / "blocker" / "Downloads" / "report.pdf");
}

TEST_F(DownloadHookTest, NamesFitTheLimitTheBackendGivesForTheFolder) {
  desktop_.test.backend->set_download_name_max(20);
  const std::string chosen = request("/x/" + std::string(30, 'a') + ".pdf").filename().string();
  EXPECT_EQ(chosen, std::string(16, 'a') + ".pdf");
  EXPECT_EQ(request("/x/" + chosen).filename().string(), std::string(12, 'a') + " (2).pdf");
}

TEST_F(DownloadHookTest, AFailedDownloadIsToldInOneLineAndACompletedOneIsNot) {
  struct Case {
    fs::path destination;
    bool success;
    std::string error;
    std::string line;
    std::string url = "https://app.example.com/r";
  };
  const std::string replacement = "\xEF\xBF\xBD";
  const std::string next_line = "\xC2\x85";  // U+0085 and U+009B, of C1
  const std::string csi = "\xC2\x9B";
  const Case cases[] = {
      {"/d/report (2).pdf", false,
       "Error opening file \xE2\x80\x9C/d/report (2).pdf\xE2\x80\x9D: Permission denied",
       "could not save download report (2).pdf: Error opening file \xE2\x80\x9C/d/report "
       "(2).pdf\xE2\x80\x9D: Permission denied\n"},
      // It failed before a destination was chosen: the address names it,
      // without its credentials, query or fragment.
      {"", false, "Could not connect",
       "could not save download https://app.example.com/r: Could not connect\n"},
      {"", false, "Could not connect",
       "could not save download https://app.example.com:8443/files/r.pdf: Could not connect\n",
       "https://user:secret@app.example.com:8443/files/r.pdf?signature=abc#top"},
      {"", false, "its address is not a valid URL",
       "could not save download download: its address is not a valid URL\n", ""},
      // A long address is cut: past 200 bytes, and not at 200.
      {"", false, "Cancelled",
       "could not save download data:text/plain," + std::string(181, 'a') +
           "\xE2\x80\xA6: Cancelled\n",
       "data:text/plain," + std::string(10000, 'a')},
      {"", false, "Cancelled",
       "could not save download data:text/plain," + std::string(181, 'a') +
           "\xE2\x80\xA6: Cancelled\n",
       "data:text/plain," + std::string(185, 'a')},
      {"", false, "Cancelled",
       "could not save download data:text/plain," + std::string(184, 'a') + ": Cancelled\n",
       "data:text/plain," + std::string(184, 'a')},
      // Control characters, C0 and C1, and ill-formed text show as U+FFFD.
      {"/d/a\nb\r.pdf", false, "bad\nname",
       "could not save download a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD.pdf: bad\xEF\xBF\xBDname\n"},
      {"/d/a" + next_line + "b.pdf", false, "bad" + csi + "2J\xFF",
       "could not save download a" + replacement + "b.pdf: bad" + replacement + "2J" + replacement +
           "\n"},
      {"/d/report.pdf", true, "", ""},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(finish(c.destination, c.success, c.error, c.url));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line) << c.destination;
  }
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
