/*
 * Checks how choose_rendering picks between software and default rendering from a RenderingProbe.
 * The probe holds the environment, the render node drivers, an NVIDIA device flag, the display
 * server and a callback that asks the X server about direct rendering. The table test builds one
 * probe per Case and names the case on failure. The second test counts calls to that callback to
 * check when the X server is asked.
 */
#include "shell/rendering_choice.h"

#include <gtest/gtest.h>

namespace telv_desktop_lib::shell {
namespace {

// One probe's inputs plus the rendering expected from them; `name` labels the failing row.
struct Case {
  const char* name;
  // The transparent comparator std::less<> lets the map be searched with string views without
  // building a std::string.
  std::map<std::string, std::string, std::less<>> environment;
  std::vector<std::string> render_node_drivers;
  bool nvidia_device;
  DisplayServer display;
  bool x_server_direct_rendering;
  Rendering expected;
};

constexpr auto kX11 = DisplayServer::kX11;
constexpr auto kWayland = DisplayServer::kWayland;
constexpr auto kDefault = Rendering::kDefault;
constexpr auto kSoftware = Rendering::kSoftware;

// Rows set in the environment win over the hardware. Mesa's software switches force kSoftware even
// with a GPU. The user's GDK or WebKit variables give kDefault even with no GPU, and so does
// GDK_BACKEND set to an empty value.
const Case kCases[] = {
    {"no GPU under X11", {}, {}, false, kX11, false, kSoftware},
    {"no GPU under Wayland", {}, {}, false, kWayland, false, kSoftware},
    {"GPU under an X server with direct rendering", {}, {"i915"}, false, kX11, true, kDefault},
    {"GPU under an X server without it, as Xvfb", {}, {"amdgpu"}, false, kX11, false, kSoftware},
    {"GPU under Wayland", {}, {"amdgpu"}, false, kWayland, false, kDefault},
    {"only a virtual GEM node", {}, {"vgem"}, false, kX11, true, kSoftware},
    {"a virtual node beside a GPU", {}, {"vgem", "nouveau"}, false, kX11, true, kDefault},
    {"NVIDIA's driver without render node", {}, {}, true, kX11, false, kDefault},
    {"Mesa told to render in software",
     {{"LIBGL_ALWAYS_SOFTWARE", "1"}},
     {"i915"},
     false,
     kX11,
     true,
     kSoftware},
    {"Mesa told not to", {{"LIBGL_ALWAYS_SOFTWARE", "0"}}, {"i915"}, false, kX11, true, kDefault},
    {"llvmpipe asked for",
     {{"GALLIUM_DRIVER", "llvmpipe"}},
     {"i915"},
     false,
     kWayland,
     false,
     kSoftware},
    {"softpipe asked for, NVIDIA beside",
     {{"GALLIUM_DRIVER", "softpipe"}},
     {},
     true,
     kX11,
     true,
     kSoftware},
    {"a hardware gallium driver asked for",
     {{"GALLIUM_DRIVER", "radeonsi"}},
     {"amdgpu"},
     false,
     kWayland,
     false,
     kDefault},
    {"swrast loaded by override",
     {{"MESA_LOADER_DRIVER_OVERRIDE", "kms_swrast"}},
     {"i915"},
     false,
     kWayland,
     false,
     kSoftware},
    {"user's GDK_GL", {{"GDK_GL", "always"}}, {}, false, kX11, false, kDefault},
    {"user's GDK_BACKEND, even empty", {{"GDK_BACKEND", ""}}, {}, false, kX11, false, kDefault},
    {"user's compositing mode over Mesa's software",
     {{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}, {"LIBGL_ALWAYS_SOFTWARE", "1"}},
     {},
     false,
     kX11,
     false,
     kDefault},
};

TEST(RenderingChoice, FollowsWhatTheMachineOffers) {
  for (const Case& c : kCases) {
    // The lambda captures the row by reference; this is fine because the probe is used only within
    // this iteration.
    RenderingProbe probe{c.environment, c.render_node_drivers, c.nvidia_device, c.display,
                         [&] { return c.x_server_direct_rendering; }};
    EXPECT_EQ(choose_rendering(probe), c.expected) << c.name;
  }
}

// Asking the X server costs a connection before the window opens.
TEST(RenderingChoice, AsksTheXServerOnlyWhenAGpuCouldDraw) {
  int asked = 0;
  RenderingProbe probe;
  // The comma operator counts the call and then answers true.
  probe.x_server_direct_rendering = [&] { return ++asked, true; };
  // A default probe has no render node and no NVIDIA device, so it gives software and the callback
  // goes unasked.
  EXPECT_EQ(choose_rendering(probe), kSoftware);
  probe.display = kWayland;
  probe.render_node_drivers = {"i915"};
  EXPECT_EQ(choose_rendering(probe), kDefault);
  EXPECT_EQ(asked, 0);
  probe.display = kX11;
  // Under X11 with i915 the callback is consulted once and its true gives kDefault.
  EXPECT_EQ(choose_rendering(probe), kDefault);
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace telv_desktop_lib::shell
