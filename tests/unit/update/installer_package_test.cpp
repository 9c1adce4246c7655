/*
 * Checks how package_format picks a package format from the leading bytes of a download, and how
 * installer_file_name builds a name from the app name, the version and the installer kind.
 */
#include "update/installer_package.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace telv_desktop_lib {
namespace {

// Each format needs its whole leading signature. PK followed by 3 4, 5 6 or 7 8 is zip, MZ alone
// is enough for NSIS, and the MSI header needs all eight bytes. Short, lowercase, other PK pairs
// and empty input are all refused with the same message.
TEST(InstallerPackage, FormatFromTheFirstBytes) {
  using Bytes = std::vector<std::uint8_t>;
  struct Case {
    Bytes bytes;
    std::optional<PackageFormat> format;
  };
  for (const Case& c : {
           Case{{'P', 'K', 3, 4, 0}, PackageFormat::kZip},
           Case{{'P', 'K', 5, 6}, PackageFormat::kZip},
           Case{{'P', 'K', 7, 8}, PackageFormat::kZip},
           Case{{'M', 'Z', 0x90}, PackageFormat::kNsis},
           Case{{'M', 'Z'}, PackageFormat::kNsis},
           Case{{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0}, PackageFormat::kMsi},
           Case{{'P', 'K', 1, 2}, std::nullopt},
           Case{{'P', 'K', 3}, std::nullopt},
           Case{{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A}, std::nullopt},
           Case{{'M'}, std::nullopt},
           Case{{'m', 'z'}, std::nullopt},
           Case{{}, std::nullopt},
       }) {
    auto format = package_format(c.bytes);
    if (c.format) {
      ASSERT_TRUE(format);
      EXPECT_EQ(*format, *c.format);
    } else {
      ASSERT_FALSE(format);
      EXPECT_EQ(format.error().message, "invalid updater binary format");
    }
  }
}

TEST(InstallerPackage, InstallerFileNames) {
  // The version goes in as given, so prerelease and build parts such as -rc.1+5 stay in the name.
  EXPECT_EQ(installer_file_name("telv", "0.2.0", InstallerKind::kNsis), "telv-0.2.0-installer.exe");
  EXPECT_EQ(installer_file_name("telv", "1.0.0-rc.1+5", InstallerKind::kMsi),
            "telv-1.0.0-rc.1+5-installer.msi");
}

}  // namespace
}  // namespace telv_desktop_lib
