#pragma once

// Windows only.
#include "support/result.h"
#include "update/installer_launch.h"

namespace telv_desktop_lib {

// Starts the installer through ShellExecuteW (verb "open", shown). When it
// cannot be started, an installer written straight from the download is
// removed again; its folder stays.
Status start_installer(const InstallerLaunch& launch);

}  // namespace telv_desktop_lib
