#pragma once

#include <cstdint>
#include <vector>

#include "support/result.h"

namespace telv_desktop_lib::shell {

// Pixels for the tray: red, green, blue, alpha, rows top to bottom.
struct TrayImage {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The tray's image from decoded pixels; fails when the pixels do not fill
// the size exactly or the size is empty.
Result<TrayImage> to_tray_image(std::vector<std::uint8_t> rgba, std::uint32_t width,
                                std::uint32_t height);

}  // namespace telv_desktop_lib::shell
