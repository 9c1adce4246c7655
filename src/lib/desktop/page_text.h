#pragma once

#include <string>

// Texts from the page, made fit for a notification or a menu. Lengths count
// Unicode scalar values.
namespace telv_desktop_lib {

// The first 300 scalar values of `text`.
std::string clip_chars(std::string text);

// `label` without C0 and C1 control characters, clipped to 60 scalar values,
// then trimmed of Unicode white space at both ends; `fallback` when nothing
// is left.
std::string clean_tray_label(std::string label, std::string fallback);

}  // namespace telv_desktop_lib
