/*
 * Tests the Windows icon loading. The executable's group icon resource must list six square 32-bit
 * images. load_icon_resource must return RGBA pixels at the asked size with the top row first, and
 * the default window icon must use the system icon size. Further cases cover failing loads, short
 * bitmaps, alpha taken from the mask, and refused monochrome icons. Test bitmaps and icons are
 * built in memory with GDI and freed after use.
 */
#include "config/win32/icon_resource.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "config/win32/resource_ids.h"
#include "config/window_icon.h"

namespace telv_desktop_lib {
namespace {

using Pixels = std::vector<std::uint8_t>;
// The artwork: a blue rounded square with a white "t" above the middle.
constexpr std::array<std::uint8_t, 4> kOpaqueBlue = {42, 108, 212, 255};
// Expected colours are in RGBA order, red first, while the GDI bitmaps built below store BGRA.
constexpr std::array<std::uint8_t, 4> kOpaqueWhite = {255, 255, 255, 255};

std::array<std::uint8_t, 4> pixel(const WindowIcon& icon, std::uint32_t x, std::uint32_t y) {
  // Four bytes per pixel, row after row; on a 32-wide icon, (x=4, y=16) starts at (16*32+4)*4 =
  // 2064.
  const std::size_t at = (std::size_t{y} * icon.width + x) * 4;
  return {icon.rgba[at], icon.rgba[at + 1], icon.rgba[at + 2], icon.rgba[at + 3]};
}

// A 32-bit top-down colour bitmap holding `bgra`.
HBITMAP colour_bitmap(int size, const Pixels& bgra) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = size;
  // A negative height makes the DIB top-down, so the first row of bgra is the top row of the
  // image.
  info.bmiHeader.biHeight = -size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::copy(bgra.begin(), bgra.end(), static_cast<std::uint8_t*>(bits));
  return bitmap;
}

// An icon of size x size from BGRA pixels and a 1-bit mask (rows of 16
// pixels in two bytes, leftmost pixel in the high bit).
HICON make_icon(int size, const Pixels& bgra, const std::vector<BYTE>& mask_rows) {
  HBITMAP colour = colour_bitmap(size, bgra);
  // One bit per pixel; each row of 16 pixels fills the two mask bytes the caller supplies.
  HBITMAP mask = CreateBitmap(size, size, 1, 1, mask_rows.data());
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = mask;
  info.hbmColor = colour;
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect copies the bitmaps, so both are deleted here and the caller owns only the
  // returned icon.
  DeleteObject(colour);
  DeleteObject(mask);
  return icon;
}

TEST(IconResource, ExecutableCarriesSixSizesAt32Bits) {
#pragma pack(push, 2)
  struct GroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bit_count;
    DWORD bytes;
    WORD id;
  };
  struct GroupHeader {
    WORD reserved, type, count;
  };
#pragma pack(pop)
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(TELV_ICON_RESOURCE), RT_GROUP_ICON);
  ASSERT_NE(found, nullptr);
  const auto* header = static_cast<const GroupHeader*>(LockResource(LoadResource(nullptr, found)));
  ASSERT_EQ(header->count, 6);
  // The entries follow the three-word header directly.
  const auto* entries = reinterpret_cast<const GroupEntry*>(header + 1);
  std::set<int> sizes;
  for (int i = 0; i < header->count; ++i) {
    EXPECT_EQ(entries[i].bit_count, 32);
    EXPECT_EQ(entries[i].width, entries[i].height);
    // A width byte of zero stands for 256, which the byte cannot hold.
    sizes.insert(entries[i].width == 0 ? 256 : entries[i].width);
  }
  EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 64, 256}));
}

TEST(IconResource, LoadsAtTheAskedSizeAsRgba) {
  struct Case {
    int metric;
    std::uint32_t size;
  };
  // A metric of 0 or -1 must give 32 pixels, and 40 must give 40x40 though the resource stores no
  // image of that size.
  for (Case c : {Case{0, 32}, Case{-1, 32}, Case{16, 16}, Case{24, 24}, Case{48, 48},
                 Case{256, 256}, Case{40, 40}}) {
    SCOPED_TRACE(c.metric);
    auto icon =
        load_icon_resource(GetModuleHandleW(nullptr), TELV_ICON_RESOURCE, c.metric, c.metric);
    ASSERT_TRUE(icon) << icon.error().message;
    EXPECT_EQ(icon->width, c.size);
    EXPECT_EQ(icon->height, c.size);
    ASSERT_EQ(icon->rgba.size(), std::size_t{c.size} * c.size * 4);
    EXPECT_EQ(pixel(*icon, 0, 0)[3], 0) << "the rounded corner is transparent";
    // At 32 pixels this is (4,16): inside the left edge of the square, clear of the rounded corner
    // and the t.
    EXPECT_EQ(pixel(*icon, c.size / 8, c.size / 2), kOpaqueBlue);
    // The right arm of the t: blue in the mirrored row, were rows read bottom up.
    EXPECT_EQ(pixel(*icon, c.size * 20 / 32, c.size * 13 / 32), kOpaqueWhite);
  }
}

