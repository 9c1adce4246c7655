/*
 * Exercises prepare_installer, which takes downloaded bytes and an InstallerRequest and returns
 * what to launch: a file, its parameter string and, for a directly written installer, the written
 * path. It writes or unpacks the bytes into one new updater folder under the request's temporary
 * folder. An NSIS executable is started itself, while an MSI package is handed to msiexec found
 * under the request's system root. A zip archive is unpacked and the installer found at its top
 * level is started. Refused input yields an error message instead of a launch.
 */
#include "update/installer_hand_off.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "update/updater_folder_name.h"
#include "update/zip_builder.h"

namespace telv_desktop_lib {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::make_zip;
using testing::TempDir;

// Two package samples: the first bytes that package_format counts as NSIS and as MSI, followed by
// more bytes.
const Bytes kNsis = {'M', 'Z', 0x90, 0, 3};
const Bytes kMsi = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 7};

class InstallerHandOff : public ::testing::Test {
 protected:
  // The program arguments hold one link in the telv scheme, which the hand-off must drop, and one
  // argument with a blank, which it must quote. system_root fixes where msiexec is looked for.
  InstallerRequest request() const {
    return {.app_name = "telv",
            .version = "0.2.0",
            .temporary_folder = temp_.path(),
            .mode = InstallMode::kPassive,
            .program_args = {"telv://open", "two words"},
            .link_schemes = {"telv"},
            .installer_args = {},
            .system_root = "C:\\Windows"};
  }
  // The one folder the hand-off made.
  fs::path updater_folder() const {
    // Lists the temporary folder's entries and expects exactly one. An empty path is returned for
    // an empty listing, so the test records a failure instead of reading past an empty vector.
    std::vector<fs::path> made(fs::directory_iterator(temp_.path()), {});
    EXPECT_EQ(made.size(), 1u);
    return made.empty() ? fs::path() : made.front();
  }
  TempDir temp_;
};

// Reads a whole file as bytes, to compare with what was handed over.
Bytes read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The updater folder's name and the installer's file name are both built from the app name and
// version.
TEST_F(InstallerHandOff, NsisInstallerIsWrittenAndStartedWithTheRestartArguments) {
  auto launch = prepare_installer(kNsis, request());
  ASSERT_TRUE(launch) << launch.error().message;
  const fs::path folder = updater_folder();
  EXPECT_TRUE(testing::is_updater_folder_name(folder.filename().string(), "telv-0.2.0-updater-"));
  const fs::path installer = folder / "telv-0.2.0-installer.exe";
  EXPECT_EQ(read(installer), kNsis);
  EXPECT_EQ(launch->file, installer.string());
  EXPECT_EQ(launch->parameters, "/P /UPDATE /R /ARGS \"two words\"");
  EXPECT_EQ(launch->written_installer, installer);
}

TEST_F(InstallerHandOff, MsiPackageIsInstalledByMsiexec) {
  auto launch = prepare_installer(kMsi, request());
  ASSERT_TRUE(launch) << launch.error().message;
  const fs::path package = updater_folder() / "telv-0.2.0-installer.msi";
  EXPECT_EQ(read(package), kMsi);
  EXPECT_EQ(launch->file, "C:\\Windows\\System32\\msiexec.exe");
  // msiexec gets the package's full path in quotes. LAUNCHAPPARGS holds the one kept argument,
  // quoted for Windows and then with its quotes doubled.
  EXPECT_EQ(launch->parameters, "/i \"" + package.string() +
                                    "\" /passive /promptrestart AUTOLAUNCHAPP=True "
                                    "LAUNCHAPPARGS=\"\"\"two words\"\"\"");
  EXPECT_EQ(launch->written_installer, package);
}

// In an archive, only an entry at the top level whose name ends in lowercase .exe or .msi counts
// as the installer. notes.txt is skipped beside setup.exe. In the last case setup.EXE,
// bin/setup.exe and a.exe/readme are all passed over, so no installer is found.
TEST_F(InstallerHandOff, ArchiveIsUnpackedAndItsInstallerStarted) {
  struct Case {
    const char* name;
    std::vector<testing::ZipEntry> entries;
    std::string installer;  // empty: none found
  };
  for (const Case& c : {
           Case{"exe", {{"notes.txt", "n"}, {"setup.exe", "MZ"}}, "setup.exe"},
           Case{"msi", {{"package.msi", "msi"}}, "package.msi"},
           Case{"case and depth count",
                {{"setup.EXE", "MZ"}, {"bin/setup.exe", "MZ"}, {"a.exe/readme", "x"}},
                ""},
       }) {
    SCOPED_TRACE(c.name);
    // Each case gets its own temporary folder, so its single unpacked folder can be found just by
    // listing it.
    TempDir temp;
    InstallerRequest r = request();
    r.temporary_folder = temp.path();
    auto launch = prepare_installer(make_zip(c.entries), r);
    if (c.installer.empty()) {
      ASSERT_FALSE(launch);
      EXPECT_EQ(launch.error().message, "binary for the current target not found in the archive");
      continue;
    }
    ASSERT_TRUE(launch) << launch.error().message;
    // written_installer is set only when the package itself was written as the installer file, as
    // in the NSIS and MSI tests above.
    EXPECT_FALSE(launch->written_installer.has_value()) << "an unpacked installer stays";
    const std::string installer = (*fs::directory_iterator(temp.path())).path() / c.installer;
    // An MSI found in an archive still goes through msiexec, so its path shows up in the
    // parameters rather than as the launched file.
    if (c.installer.ends_with(".msi")) {
      EXPECT_TRUE(launch->parameters.starts_with("/i \"" + installer + "\" /passive"))
          << launch->parameters;
    } else {
      EXPECT_EQ(launch->file, installer);
    }
  }
}

// Four refusals: unknown leading bytes are refused before any folder is made, and an entry that
// climbs out with .. is not written beside the updater folder. A link entry is refused by its
// name, and a missing temporary folder passes on the system's error text.
TEST_F(InstallerHandOff, RefusedPackagesAndFolders) {
  auto unknown = prepare_installer(Bytes{'#', '!'}, request());
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message, "invalid updater binary format");
  EXPECT_TRUE(fs::is_empty(temp_.path())) << "no folder for a refused package";

  auto climbing = prepare_installer(make_zip({{"../setup.exe", "MZ"}}), request());
  ASSERT_FALSE(climbing);
  EXPECT_FALSE(fs::exists(temp_.path() / "setup.exe"));

  // Links that each stay inside by their text, and together lead to the
  // updater folder's parent.
  std::ofstream(temp_.path() / "outside.exe") << "MZ outside";
  // Entries here take a third field, a link target: c points at ., e at c/.., and setup.exe at
  // e/outside.exe. The first link, c, is the one refused, so the chain is never followed to
  // outside.exe.
  auto chained = prepare_installer(
      make_zip({{"c", "", "."}, {"e", "", "c/.."}, {"setup.exe", "", "e/outside.exe"}}), request());
  ASSERT_FALSE(chained);
  EXPECT_EQ(chained.error().message, "the archive entry c is a link");

  InstallerRequest gone = request();
  gone.temporary_folder = temp_.path() / "missing";
  auto no_folder = prepare_installer(kNsis, gone);
  ASSERT_FALSE(no_folder);
  // The message is the system's text for the failed call, not one of the hand-off's own.
  EXPECT_EQ(no_folder.error().message, "No such file or directory");
}

}  // namespace
}  // namespace telv_desktop_lib
