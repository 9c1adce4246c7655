#include "config/embedded_data.h"
#include "config/window_icon.h"

namespace telv_desktop_lib {

// Here the icon is the application's own image, decoded when the program was built.
std::optional<WindowIcon> load_default_window_icon() {
  return WindowIcon{.rgba = {embedded::kWindowIconRgba.begin(), embedded::kWindowIconRgba.end()},
                    .width = embedded::kWindowIconRgbaWidth,
                    .height = embedded::kWindowIconRgbaHeight};
}

}  // namespace telv_desktop_lib
