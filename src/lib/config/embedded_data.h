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

}  // namespace telv_desktop_lib::embedded
