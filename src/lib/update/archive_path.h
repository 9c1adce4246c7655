#pragma once

#include <string_view>

// Whether an archive's entry names stay inside the folder it is unpacked in,
// judged on the text alone: "/" and "\" both separate names.
namespace telv_desktop_lib {

// False for an absolute path, one with a drive letter, or one whose ".."
// steps climb above the folder.
bool entry_stays_inside(std::string_view entry_path);

}  // namespace telv_desktop_lib
