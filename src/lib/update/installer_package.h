#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "support/result.h"

// What a downloaded Windows update holds, told by its first bytes.
namespace telv_desktop_lib {

enum class PackageFormat { kZip, kNsis, kMsi };
enum class InstallerKind { kNsis, kMsi };

// ZIP ("PK" and 03 04, 05 06 or 07 08), NSIS ("MZ") or MSI (the compound
// file signature); anything else fails with "invalid updater binary format".
Result<PackageFormat> package_format(std::span<const std::uint8_t> package);

// "{app}-{version}-installer.exe" or ".msi".
std::string installer_file_name(std::string_view app_name, std::string_view version,
                                InstallerKind kind);

struct ArchiveInstaller {
  std::filesystem::path path;
  InstallerKind kind;
};

// The first file directly in `folder`, in listing order, whose extension is
// exactly "exe" or "msi"; none fails with "binary for the current target not
// found in the archive".
Result<ArchiveInstaller> find_archive_installer(const std::filesystem::path& folder);

}  // namespace telv_desktop_lib
