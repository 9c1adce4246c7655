#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/result.h"
#include "update/installer_arguments.h"
#include "update/installer_launch.h"

namespace telv_desktop_lib {

struct InstallerRequest {
  std::string app_name;                    // in file names
  std::string version;                     // the update's version text
  std::filesystem::path temporary_folder;  // the system's
  InstallMode mode = InstallMode::kPassive;
  std::vector<std::string> program_args;  // without the program path
  std::vector<std::string> link_schemes;  // the program's own: its links are not handed on
  std::vector<std::string> installer_args;
  std::optional<std::string> system_root;  // SYSTEMROOT, when set
};

// Writes a downloaded Windows update into a new updater folder (an archive
// unpacked, an installer as its own file) and says how to start it.
Result<InstallerLaunch> prepare_installer(std::span<const std::uint8_t> package,
                                          const InstallerRequest& request);

}  // namespace telv_desktop_lib
