/*
 * Turns downloaded update bytes into a file on disk and an `InstallerLaunch`. `prepare_installer`
 * identifies the format, makes a fresh updater folder, then either unpacks a zip and finds the
 * installer inside it, or writes the bytes as one named installer file. `launch_for` then picks
 * what to run: the installer itself for NSIS, or msiexec with the package path for MSI.
 */
#include "update/installer_hand_off.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "update/installer_package.h"
#include "update/updater_folder.h"
#include "update/zip_archive.h"

namespace telv_desktop_lib {
namespace {

// The bytes of the UTF-8 form are copied into a plain `std::string`.
std::string utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

// Overwrites any existing file; a failed open, write or close leaves the stream failed, which is
// reported with errno's text.
Status write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return make_error(std::generic_category().message(errno));
  return {};
}

InstallerLaunch launch_for(const ArchiveInstaller& installer, const InstallerRequest& request,
                           std::optional<std::filesystem::path> written_installer) {
  // NSIS runs the installer file itself, and its parameters are the restart switches alone.
  if (installer.kind == InstallerKind::kNsis) {
    return {.file = utf8(installer.path),
            .parameters = join_parameters(nsis_parameters(
                request.mode, request.program_args, request.link_schemes, request.installer_args)),
            .written_installer = std::move(written_installer)};
  }
  // MSI runs msiexec, and the package path is carried inside the parameters.
  return {.file = msiexec_path(request.system_root),
          .parameters = join_parameters(msi_parameters(utf8(installer.path), request.mode,
                                                       request.program_args, request.link_schemes,
                                                       request.installer_args)),
          .written_installer = std::move(written_installer)};
}

}  // namespace

Result<InstallerLaunch> prepare_installer(std::span<const std::uint8_t> package,
                                          const InstallerRequest& request) {
  // The format is checked before the folder is made, so an unrecognised package creates no folder.
  auto format = package_format(package);
  if (!format) return format.error();
  auto folder = make_updater_folder(request.temporary_folder, request.app_name, request.version);
  if (!folder) return folder.error();

  if (*format == PackageFormat::kZip) {
    if (Status unpacked = extract_zip(package, *folder); !unpacked) return unpacked.error();
    auto installer = find_archive_installer(*folder);
    if (!installer) return installer.error();
    // No `written_installer` is set here, so a failed start removes nothing extracted from the
    // archive.
    return launch_for(*installer, request, std::nullopt);
  }

  const auto kind = *format == PackageFormat::kNsis ? InstallerKind::kNsis : InstallerKind::kMsi;
  // Example: app "Foo", version "1.2.0", NSIS gives Foo-1.2.0-installer.exe.
  const auto path = *folder / installer_file_name(request.app_name, request.version, kind);
  if (Status written = write_file(path, package); !written) return written.error();
  return launch_for({path, kind}, request, path);
}

}  // namespace telv_desktop_lib
