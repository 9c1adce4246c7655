/*
 * Launches a prepared installer through the Windows shell, widening its UTF-8 file and parameters
 * to UTF-16.
 */
#include "update/win32/start_installer.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdint>
#include <system_error>

#include "update/shell_execute_result.h"
#include "update/win32/system_message.h"
#include "update/win32/wide_text.h"

namespace telv_desktop_lib {

Status start_installer(const InstallerLaunch& launch) {
  const std::wstring file = widen(launch.file);
  const std::wstring parameters = widen(launch.parameters);
  HINSTANCE result =
      ShellExecuteW(nullptr, L"open", file.c_str(), parameters.c_str(), nullptr, SW_SHOW);
  // ShellExecuteW reports its outcome through the returned HINSTANCE, which is passed as an
  // integer to shell_execute_status along with system_message for the error text.
  Status started = shell_execute_status(reinterpret_cast<std::intptr_t>(result), system_message);
  // Only an installer this code wrote is removed, and a failed removal is ignored.
  if (!started && launch.written_installer) {
    std::error_code ignored;
    std::filesystem::remove(*launch.written_installer, ignored);
  }
  return started;
}

}  // namespace telv_desktop_lib
