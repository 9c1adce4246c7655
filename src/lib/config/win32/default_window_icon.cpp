// Windows only: the default window icon from the executable's icon resource.
// Replaces ../default_window_icon.cpp in a Windows build.
#include <windows.h>

#include <vector>

#include "config/icon_pixels.h"
#include "config/window_icon.h"

namespace telv_desktop_lib {
namespace {

constexpr WORD kIconResource = 32512;

// The bitmap's pixels as 32-bit BGRA, rows top to bottom.
Result<std::vector<std::uint8_t>> read_bitmap_pixels(HBITMAP bitmap, std::uint32_t width,
                                                     std::uint32_t height) {
  auto size = bitmap_byte_size(width, height);
  if (!size) return size.error();
  std::vector<std::uint8_t> pixels(*size);

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;

  HDC dc = CreateCompatibleDC(nullptr);
  int copied = GetDIBits(dc, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
  DeleteDC(dc);
  if (Status lines = check_scan_lines(copied, height); !lines) return lines.error();
  return pixels;
}

struct IconHandles {
  HICON icon = nullptr;
  ICONINFO info{};
  ~IconHandles() {
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
    if (icon != nullptr) DestroyIcon(icon);
  }
};

}  // namespace

std::optional<WindowIcon> load_default_window_icon() {
  const std::uint32_t width = icon_dimension(GetSystemMetrics(SM_CXICON));
  const std::uint32_t height = icon_dimension(GetSystemMetrics(SM_CYICON));
  HMODULE module = GetModuleHandleW(nullptr);
  if (module == nullptr) return std::nullopt;

  IconHandles handles;
  handles.icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                               static_cast<int>(width), static_cast<int>(height),
                                               LR_DEFAULTCOLOR));
  if (handles.icon == nullptr) return std::nullopt;
  if (!GetIconInfo(handles.icon, &handles.info)) return std::nullopt;
  if (handles.info.hbmColor == nullptr) return std::nullopt;  // monochrome icons are not supported

  auto pixels = read_bitmap_pixels(handles.info.hbmColor, width, height);
  if (!pixels) return std::nullopt;
  if (alpha_is_all_zero(*pixels)) {
    auto mask = read_bitmap_pixels(handles.info.hbmMask, width, height);
    if (!mask) return std::nullopt;
    apply_mask_alpha(*pixels, *mask);
  }
  bgra_to_rgba(*pixels);
  return WindowIcon{.rgba = std::move(*pixels), .width = width, .height = height};
}

}  // namespace telv_desktop_lib
