#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

namespace telv_desktop_lib::testing {

// `prefix` followed by exactly six letters or digits.
inline bool is_updater_folder_name(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || name.size() != prefix.size() + 6) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; });
}

}  // namespace telv_desktop_lib::testing
