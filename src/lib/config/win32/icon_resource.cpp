/*
 * Reads an icon resource into RGBA pixels through Win32. `load_icon_resource` loads the icon at
 * the system size, and `read_icon` fetches its colour and mask bitmaps. `read_bitmap_pixels`
 * copies each bitmap out as 32-bit top-down BGRA; RAII holders release the icon and the bitmaps on
 * every return path.
 */
#include "config/win32/icon_resource.h"

#include <string>

#include "config/icon_pixels.h"

namespace telv_desktop_lib {
namespace {

// `GetIconInfo` hands the caller new colour and mask bitmaps, which this frees when `read_icon`
// returns, whether it succeeds or fails.
struct IconBitmaps {
  ICONINFO info{};
  ~IconBitmaps() {
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  }
};

struct OwnedIcon {
  HICON handle = nullptr;
  ~OwnedIcon() {
    if (handle != nullptr) DestroyIcon(handle);
  }
};

}  // namespace

Result<std::vector<std::uint8_t>> read_bitmap_pixels(HBITMAP bitmap, std::uint32_t width,
                                                     std::uint32_t height) {
  auto size = bitmap_byte_size(width, height);
  if (!size) return size.error();
  // The buffer is sized before the copy because `GetDIBits` writes into it the full width * height
  // * 4 bytes that `info` describes.
  std::vector<std::uint8_t> pixels(*size);

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;

  HDC dc = CreateCompatibleDC(nullptr);
  // Converts the bitmap to the 32-bit format `info` asks for; the return value is the number of
  // lines copied, checked after the DC is freed.
  int copied = GetDIBits(dc, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
  DeleteDC(dc);
  if (Status lines = check_scan_lines(copied, height); !lines) return lines.error();
  return pixels;
}

Result<WindowIcon> read_icon(HICON icon, std::uint32_t width, std::uint32_t height) {
  IconBitmaps bitmaps;
  if (!GetIconInfo(icon, &bitmaps.info)) return make_error("GetIconInfo failed");
  // An icon without a colour bitmap keeps its image in the mask alone, which this reader does not
  // decode.
  if (bitmaps.info.hbmColor == nullptr) return make_error("monochrome icons are not supported");

  auto pixels = read_bitmap_pixels(bitmaps.info.hbmColor, width, height);
  if (!pixels) return pixels.error();
  // Icons without per-pixel alpha leave every alpha byte 0; the mask then decides which pixels are
  // opaque.
  if (alpha_is_all_zero(*pixels)) {
    auto mask = read_bitmap_pixels(bitmaps.info.hbmMask, width, height);
    if (!mask) return mask.error();
    apply_mask_alpha(*pixels, *mask);
  }
  bgra_to_rgba(*pixels);
  return WindowIcon{.rgba = std::move(*pixels), .width = width, .height = height};
}

Result<WindowIcon> load_icon_resource(HMODULE module, WORD resource, int width_metric,
                                      int height_metric) {
  const auto width = static_cast<std::uint32_t>(icon_dimension(width_metric));
  const auto height = static_cast<std::uint32_t>(icon_dimension(height_metric));
  // Asking `LoadImageW` for an explicit size picks or scales that size from the icon group, so the
  // bitmaps match the width and height later passed to `read_icon`.
  OwnedIcon icon{static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(resource), IMAGE_ICON,
                                               static_cast<int>(width), static_cast<int>(height),
                                               LR_DEFAULTCOLOR))};
  if (icon.handle == nullptr) {
    return make_error("icon resource " + std::to_string(resource) + " could not be loaded at " +
                      std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
  return read_icon(icon.handle, width, height);
}

}  // namespace telv_desktop_lib
