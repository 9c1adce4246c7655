#pragma once

// Windows only: reading an icon's bitmaps into RGBA pixels.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "config/window_icon.h"
#include "support/result.h"

namespace telv_desktop_lib {

// The icon group `resource` of `module`, loaded at the size the two system
// metrics give (32 for a value below 1).
Result<WindowIcon> load_icon_resource(HMODULE module, WORD resource, int width_metric,
                                      int height_metric);

// The pixels of `icon` at width x height; the alpha comes from the mask when
// every colour pixel's alpha is 0.
Result<WindowIcon> read_icon(HICON icon, std::uint32_t width, std::uint32_t height);

// The bitmap's pixels as 32-bit BGRA, rows top to bottom.
Result<std::vector<std::uint8_t>> read_bitmap_pixels(HBITMAP bitmap, std::uint32_t width,
                                                     std::uint32_t height);

}  // namespace telv_desktop_lib
