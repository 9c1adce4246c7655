#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace telv_desktop_lib {

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute
// path, else $HOME/.config; none when neither is usable.
std::optional<std::filesystem::path> user_config_folder(const char* xdg_config_home,
                                                        const char* home);

Result<std::string> read_text_file(const std::filesystem::path& path);

// Replaces the file's whole content, or leaves it as it was: the text goes
// to a temporary file in the same folder, is flushed to disk and renamed over
// the old file. Missing parent folders are created first.
Status replace_file(const std::filesystem::path& path, std::string_view contents);

}  // namespace telv_desktop_lib
