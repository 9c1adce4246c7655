#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "support/result.h"

namespace telv_desktop_lib {

// The operating system's message for one of its error codes.
using SystemMessage = std::function<std::string(int code)>;

// What a ShellExecuteW result means: above 32 the program started, anything
// else is an error with its text.
Status shell_execute_status(std::intptr_t result, const SystemMessage& system_message);

}  // namespace telv_desktop_lib
