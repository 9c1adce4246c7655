#pragma once

#include <cstddef>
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

// Far above any text file of ours; more is not our file.
inline constexpr std::size_t kTextFileLimit = 1024 * 1024;

// Reads a regular file (a link is followed) of at most `limit` bytes. A
// FIFO, a device or a folder at the path is an error, not a wait.
Result<std::string> read_text_file(const std::filesystem::path& path,
                                   std::size_t limit = kTextFileLimit);

// Replaces the file's whole content, or leaves it as it was: the text goes
// to a temporary file in the same folder, is flushed to disk and renamed over
// the old file. Missing parent folders are created first, and temporary
// files an earlier, interrupted write left beside the file are removed.
Status replace_file(const std::filesystem::path& path, std::string_view contents);

}  // namespace telv_desktop_lib
