/*
 * Chooses between the default rendering and software rendering from a RenderingProbe, without
 * loading GL. choose_rendering runs its checks in a fixed order: a user's own variable, Mesa
 * forced to software, NVIDIA's device, a render node whose driver draws, and last, on X11 only,
 * the X server's direct rendering. The X server is asked only when every earlier check has passed.
 */
#include "shell/rendering_choice.h"

#include <algorithm>
#include <string_view>

namespace telv_desktop_lib::shell {
namespace {

constexpr std::array<std::string_view, 3> kUsersOwn = {"GDK_GL", "GDK_BACKEND",
                                                       "WEBKIT_DISABLE_COMPOSITING_MODE"};

// Render nodes of these drivers draw nothing themselves.
constexpr std::array<std::string_view, 2> kNonRenderingDrivers = {"vgem", "vkms"};

constexpr std::array<std::string_view, 3> kSoftwareGalliumDrivers = {"llvmpipe", "softpipe",
                                                                     "swrast"};
constexpr std::array<std::string_view, 2> kSoftwareLoaderDrivers = {"swrast", "kms_swrast"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// An unset variable reads as empty, which matches no driver name and is not true for Mesa.
std::string_view value_of(const RenderingProbe& probe, std::string_view name) {
  const auto found = probe.environment.find(name);
  return found == probe.environment.end() ? std::string_view{} : std::string_view{found->second};
}

// Mesa's reading of a boolean variable.
bool mesa_true(std::string_view value) {
  // Only these exact lowercase spellings count, so "TRUE" and "0" both read as false.
  return value == "1" || value == "true" || value == "yes" || value == "y";
}

bool mesa_renders_in_software(const RenderingProbe& probe) {
  return mesa_true(value_of(probe, "LIBGL_ALWAYS_SOFTWARE")) ||
         contains(kSoftwareGalliumDrivers, value_of(probe, "GALLIUM_DRIVER")) ||
         contains(kSoftwareLoaderDrivers, value_of(probe, "MESA_LOADER_DRIVER_OVERRIDE"));
}

// False for an empty list, and also when the only nodes are vgem or vkms.
bool has_rendering_gpu(const RenderingProbe& probe) {
  return std::any_of(
      probe.render_node_drivers.begin(), probe.render_node_drivers.end(),
      [](const std::string& driver) { return !contains(kNonRenderingDrivers, driver); });
}

}  // namespace

Rendering choose_rendering(const RenderingProbe& probe) {
  for (std::string_view name : kUsersOwn) {
    // The variable only has to be present; even an empty value leaves the choice to GTK and the
    // engine.
    if (probe.environment.contains(name)) return Rendering::kDefault;
  }
  if (mesa_renders_in_software(probe)) return Rendering::kSoftware;
  // Comes before the render-node check because NVIDIA's driver can render with no render node.
  if (probe.nvidia_device) return Rendering::kDefault;
  if (!has_rendering_gpu(probe)) return Rendering::kSoftware;
  // An X server without direct rendering (Xvfb, a dumb framebuffer) leaves
  // GLX to Mesa's software renderer even beside a GPU.
  if (probe.display == DisplayServer::kX11 &&
      !(probe.x_server_direct_rendering && probe.x_server_direct_rendering())) {
    // An empty x_server_direct_rendering counts as no direct rendering, so it also leads here.
    return Rendering::kSoftware;
  }
  return Rendering::kDefault;
}

}  // namespace telv_desktop_lib::shell
