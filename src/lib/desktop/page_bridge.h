#pragma once

#include <string>
#include <string_view>

namespace telv_desktop_lib {

// `text` as a double-quoted script literal: quote and backslash escaped;
// tab, CR, LF and NUL as \t \r \n \0; combining marks and characters that
// are not printable as \u{hex}.
std::string quoted_literal(std::string_view text);

// The main window's initialization script: in pages of `origin` only, it
// sets the desktop cookie and defines the frozen `window.telvDesktop`.
std::string page_bridge_script(std::string_view origin, std::string_view version);

}  // namespace telv_desktop_lib
