#pragma once

#include <cstdint>

namespace telv_desktop_lib::shell {

// Screen coordinates of a window's outer frame, physical pixels.
struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

// Device-independent pixels, scaled by the monitor's scale factor.
struct LogicalSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

// A monitor's full rectangle, physical pixels.
struct Monitor {
  PhysicalPosition position;
  PhysicalSize size;
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

}  // namespace telv_desktop_lib::shell
