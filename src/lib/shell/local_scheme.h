#pragma once

#include <string>
#include <string_view>

namespace telv_desktop_lib::shell {

// The scheme under which the shell serves the application's embedded pages.
// A page whose URL has this scheme is a local page for the access check.
inline constexpr std::string_view kLocalScheme = "telv-local";

// "telv-local://localhost/" followed by `path` (relative, e.g. "index.html").
inline std::string local_page_url(std::string_view path) {
  return std::string(kLocalScheme) + "://localhost/" + std::string(path);
}

}  // namespace telv_desktop_lib::shell
