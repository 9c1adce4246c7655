#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "shell/backend.h"
#include "shell/memory/manual_clock.h"

namespace telv_desktop_lib::shell::memory {

// What a window looks like to the test, which may also change it (a user
// minimising the window, the system moving it).
struct WindowState {
  WindowOptions options;
  std::string url;  // the page last loaded
  PhysicalSize inner_size;
  PhysicalPosition outer_position;
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  bool fullscreen = false;
  bool decorated = true;
  bool focused = false;
  bool closed = false;
  std::optional<std::uint32_t> badge;
  std::vector<Cookie> cookies;
  std::vector<std::string> scripts;
  Backend::WindowEventSink sink;
};

// A tray icon as the test sees it.
struct TrayIconState {
  TrayOptions options;
  Menu menu;  // the one set last
  TraySinks sinks;
};

// A menu as the log writes it: entries "id=text", "-" for a separator, joined by " | ".
std::string describe_menu(const Menu& menu);

// The in-memory platform the unit tests drive. Windows start at
// kInitialPosition with their logical size as physical size (scale 1).
// Every request is logged in order as "<label>: <request>[ <argument>]", for
// example "main: show" or "main: set_outer_position 10,20"; queries are not.
// Tray icons log as "tray <id>: <request>", menus as "create_menu <entries>"
// with the entries as describe_menu writes them.
// Moving or resizing a window through a request reports the event at once,
// before the request returns.
class MemoryBackend : public Backend {
 public:
  static constexpr PhysicalPosition kInitialPosition{40, 30};

  MemoryBackend();
  ~MemoryBackend() override;

  Status init(BackendConfig config) override;
  Status open_display() override;
  bool is_ui_thread() const override;
  Status post_to_ui(Task task) override;
  Clock& clock() override { return clock_; }
  void set_page_call_handler(PageCallHandler handler) override;
  int run_loop(Task on_ready) override;
  void quit_loop(int exit_code) override;
  Result<std::unique_ptr<BackendWindow>> create_window(const WindowOptions& options,
                                                       WindowEventSink on_event) override;
  Result<Menu> create_menu(std::vector<MenuEntry> entries) override;
  Result<std::unique_ptr<BackendTray>> create_tray(const TrayOptions& options,
                                                   TraySinks sinks) override;
  Status relaunch() override;
  Result<std::filesystem::path> download_dir() const override;
  std::size_t download_name_max(const std::filesystem::path&) const override {
    return download_name_max_;
  }

  // The test's side; UI thread unless noted.
  const std::vector<std::string>& log() const { return log_; }
  void clear_log() { log_.clear(); }
  // Makes every later request or query named "<label>: <name>" (or
  // "create_window <label>", "create_tray <id>", "tray <id>: set_menu",
  // "create_menu", "init", "open_display", "relaunch") fail with `error`.
  void fail(std::string request, std::string error);
  WindowState& window(std::string_view label);
  bool has_window(std::string_view label) const;
  TrayIconState& tray(std::string_view id);
  bool has_tray(std::string_view id) const;
  void set_monitors(std::vector<Monitor> monitors) { monitors_ = std::move(monitors); }
  ManualClock& manual_clock() { return clock_; }
  const BackendConfig& config() const { return config_; }
  int relaunches() const { return relaunches_; }
  // None (the default) answers "unknown path".
  void set_download_dir(std::optional<std::filesystem::path> folder) {
    download_dir_ = std::move(folder);
  }
  void set_download_name_max(std::size_t bytes) { download_name_max_ = bytes; }

  // Any thread: tasks posted and not yet run.
  std::size_t posted_count();
  // Runs the posted tasks in order, including those they post; gives their count.
  std::size_t run_posted();
  // Delivers a page call as the engine would and gives back where its reply lands.
  std::shared_ptr<std::optional<Result<nlohmann::json>>> deliver_page_call(PageCall call);
  // Delivers a window event and gives it back as the handlers left it.
  WindowEvent deliver_event(std::string_view label, WindowEvent event);
  // Steps of the running loop, each followed by the tasks it posted. Once the
  // steps are done the loop waits for posts, as a real loop does, until quit.
  void then(Task step) { steps_.push_back(std::move(step)); }

  // Used by the windows.
  Status record(const std::string& label, std::string request, std::string argument = {});
  Status check(const std::string& label, std::string_view query) const;
  const std::vector<Monitor>& monitors() const { return monitors_; }

 private:
  std::optional<Task> next_task();

  BackendConfig config_;
  std::thread::id ui_thread_;
  bool initialised_ = false;
  ManualClock clock_;
  PageCallHandler page_call_handler_;
  std::vector<std::string> log_;
  std::map<std::string, std::string, std::less<>> failures_;
  std::map<std::string, std::unique_ptr<WindowState>, std::less<>> windows_;
  std::map<std::string, std::unique_ptr<TrayIconState>, std::less<>> trays_;
  std::vector<Monitor> monitors_{Monitor{{0, 0}, {1920, 1080}}};
  std::deque<Task> steps_;
  int relaunches_ = 0;
  std::optional<std::filesystem::path> download_dir_;
  std::size_t download_name_max_ = 255;

  std::mutex queue_mutex_;
  std::condition_variable queue_changed_;
  std::deque<Task> queue_;
  bool loop_ended_ = false;
  bool quit_ = false;
  int exit_code_ = 0;
};

}  // namespace telv_desktop_lib::shell::memory
