#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The scheme at the start of a URL text, read without parsing the rest, so
// that builds without the full parser can use it too.
namespace telv_desktop_lib::web {

// The scheme the URL parser reads from `input`, lower-cased: leading C0
// controls and spaces skipped, tabs and newlines dropped. None when `input`
// does not start with a scheme and ":".
std::optional<std::string> url_scheme(std::string_view input);

// `arguments` in order, less each one whose scheme is one of `schemes`
// (compared without regard to ASCII case).
std::vector<std::string> without_links(std::span<const std::string> arguments,
                                       std::span<const std::string> schemes);

}  // namespace telv_desktop_lib::web
