#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace telv_desktop_lib::shell {

// How the window and its webview draw. Without a GPU, GL is rendered on the
// CPU, and starting it costs more than drawing without it.
enum class Rendering {
  kDefault,   // GTK and the engine decide, using GL where they find it
  kSoftware,  // no GL: GDK's GL off, the engine's hardware acceleration never
};

enum class DisplayServer { kX11, kWayland };

// What the machine offers, learnt before the display is opened and without
// loading a GL driver.
struct RenderingProbe {
  // The set variables among kRenderingVariables, by name.
  std::map<std::string, std::string, std::less<>> environment;
  // The kernel driver of each GPU render node this user may open.
  std::vector<std::string> render_node_drivers;
  // NVIDIA's own driver renders through its device, render node or not.
  bool nvidia_device = false;
  DisplayServer display = DisplayServer::kX11;
  // X11 only: whether the X server lets clients render directly (DRI3 or
  // DRI2). Asked only when the answer matters, since it costs a connection.
  std::function<bool()> x_server_direct_rendering;
};

// The environment variables the choice reads.
inline constexpr std::array<std::string_view, 6> kRenderingVariables = {
    "GDK_GL",
    "GDK_BACKEND",
    "WEBKIT_DISABLE_COMPOSITING_MODE",
    "LIBGL_ALWAYS_SOFTWARE",
    "GALLIUM_DRIVER",
    "MESA_LOADER_DRIVER_OVERRIDE"};

// A user's own GDK_GL, GDK_BACKEND or WEBKIT_DISABLE_COMPOSITING_MODE always
// wins: with any of them set, the choice is kDefault and changes nothing.
Rendering choose_rendering(const RenderingProbe& probe);

}  // namespace telv_desktop_lib::shell
