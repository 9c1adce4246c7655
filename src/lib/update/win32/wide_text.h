#pragma once

// Windows only: UTF-8 text to and from the UTF-16 of the Windows API.
#include <string>
#include <string_view>

namespace telv_desktop_lib {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace telv_desktop_lib
