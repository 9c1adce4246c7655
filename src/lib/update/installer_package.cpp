/*
 * Identifies an update package from its leading bytes and finds the installer in an unpacked
 * archive. `package_format` tries the zip signatures first, then NSIS, then MSI;
 * `installer_file_name` names a written installer; `find_archive_installer` looks only at the top
 * level of the unpacked folder.
 */
#include "update/installer_package.h"

#include <algorithm>
#include <array>
#include <system_error>

namespace telv_desktop_lib {
namespace {

// A span shorter than the prefix never matches, so an empty package matches no format.
bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

Result<PackageFormat> package_format(std::span<const std::uint8_t> package) {
  static constexpr std::array<std::array<std::uint8_t, 4>, 3> kZip = {
      {{'P', 'K', 0x03, 0x04}, {'P', 'K', 0x05, 0x06}, {'P', 'K', 0x07, 0x08}}};
  static constexpr std::array<std::uint8_t, 2> kNsis = {'M', 'Z'};
  static constexpr std::array<std::uint8_t, 8> kMsi = {0xD0, 0xCF, 0x11, 0xE0,
                                                       0xA1, 0xB1, 0x1A, 0xE1};
  // The first signature that matches decides the format, in the order zip, NSIS, MSI.
  for (const auto& zip : kZip) {
    if (starts_with(package, zip)) return PackageFormat::kZip;
  }
  if (starts_with(package, kNsis)) return PackageFormat::kNsis;
  if (starts_with(package, kMsi)) return PackageFormat::kMsi;
  // This error is returned for empty input or for input that matches no signature.
  return make_error("invalid updater binary format");
}

std::string installer_file_name(std::string_view app_name, std::string_view version,
                                InstallerKind kind) {
  return std::string(app_name) + "-" + std::string(version) + "-installer" +
         (kind == InstallerKind::kNsis ? ".exe" : ".msi");
}

Result<ArchiveInstaller> find_archive_installer(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entry(folder, error);
  // Only direct entries are visited, in the iterator's order; the first regular file ending
  // exactly in ".exe" or ".msi" is returned, and an extension such as ".EXE" is not matched.
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    // A folder named like an installer would only be opened, not run.
    std::error_code type_error;
    if (!entry->is_regular_file(type_error)) continue;
    const auto extension = entry->path().extension();
    if (extension == ".exe") return ArchiveInstaller{entry->path(), InstallerKind::kNsis};
    if (extension == ".msi") return ArchiveInstaller{entry->path(), InstallerKind::kMsi};
  }
  // A failure to open or advance the iterator reports that error in place of the not-found text.
  if (error) return make_error(error.message());
  return make_error("binary for the current target not found in the archive");
}

}  // namespace telv_desktop_lib
