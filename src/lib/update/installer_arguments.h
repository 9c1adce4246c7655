#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Command lines of the Windows installers, as UTF-8 text.
namespace telv_desktop_lib {

// How much of its own interface a Windows installer shows.
enum class InstallMode { kPassive, kBasicUi, kQuiet };

// `argument` written so the standard Windows argument splitting gives it
// back: in double quotes when it is empty or holds a blank, a tab or "/",
// with double quotes and the backslashes before them escaped.
std::string quote_argument(std::string_view argument);

// The installer starts the program again with its own arguments, less the
// links of `link_schemes`: those were handled when they came.

// An NSIS installer's parameters: the mode's switch, "/UPDATE", then the
// restart switches with the program's own arguments, then `installer_args`.
std::vector<std::string> nsis_parameters(InstallMode mode,
                                         std::span<const std::string> program_args,
                                         std::span<const std::string> link_schemes,
                                         std::span<const std::string> installer_args);

// msiexec's parameters for installing `package_path`, then the properties
// that start the program again with its own arguments.
std::vector<std::string> msi_parameters(std::string_view package_path, InstallMode mode,
                                        std::span<const std::string> program_args,
                                        std::span<const std::string> link_schemes,
                                        std::span<const std::string> installer_args);

// msiexec.exe in `system_root`'s System32, or plain "msiexec.exe" without one.
std::string msiexec_path(const std::optional<std::string>& system_root);

// The parameters joined by single blanks.
std::string join_parameters(std::span<const std::string> parameters);

}  // namespace telv_desktop_lib
