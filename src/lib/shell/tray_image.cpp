/*
 * Checks decoded RGBA pixels against their stated size before they become a tray image.
 */
#include "shell/tray_image.h"

#include <string>
#include <utility>

namespace telv_desktop_lib::shell {

Result<TrayImage> to_tray_image(std::vector<std::uint8_t> rgba, std::uint32_t width,
                                std::uint32_t height) {
  // Computed in 64 bits, so 65536 × 65536 × 4 cannot wrap as it would in 32 bits. A 16 × 16 image
  // needs 1024 bytes. A zero width or height gives 0, which is refused even for an empty buffer.
  const std::uint64_t expected = std::uint64_t{width} * height * 4;
  if (expected == 0 || rgba.size() != expected) {
    return make_error("the tray image holds " + std::to_string(rgba.size()) + " bytes, not " +
                      std::to_string(expected) + " for " + std::to_string(width) + " x " +
                      std::to_string(height) + " pixels");
  }
  return TrayImage{std::move(rgba), width, height};
}

}  // namespace telv_desktop_lib::shell
