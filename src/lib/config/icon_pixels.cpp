/*
 * Pure pixel and size helpers for icon bitmaps, used by the Windows icon reader around its system
 * calls. The byte count sizes the buffer, the scan-line check validates the copy, and when the
 * colour bitmap has no alpha the mask supplies it before the channels are swapped to RGBA.
 */
#include "config/icon_pixels.h"

#include <limits>
#include <string>
#include <utility>

namespace telv_desktop_lib {

std::int32_t icon_dimension(int system_metric) { return system_metric < 1 ? 32 : system_metric; }

Result<std::size_t> bitmap_byte_size(std::uint32_t width, std::uint32_t height) {
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  std::size_t pixels = std::size_t{width} * height;
  // Dividing back detects an overflowing product (a zero height gives zero pixels and passes), and
  // the second test keeps `pixels * 4` within `size_t`.
  if ((height != 0 && pixels / height != width) || pixels > kMax / 4) {
    return make_error("bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels is too large");
  }
  return pixels * 4;
}

Status check_scan_lines(int copied, std::uint32_t height) {
  // A negative count, or any count short of `height`, fails.
  if (copied >= 0 && static_cast<std::uint32_t>(copied) == height) return {};
  return make_error("GetDIBits copied " + std::to_string(copied) + " of " + std::to_string(height) +
                    " scan lines");
}

bool alpha_is_all_zero(std::span<const std::uint8_t> bgra) {
  // Steps over the alpha byte of each 4-byte pixel; an empty span counts as all zero.
  for (std::size_t i = 3; i < bgra.size(); i += 4) {
    if (bgra[i] != 0) return false;
  }
  return true;
}

void apply_mask_alpha(std::span<std::uint8_t> bgra, std::span<const std::uint8_t> mask) {
  // Stops at the end of the shorter span, so an oversized mask is ignored and an undersized one
  // leaves later pixels unchanged.
  for (std::size_t i = 0; i + 3 < bgra.size() && i < mask.size(); i += 4) {
    bgra[i + 3] = mask[i] == 0 ? 255 : 0;
  }
}

void bgra_to_rgba(std::span<std::uint8_t> pixels) {
  // Swapping bytes 0 and 2 of each pixel turns BGRA into RGBA; trailing bytes short of a whole
  // pixel are left alone.
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
}

}  // namespace telv_desktop_lib
