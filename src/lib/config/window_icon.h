#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace telv_desktop_lib {

// An image in memory: red, green, blue, alpha per pixel, rows top to bottom.
struct WindowIcon {
  std::vector<std::uint8_t> rgba{};  // width * height * 4 bytes
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The icon of windows that set none of their own; nothing when it cannot be
// loaded. The build picks the source: the embedded image here, the
// executable's icon resource on Windows.
std::optional<WindowIcon> load_default_window_icon();

}  // namespace telv_desktop_lib
