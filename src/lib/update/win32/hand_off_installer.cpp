/*
 * Hands the update over to an installer: it prepares the launch, lets the caller get ready to
 * exit, starts the installer and ends the process.
 */
#include "update/win32/hand_off_installer.h"

#include "support/stop.h"
#include "update/win32/start_installer.h"

namespace telv_desktop_lib {

Status hand_off_installer(std::span<const std::uint8_t> package, const InstallerRequest& request,
                          const std::function<void()>& prepare_exit) {
  auto launch = prepare_installer(package, request);
  if (!launch) return launch.error();
  // prepare_exit runs before the start, so it has already run when starting then fails.
  prepare_exit();
  if (Status started = start_installer(*launch); !started) return started;
  leave_process(0);
}

}  // namespace telv_desktop_lib
