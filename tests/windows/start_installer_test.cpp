/*
 * Tests start_installer and the updater folder against real files. The folder must sit directly in
 * the folder GetTempPathW names and be named after the app and version. A missing file must fail
 * with the system's own text. A file no program opens must fail and be deleted when it is the
 * written installer, but must stay when no written installer is named. Each test gets a fresh
 * folder that TearDown removes.
 */
#include "update/win32/start_installer.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "update/updater_folder.h"
#include "update/win32/system_message.h"
#include "update/win32/wide_text.h"

namespace telv_desktop_lib {
namespace {

namespace fs = std::filesystem;

std::string utf8(const fs::path& path) { return narrow(path.native()); }

// The folder GetTempPathW names, without its closing backslash.
fs::path system_temp_folder() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  // GetTempPathW ends the path with a backslash, so the path's filename is empty and parent_path
  // gives the folder itself.
  return fs::path(std::wstring(buffer, length)).parent_path();
}

class StartInstaller : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = make_updater_folder(fs::temp_directory_path(), "telv", "0.2.0");
    ASSERT_TRUE(made) << made.error().message;
    folder_ = *made;
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code form keeps a failed removal from throwing in TearDown.
    fs::remove_all(folder_, ignored);
  }
  fs::path folder_;
};

TEST_F(StartInstaller, UpdaterFolderIsMadeInTheSystemsTemporaryFolder) {
  EXPECT_EQ(folder_.parent_path(), system_temp_folder());
  EXPECT_TRUE(fs::is_directory(folder_));
  EXPECT_TRUE(folder_.filename().string().starts_with("telv-0.2.0-updater-"));
}

TEST_F(StartInstaller, MissingFileGivesTheSystemsMessage) {
  const fs::path missing = folder_ / "telv-0.2.0-installer.exe";
  Status started = start_installer(
      {.file = utf8(missing), .parameters = "/P /UPDATE", .written_installer = std::nullopt});
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().message, system_message(ERROR_FILE_NOT_FOUND));
  EXPECT_NE(started.error().message, "system error 2") << "the system has a text for it";
}

TEST_F(StartInstaller, FileThatNoProgramOpensIsRemovedAndItsFolderKept) {
  // An extension no program handles leaves the shell with no association for the file.
  const fs::path installer = folder_ / "telv-0.2.0-installer.telvnone";
  std::ofstream(installer) << "not an installer";
  Status started =
      start_installer({.file = utf8(installer), .parameters = "", .written_installer = installer});
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().message, "no application is associated with the installer");
  EXPECT_FALSE(fs::exists(installer));
  EXPECT_TRUE(fs::is_directory(folder_));
}

TEST_F(StartInstaller, UnpackedInstallerStaysAfterAFailure) {
  const fs::path installer = folder_ / "setup.telvnone";
  std::ofstream(installer) << "not an installer";
  // With no written_installer named, start_installer has no file to delete, so the unpacked one
  // must remain.
  ASSERT_FALSE(start_installer(
      {.file = utf8(installer), .parameters = "/P", .written_installer = std::nullopt}));
  EXPECT_TRUE(fs::exists(installer));
}

}  // namespace
}  // namespace telv_desktop_lib
