#pragma once

#include <string_view>

namespace telv_desktop_lib {

// Writes `line` and a line feed to standard error and ends the process
// abnormally: no clean-up, no exit handlers.
[[noreturn]] void stop(std::string_view line);

// Ends the process through the runtime's normal exit with `code`, after
// flushing buffered output.
[[noreturn]] void leave_process(int code);

}  // namespace telv_desktop_lib
