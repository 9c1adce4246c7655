#pragma once

// Windows only.
#include <string>

namespace telv_desktop_lib {

// The system's text for a Win32 error code, without the line break it ends with.
std::string system_message(int code);

}  // namespace telv_desktop_lib
