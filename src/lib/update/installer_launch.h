#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace telv_desktop_lib {

// What to start for a downloaded Windows update, as UTF-8 text.
struct InstallerLaunch {
  std::string file;        // the installer, or msiexec for a package
  std::string parameters;  // joined by single blanks
  // The installer file written straight from the download: removed again
  // when it cannot be started. Nothing for one taken from an archive.
  std::optional<std::filesystem::path> written_installer;
};

}  // namespace telv_desktop_lib
