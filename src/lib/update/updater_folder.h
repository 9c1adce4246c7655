#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "support/result.h"

namespace telv_desktop_lib {

// Six random letters or digits.
std::string random_folder_suffix();

// A new folder "{app}-{version}-updater-" plus six random letters or digits
// in `parent`; the operating system's message when it cannot be made.
Result<std::filesystem::path> make_updater_folder(const std::filesystem::path& parent,
                                                  std::string_view app_name,
                                                  std::string_view version);

}  // namespace telv_desktop_lib
