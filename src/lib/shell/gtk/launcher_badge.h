#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "support/result.h"

namespace telv_desktop_lib::shell::gtk {

// Shows `count` on the program's launcher entry, or clears it, through the
// launcher-entry signal that docks and panels listen to on the session bus.
Status send_launcher_badge(std::optional<std::uint32_t> count, const std::string& desktop_entry);

}  // namespace telv_desktop_lib::shell::gtk
