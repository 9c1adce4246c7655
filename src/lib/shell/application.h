#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "config/access_authority.h"
#include "config/app_description.h"
#include "shell/backend.h"
#include "shell/clock.h"
#include "shell/component.h"
#include "shell/page_call.h"
#include "shell/tray.h"
#include "shell/tray_icon.h"
#include "shell/ui_thread.h"
#include "shell/window.h"
#include "shell/window_options.h"
#include "support/result.h"

namespace telv_desktop_lib::shell {

class Application;

// The one handler of the program's own page commands: true when it took the
// call (and answered it), false to leave the name to the shell.
using PageCommandHandler = std::function<bool(Application&, CommandCall&)>;
// Sees every event of every window, after the components' listeners.
using WindowEventHandler = std::function<void(Window&, WindowEvent&)>;
using SetupHook = std::function<Status(Application&)>;
// Tray handlers run on the UI thread, one event at a time.
using TrayIconHandler = std::function<void(Application&, const TrayIconEvent&)>;
using TrayMenuHandler = std::function<void(Application&, const TrayMenuEvent&)>;

struct Event {
  std::string name;
  std::string payload;  // JSON text
};
using EventListener = std::function<void(const Event&)>;

// The running application, shared by every handler. Members may be called
// from any thread unless they say otherwise.
class Application : public std::enable_shared_from_this<Application> {
 public:
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  const AppDescription& description() const;
  // Locks itself; page calls are checked against it on the UI thread.
  AccessAuthority& access_authority();
  Clock& clock();

  // Typed shared state, one value per type, alive as long as the application.
  // Registering a type twice keeps the first value and answers false.
  template <class T, class... Args>
  bool manage_state(Args&&... args) {
    return store_state(typeid(T), std::make_shared<T>(std::forward<Args>(args)...));
  }
  // Stops the program with "state not managed for type <T>" when missing.
  template <class T>
  T& state() {
    return *static_cast<T*>(state_or_stop(typeid(T)));
  }
  template <class T>
  T* try_state() {
    return static_cast<T*>(find_state(typeid(T)));
  }

  // Listeners run inside `emit`, on the emitting thread, in the order added.
  void listen(std::string event, EventListener listener);
  void emit(std::string_view event, std::string payload);

  bool is_ui_thread() const;
  Status post_to_ui(Backend::Task task);
  // Runs `fn` on the UI thread and waits for its answer; see call_on_ui_thread.
  template <class F>
  auto post_and_wait(F fn) {
    return call_on_ui_thread(*backend_, std::move(fn));
  }

  // UI thread. Fails when the label is taken or the platform refuses.
  Result<std::shared_ptr<Window>> create_window(WindowOptions options);
  // The window-and-webview pair of this label, or none.
  std::shared_ptr<Window> webview_window(std::string_view label) const;
  std::vector<std::shared_ptr<Window>> windows() const;

  // UI thread. Assembles a menu from its entries, in order.
  Result<Menu> create_menu(std::vector<MenuEntry> entries);
  // UI thread. Puts an icon in the tray and keeps it under `options.id`
  // until the clean-up removes it.
  Result<std::shared_ptr<TrayIcon>> create_tray_icon(TrayOptions options, TrayIconHandler on_icon,
                                                     TrayMenuHandler on_menu);
  // The tray icon of this id, or none.
  std::shared_ptr<TrayIcon> tray_by_id(std::string_view id) const;
  // The user's Downloads folder, or "unknown path".
  Result<std::filesystem::path> download_dir() const;
  // The longest file name, in bytes, that a download saved in `folder` can have.
  std::size_t download_name_max(const std::filesystem::path& folder) const;

  // Ends the event loop with `code`. When that cannot be delivered, the
  // clean-up runs and the process ends at once with `code`.
  void exit(int code);
  // Runs the clean-up and starts the program again with the same arguments;
  // this process ends with exit code 0. On the UI thread it ends at once;
  // from another thread the loop ends first (components hear the exit) and
  // the calling thread waits for the process to end.
  [[noreturn]] void restart();
  // Runs once, before the process leaves through `run`, `exit` or `restart`.
  void add_cleanup(std::function<void()> cleanup);

  // UI thread, once, after Builder::build. Runs the loop (the setup hook when
  // it is ready), delivers the exit to the components, runs the clean-up and
  // gives back the loop's exit code (0 after a restart request).
  int run();

 private:
  friend class Builder;
  class Targets;

  Application(std::unique_ptr<Backend> backend, AppDescription description);

  bool store_state(std::type_index type, std::shared_ptr<void> value);
  void* find_state(std::type_index type) const;
  void* state_or_stop(const std::type_info& type) const;

  void deliver_page_call(PageCall call, Reply reply);
  void dispatch_window_event(const std::string& label, WindowEvent& event);
  Component* component(std::string_view name) const;
  void deliver_exit();
  void run_cleanup();

  std::unique_ptr<Backend> backend_;
  AppDescription description_;
  std::vector<std::unique_ptr<Component>> components_;
  PageCommandHandler page_command_handler_;
  std::vector<WindowEventHandler> window_event_handlers_;
  SetupHook setup_;

  mutable std::mutex states_mutex_;
  std::map<std::type_index, std::shared_ptr<void>> states_;

  std::mutex listeners_mutex_;
  std::multimap<std::string, EventListener, std::less<>> listeners_;

  mutable std::mutex windows_mutex_;
  std::map<std::string, std::shared_ptr<Window>, std::less<>> windows_;

  mutable std::mutex trays_mutex_;
  std::map<std::string, std::shared_ptr<TrayIcon>, std::less<>> trays_;

  std::mutex cleanup_mutex_;
  std::vector<std::function<void()>> cleanups_;
  bool cleaned_up_ = false;

  std::atomic<bool> restart_requested_{false};
};

}  // namespace telv_desktop_lib::shell
