#pragma once

#include <optional>
#include <string_view>

namespace telv_desktop_lib {

// The standard reason phrase of an HTTP status code ("Not Found" for 404).
std::optional<std::string_view> http_reason_phrase(long status);

}  // namespace telv_desktop_lib
