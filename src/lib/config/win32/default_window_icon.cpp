// Windows only: the default window icon from the executable's icon resource.
// Replaces ../default_window_icon.cpp in a Windows build.
#include <windows.h>

#include "config/win32/icon_resource.h"
#include "config/win32/resource_ids.h"
#include "config/window_icon.h"

namespace telv_desktop_lib {

std::optional<WindowIcon> load_default_window_icon() {
  HMODULE module = GetModuleHandleW(nullptr);
  if (module == nullptr) return std::nullopt;
  auto icon = load_icon_resource(module, TELV_ICON_RESOURCE, GetSystemMetrics(SM_CXICON),
                                 GetSystemMetrics(SM_CYICON));
  if (!icon) return std::nullopt;
  return std::move(*icon);
}

}  // namespace telv_desktop_lib