TEST(IconResource, DefaultWindowIconIsTheResourceAtTheSystemSize) {
  auto icon = load_default_window_icon();
  ASSERT_TRUE(icon.has_value());
  // SM_CXICON is the system's large icon width.
  const auto size = static_cast<std::uint32_t>(GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(icon->width, size);
  EXPECT_EQ(pixel(*icon, size / 8, size / 2), kOpaqueBlue);
}

TEST(IconResource, FailuresGiveNoIcon) {
  HMODULE self = GetModuleHandleW(nullptr);
  // kernel32.dll is loaded in every Win32 process and has no icon under this id.
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  struct Case {
    const char* name;
    HMODULE module;
    WORD resource;
    int size;
  };
  for (Case c : {Case{"no such resource here", self, 1, 32},
                 Case{"a module without the icon", kernel, TELV_ICON_RESOURCE, 32},
                 Case{"a size that cannot be loaded", self, TELV_ICON_RESOURCE, 1 << 20}}) {
    SCOPED_TRACE(c.name);
    auto icon = load_icon_resource(c.module, c.resource, c.size, c.size);
    ASSERT_FALSE(icon);
    EXPECT_NE(icon.error().message.find("could not be loaded"), std::string::npos);
  }
}

TEST(IconResource, ShortBitmapFailsOnTheLineCount) {
  // The bitmap has 16 rows but 32 are asked for, so GetDIBits copies 16 and read_bitmap_pixels
  // must report the shortfall.
  HBITMAP bitmap = colour_bitmap(16, Pixels(16 * 16 * 4, 0x80));
  auto pixels = read_bitmap_pixels(bitmap, 16, 32);
  DeleteObject(bitmap);
  ASSERT_FALSE(pixels);
  EXPECT_EQ(pixels.error().message, "GetDIBits copied 16 of 32 scan lines");
}

TEST(IconResource, AlphaComesFromTheMaskOnlyWhenAllAlphaIsZero) {
  constexpr int kSize = 16;
  // Left half of every row black in the mask (drawn), right half white.
  std::vector<BYTE> mask_rows;
  // Bytes 0x00 then 0xFF give pixels 0 to 7 a mask bit of 0 and pixels 8 to 15 a bit of 1.
  for (int y = 0; y < kSize; ++y) mask_rows.insert(mask_rows.end(), {0x00, 0xFF});
  struct Case {
    const char* name;
    std::uint8_t alpha_left, alpha_right;  // colour alpha in
    std::uint8_t want_left, want_right;    // alpha out
  };
  for (Case c : {Case{"all zero: from the mask", 0, 0, 255, 0},
                 Case{"some alpha: kept, zeros too", 0, 128, 0, 128}}) {
    SCOPED_TRACE(c.name);
    Pixels bgra;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        bgra.insert(bgra.end(), {10, 20, 30, x < kSize / 2 ? c.alpha_left : c.alpha_right});
      }
    }
    HICON handle = make_icon(kSize, bgra, mask_rows);
    ASSERT_NE(handle, nullptr);
    auto icon = read_icon(handle, kSize, kSize);
    DestroyIcon(handle);
    ASSERT_TRUE(icon) << icon.error().message;
    // Pixel 1 lies in the left half and pixel 12 in the right half of the 16-pixel row.
    EXPECT_EQ(pixel(*icon, 1, 3), (std::array<std::uint8_t, 4>{30, 20, 10, c.want_left}));
    EXPECT_EQ(pixel(*icon, 12, 3), (std::array<std::uint8_t, 4>{30, 20, 10, c.want_right}));
  }
}

TEST(IconResource, MonochromeIconIsRefused) {
  const std::vector<BYTE> and_mask(32 * 32 / 8, 0x00);
  const std::vector<BYTE> xor_mask(32 * 32 / 8, 0xFF);
  // One plane at one bit per pixel makes a monochrome icon, which read_icon must refuse.
  HICON handle = CreateIcon(nullptr, 32, 32, 1, 1, and_mask.data(), xor_mask.data());
  ASSERT_NE(handle, nullptr);
  auto icon = read_icon(handle, 32, 32);
  DestroyIcon(handle);
  ASSERT_FALSE(icon);
  EXPECT_EQ(icon.error().message, "monochrome icons are not supported");
}

}  // namespace
}  // namespace telv_desktop_lib
