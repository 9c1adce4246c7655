#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "support/result.h"

// Pixel steps of reading an icon resource's bitmaps (32-bit BGRA, top-down
// rows), kept apart from the system calls so they are portable.
namespace telv_desktop_lib {

// The system's icon size, with 32 for a value below 1.
std::int32_t icon_dimension(int system_metric);

// width * height * 4, or an error when it overflows.
Result<std::size_t> bitmap_byte_size(std::uint32_t width, std::uint32_t height);

// Fails with "GetDIBits copied {} of {} scan lines" unless every line came.
Status check_scan_lines(int copied, std::uint32_t height);

// True when every pixel's alpha byte is 0: the icon keeps its transparency
// in the mask.
bool alpha_is_all_zero(std::span<const std::uint8_t> bgra);

// Alpha 255 where the mask pixel's first byte is 0 (black), 0 elsewhere.
// Both spans hold the same number of pixels.
void apply_mask_alpha(std::span<std::uint8_t> bgra, std::span<const std::uint8_t> mask);

// Blue, green, red, alpha to red, green, blue, alpha, in place.
void bgra_to_rgba(std::span<std::uint8_t> pixels);

}  // namespace telv_desktop_lib
