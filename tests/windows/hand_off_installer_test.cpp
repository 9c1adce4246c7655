/*
 * Runs hand_off_installer against real files in the temporary folder. A working program must be
 * written into one fresh updater folder, the prepare callback must run, and the process must end
 * with code zero. A package that cannot start must leave an emptied folder. An unknown or ZIP
 * package must fail before the callback runs.
 */
#include "update/win32/hand_off_installer.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace telv_desktop_lib {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Each test uses its own version, so its updater folders are its own.
class HandOffInstaller : public ::testing::Test {
 protected:
  // The version passed here names the updater folder prefix "telv-<version>-updater-", so each
  // test sees and cleans up only its own folders.
  InstallerRequest request(std::string version) const {
    return {.app_name = "telv",
            .version = std::move(version),
            .temporary_folder = fs::temp_directory_path(),
            .mode = InstallMode::kPassive,
            .program_args = {"telv://open"},
            .link_schemes = {"telv"},
            .installer_args = {},
            .system_root = std::nullopt};
  }
  std::vector<fs::path> updater_folders(const std::string& version) const {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path())) {
      // Only the prefix is compared, as the rest of the folder name is not fixed by the test.
      if (entry.path().filename().string().starts_with("telv-" + version + "-updater-")) {
        out.push_back(entry.path());
      }
    }
    return out;
  }
  void SetUp() override { remove_updater_folders(); }
  void TearDown() override { remove_updater_folders(); }
  // The started installer may still be running from its folder for a moment.
  void remove_updater_folders() const {
    for (const char* version : {"0.2.0-started", "0.2.0-broken", "0.2.0-zip"}) {
      for (const fs::path& folder : updater_folders(version)) {
        std::error_code busy;
        // The comma expression runs remove_all and then tests the error it reported, retrying
        // every 50 ms up to 100 times, about 5 seconds, while files are still held.
        for (int tries = 0; tries < 100 && (fs::remove_all(folder, busy), busy); ++tries) Sleep(50);
      }
    }
  }
};

TEST_F(HandOffInstaller, StartedInstallerEndsTheProcessWithCodeZero) {
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  // The system's hostname.exe serves as a real program that starts and exits; at(0) also fails on
  // an empty read, and 'M' shows an executable image was read.
  const Bytes program = read(fs::path(system) / "hostname.exe");
  ASSERT_EQ(program.at(0), 'M');
  // EXPECT_EXIT runs the block in a child process; passing needs the handoff to end the process
  // itself with code zero after the callback's line, because any return falls through to exit code
  // 3 with the error text on stderr.
  EXPECT_EXIT(
      {
        Status status = hand_off_installer(program, request("0.2.0-started"),
                                           [] { std::fputs("prepared for exit\n", stderr); });
        std::fprintf(stderr, "returned: %s\n", status ? "" : status.error().message.c_str());
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "prepared for exit");
  // The child's folder stays on disk for the parent, and the installer written there must equal
  // the source bytes exactly.
  const auto folders = updater_folders("0.2.0-started");
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(read(folders.front() / "telv-0.2.0-started-installer.exe"), program);
}

TEST_F(HandOffInstaller, InstallerThatCannotStartIsRemovedAndTheFolderKept) {
  bool prepared = false;
  // Starts like an executable but holds only six bytes, so writing it succeeds and starting it
  // fails.
  const Bytes broken = {'M', 'Z', 0, 0, 0, 0};
  Status status = hand_off_installer(broken, request("0.2.0-broken"), [&] { prepared = true; });
  ASSERT_FALSE(status);
  EXPECT_TRUE(prepared) << "the clean-up runs before the start is tried";
  const auto folders = updater_folders("0.2.0-broken");
  ASSERT_EQ(folders.size(), 1u);
  // The failed installer file is deleted while its folder is kept, now empty.
  EXPECT_TRUE(fs::is_empty(folders.front()));
}

TEST_F(HandOffInstaller, NothingIsStartedForUnknownOrZipPackages) {
  struct Case {
    Bytes package;
    std::string version, text;
  };
  // Both packages are refused before anything is written or prepared, so prepared must stay false;
  // the second begins with the ZIP local header bytes.
  for (const Case& c :
       {Case{{'#', '!'}, "0.2.0-zip", "invalid updater binary format"},
        Case{{'P', 'K', 3, 4}, "0.2.0-zip", "ZIP updates cannot be unpacked by this build"}}) {
    bool prepared = false;
    Status status = hand_off_installer(c.package, request(c.version), [&] { prepared = true; });
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message, c.text);
    EXPECT_FALSE(prepared);
  }
}

}  // namespace
}  // namespace telv_desktop_lib
