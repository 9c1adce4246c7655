#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace telv_desktop_lib {

// One window's saved geometry and display state, physical pixels.
struct WindowRecord {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t prev_x = 0;  // "x" before the latest move
  std::int32_t prev_y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
  friend bool operator==(const WindowRecord&, const WindowRecord&) = default;
};

// Window label to record.
using WindowStateTable = std::map<std::string, WindowRecord, std::less<>>;

inline constexpr std::string_view kWindowStateFileName = ".window-state.json";

// Reads the file's text strictly; any deviation rejects the whole text.
std::optional<WindowStateTable> parse_window_state(std::string_view text);

// The file's text: pretty-printed, two-space indent, keys of each record in
// field order, no line feed at the end.
std::string serialize_window_state(const WindowStateTable& table);

}  // namespace telv_desktop_lib
