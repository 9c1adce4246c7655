/*
 * Gathers the facts a rendering choice needs without loading any GL driver: the rendering
 * variables that are set, the drivers of the render nodes this process may open, whether the
 * NVIDIA control node opens, and whether a Wayland socket exists. probe_rendering does not ask the
 * X server; it stores a pointer to x_server_direct_rendering, so the caller decides whether that
 * connection is ever made.
 */
#include "shell/gtk/rendering_probe.h"

#include <X11/Xlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace telv_desktop_lib::shell::gtk {
namespace {

namespace fs = std::filesystem;

// Both read and write access are required, and access() checks them against the real user and
// group IDs.
bool can_open(const fs::path& path) { return access(path.c_str(), R_OK | W_OK) == 0; }

// The kernel driver behind a DRM node, from its sysfs link ("i915", "amdgpu").
std::string driver_of(const std::string& node) {
  std::error_code error;
  const fs::path target =
      fs::read_symlink(fs::path("/sys/class/drm") / node / "device" / "driver", error);
  // An unreadable link yields an empty name rather than an error, so the node still appears in the
  // list.
  return error ? std::string() : target.filename().string();
}

std::vector<std::string> render_node_drivers() {
  std::vector<std::string> drivers;
  std::error_code error;
  // When /dev/dri is missing, error is set and the loop runs zero times, giving an empty list.
  for (const auto& entry : fs::directory_iterator("/dev/dri", error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("renderD") && can_open(entry.path())) {
      drivers.push_back(driver_of(name));
    }
  }
  return drivers;
}

// GDK tries Wayland first and connects where libwayland-client would:
// $WAYLAND_SOCKET, else $WAYLAND_DISPLAY (default "wayland-0") in
// $XDG_RUNTIME_DIR unless it is absolute.
DisplayServer display_server() {
  if (std::getenv("WAYLAND_SOCKET") != nullptr) return DisplayServer::kWayland;
  const char* name = std::getenv("WAYLAND_DISPLAY");
  // An unset or empty WAYLAND_DISPLAY falls back to wayland-0; for example, wayland-1 with
  // XDG_RUNTIME_DIR=/run/user/1000 checks /run/user/1000/wayland-1.
  fs::path socket = name != nullptr && *name != '\0' ? name : "wayland-0";
  if (socket.is_relative()) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative name cannot be located without a runtime directory, so X11 is assumed.
    if (runtime == nullptr) return DisplayServer::kX11;
    socket = fs::path(runtime) / socket;
  }
  struct stat info {};
  // Only the presence of a socket file is checked; no connection is made.
  const bool listening = stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
  return listening ? DisplayServer::kWayland : DisplayServer::kX11;
}

}  // namespace

RenderingProbe probe_rendering() {
  RenderingProbe probe;
  for (std::string_view name : kRenderingVariables) {
    if (const char* value = std::getenv(std::string(name).c_str())) {
      probe.environment.emplace(name, value);
    }
  }
  probe.render_node_drivers = render_node_drivers();
  probe.nvidia_device = can_open("/dev/nvidiactl");
  probe.display = display_server();
  // Only a pointer is stored, so no X connection is opened during the probe.
  probe.x_server_direct_rendering = &x_server_direct_rendering;
  return probe;
}

bool x_server_direct_rendering() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  int opcode = 0;
  int event = 0;
  int error = 0;
  // DRI2 is queried only when DRI3 is absent.
  const bool direct = XQueryExtension(display, "DRI3", &opcode, &event, &error) ||
                      XQueryExtension(display, "DRI2", &opcode, &event, &error);
  XCloseDisplay(display);
  return direct;
}

}  // namespace telv_desktop_lib::shell::gtk
