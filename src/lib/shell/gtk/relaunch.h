#pragma once

#include <span>
#include <string>
#include <vector>

#include "support/result.h"

namespace telv_desktop_lib::shell::gtk {

// Starts `executable` with this process's arguments, less the links of
// `link_schemes`, once this process has ended, so the new one finds the
// single-instance lock free.
Status relaunch_after_exit(const std::string& executable,
                           std::span<const std::string> link_schemes);

// This process's argv, the program's path first.
std::vector<std::string> running_arguments();

// The path of the running program's file, read while it is still there.
std::string running_executable();

}  // namespace telv_desktop_lib::shell::gtk
