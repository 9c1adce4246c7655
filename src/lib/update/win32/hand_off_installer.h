#pragma once

// Windows only.
#include <cstdint>
#include <functional>
#include <span>

#include "support/result.h"
#include "update/installer_hand_off.h"

namespace telv_desktop_lib {

// Writes the downloaded update for its installer, runs `prepare_exit` and
// starts the installer, after which the process ends with exit code 0.
// Returns only with the error when the installer cannot be written or started.
Status hand_off_installer(std::span<const std::uint8_t> package, const InstallerRequest& request,
                          const std::function<void()>& prepare_exit);

}  // namespace telv_desktop_lib
