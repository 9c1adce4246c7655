#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/window_icon.h"
#include "shell/clock.h"
#include "shell/cookie.h"
#include "shell/geometry.h"
#include "shell/page_call.h"
#include "shell/tray.h"
#include "shell/window_event.h"
#include "shell/window_options.h"
#include "support/result.h"
#include "web/url.h"

namespace telv_desktop_lib::shell {

// One platform window with its webview. UI thread only: the shell's Window
// queues calls from other threads to the UI thread.
class BackendWindow {
 public:
  virtual ~BackendWindow() = default;

  // Requests.
  virtual Status unminimize() = 0;
  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status set_focus() = 0;
  virtual Status maximize() = 0;
  virtual Status set_fullscreen(bool fullscreen) = 0;
  virtual Status set_decorations(bool decorated) = 0;
  virtual Status set_outer_position(PhysicalPosition position) = 0;
  virtual Status set_inner_size(PhysicalSize size) = 0;
  // No count clears the badge; `desktop_entry` names the program's .desktop file.
  virtual Status set_badge_count(std::optional<std::uint32_t> count,
                                 const std::string& desktop_entry) = 0;
  // Destroys the window and its webview; no event follows.
  virtual void close() = 0;

  // Queries.
  virtual Result<PhysicalSize> inner_size() = 0;
  virtual Result<PhysicalPosition> outer_position() = 0;
  virtual Result<bool> is_maximized() = 0;
  virtual Result<bool> is_minimized() = 0;
  virtual Result<bool> is_visible() = 0;
  virtual Result<bool> is_decorated() = 0;
  virtual Result<bool> is_fullscreen() = 0;
  virtual Result<bool> is_focused() = 0;
  virtual Result<std::vector<Monitor>> available_monitors() = 0;

  // The webview. A cookie set before a navigation is in the store when that
  // navigation's first request is made. The store's own outcome comes later
  // through `on_stored`, unless the request fails at once.
  virtual Status set_cookie(const Cookie& cookie, CookieStored on_stored) = 0;
  virtual Status navigate(const web::Url& url) = 0;
  virtual Status evaluate_script(const std::string& script) = 0;
};

// What the backend needs from the application description.
struct BackendConfig {
  std::string identifier;  // names the per-user data folder of the webviews
  // The embedded page at `path` ("/index.html"), decompressed; none when unknown.
  std::function<std::optional<std::string>(std::string_view path)> local_asset;
  // The icon of every window that sets none of its own; none leaves the platform's.
  std::optional<WindowIcon> default_window_icon{};
  // The program's own link schemes. Links of them were handled when they
  // came: a relaunch leaves them out of the arguments.
  std::vector<std::string> link_schemes{};
};

// The platform: event loop, UI-thread posting, windows and webviews.
// Unless a member says otherwise, it is called on the UI thread only: the
// thread that called `init`.
class Backend {
 public:
  using Task = std::function<void()>;
  using WindowEventSink = std::function<void(WindowEvent&)>;

  virtual ~Backend() = default;

  // Creates the event loop on the calling thread, which becomes the UI thread.
  // Needs no display, so that a later launch hands over without one.
  virtual Status init(BackendConfig config) = 0;
  // After the components' set-up: connects to the display and readies the
  // webviews. Windows are created only after it.
  virtual Status open_display() = 0;

  // Any thread. False before `init` on every thread.
  virtual bool is_ui_thread() const = 0;
  // Any thread. Tasks run on the UI thread in the order posted. A post after
  // the loop has ended fails; tasks still queued when it ends are destroyed
  // without running.
  virtual Status post_to_ui(Task task) = 0;
  // Any thread.
  virtual Clock& clock() = 0;

  // Installs the receiver of every page call; calls arrive on the UI thread.
  virtual void set_page_call_handler(PageCallHandler handler) = 0;

  // Runs the loop until `quit_loop`; `on_ready` runs once when the loop is ready.
  // Returns the exit code given to `quit_loop`.
  virtual int run_loop(Task on_ready) = 0;
  virtual void quit_loop(int exit_code) = 0;

  // Creates the window, not yet shown, and starts loading `options.url`.
  // `on_event` receives the window's events on the UI thread.
  virtual Result<std::unique_ptr<BackendWindow>> create_window(const WindowOptions& options,
                                                               WindowEventSink on_event) = 0;

  // Assembles a menu from its entries, in order.
  virtual Result<Menu> create_menu(std::vector<MenuEntry> entries) = 0;
  // Puts an icon in the system tray; `sinks` receive its events on the UI thread.
  virtual Result<std::unique_ptr<BackendTray>> create_tray(const TrayOptions& options,
                                                           TraySinks sinks) = 0;

  // Starts this program again with the same command-line arguments, less
  // the links of the configured link schemes.
  virtual Status relaunch() = 0;

  // Any thread. The user's Downloads folder; the error "unknown path" when
  // the user has none.
  virtual Result<std::filesystem::path> download_dir() const = 0;
  // Any thread. The longest file name, in bytes, that the engine can save a
  // download under in `folder` (it may write beside it under a longer name).
  virtual std::size_t download_name_max(const std::filesystem::path& folder) const = 0;
};

}  // namespace telv_desktop_lib::shell
