#include "config/icon_pixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace telv_desktop_lib {
namespace {

using Pixels = std::vector<std::uint8_t>;

TEST(IconPixels, SizeFallsBackTo32BelowOne) {
  EXPECT_EQ(icon_dimension(0), 32);
  EXPECT_EQ(icon_dimension(-5), 32);
  EXPECT_EQ(icon_dimension(1), 1);
  EXPECT_EQ(icon_dimension(48), 48);
}

TEST(IconPixels, ByteSizeAndItsOverflow) {
  EXPECT_EQ(*bitmap_byte_size(32, 32), 4096u);
  EXPECT_EQ(*bitmap_byte_size(0, 7), 0u);
  EXPECT_EQ(*bitmap_byte_size(65536, 65536), std::size_t{1} << 34);
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  EXPECT_FALSE(bitmap_byte_size(kMax, kMax).ok());
}

TEST(IconPixels, ScanLineCount) {
  EXPECT_TRUE(check_scan_lines(32, 32).ok());
  Status short_read = check_scan_lines(31, 32);
  ASSERT_FALSE(short_read.ok());
  EXPECT_EQ(short_read.error().message, "GetDIBits copied 31 of 32 scan lines");
  EXPECT_EQ(check_scan_lines(0, 16).error().message, "GetDIBits copied 0 of 16 scan lines");
}

TEST(IconPixels, AlphaFromMaskOnlyWhenAllAlphaIsZero) {
  // Two BGRA pixels; the mask is black (0) over the first, white over the second.
  const Pixels mask = {0, 0, 0, 0, 255, 255, 255, 0};

  Pixels no_alpha = {10, 20, 30, 0, 40, 50, 60, 0};
  ASSERT_TRUE(alpha_is_all_zero(no_alpha));
  apply_mask_alpha(no_alpha, mask);
  EXPECT_EQ(no_alpha, (Pixels{10, 20, 30, 255, 40, 50, 60, 0}));

  // One non-zero alpha: the icon keeps its own alpha everywhere, zeros included.
  const Pixels own_alpha = {10, 20, 30, 0, 40, 50, 60, 7};
  EXPECT_FALSE(alpha_is_all_zero(own_alpha));
}

TEST(IconPixels, BgraToRgba) {
  Pixels pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  bgra_to_rgba(pixels);
  EXPECT_EQ(pixels, (Pixels{3, 2, 1, 4, 7, 6, 5, 8}));
}

}  // namespace
}  // namespace telv_desktop_lib
