#pragma once

#include <cstdint>
#include <span>

// Data the build turns into constants (src/tools/embed_data.cpp).
namespace telv_desktop_lib::embedded {

// ui/index.html, Brotli-compressed.
extern const std::span<const std::uint8_t> kIndexHtmlBrotli;

// icons/128x128.png decoded to RGBA.
extern const std::span<const std::uint8_t> kWindowIconRgba;
extern const std::uint32_t kWindowIconRgbaWidth;
extern const std::uint32_t kWindowIconRgbaHeight;

// icons/tray.png (64 x 64, black with an alpha shape) decoded to RGBA.
extern const std::span<const std::uint8_t> kTrayIconRgba;
extern const std::uint32_t kTrayIconRgbaWidth;
extern const std::uint32_t kTrayIconRgbaHeight;

}  // namespace telv_desktop_lib::embedded
