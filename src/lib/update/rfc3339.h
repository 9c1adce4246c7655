#pragma once

#include <string_view>

namespace telv_desktop_lib {

// An RFC 3339 date-time such as "2026-03-01T12:00:00Z" or
// "2026-03-01T12:00:00.5+01:00", with a valid calendar date.
bool is_rfc3339_date_time(std::string_view text);

}  // namespace telv_desktop_lib
