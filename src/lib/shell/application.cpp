/*
 * Runs the application on top of a Backend. It keeps the components, windows, tray icons, typed
 * state, event listeners and clean-up tasks, with a mutex for each map or list that other threads
 * can reach. Page calls arrive through deliver_page_call, are checked by the access authority, and
 * go either to the page command handler or to one component. Window events pass through
 * dispatch_window_event to the window, then to every window event handler; a close request that
 * nobody prevented closes the window and drops it. run drives the loop, then tells the components
 * about the exit and runs the clean-up, and exit and restart end the loop or the process.
 */
#include "shell/application.h"

#include <cxxabi.h>

#include <cassert>
#include <cstdlib>
#include <future>
#include <utility>

#include "shell/local_scheme.h"
#include "support/stop.h"
#include "web/url.h"

namespace telv_desktop_lib::shell {

namespace {

// Gives a readable type name for the stop message and falls back to the raw mangled name when
// demangling fails; the buffer is freed in both cases, and std::free ignores a null pointer.
std::string type_name(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  return name;
}

Error not_allowed(const std::string& command) {
  return make_error("Command " + command + " not allowed by ACL");
}

Error not_found(std::string_view command) {
  return make_error("Command " + std::string(command) + " not found");
}

}  // namespace

// What the access check asks about the call's possible receivers.
class Application::Targets : public CallTargets {
 public:
  // Holds only a reference, so it is built as a temporary for the single admit_call it serves.
  explicit Targets(const Application& app) : app_(app) {}
  bool has_component(std::string_view name) const override {
    return app_.component(name) != nullptr;
  }
  bool component_has_command(std::string_view name, std::string_view command) const override {
    const Component* c = app_.component(name);
    return c != nullptr && c->has_command(command);
  }
  // The handler says whether it takes a name only when called; a name it
  // leaves is then answered as not found.
  bool page_handler_has_command(std::string_view /*command*/) const override {
    return static_cast<bool>(app_.page_command_handler_);
  }

 private:
  const Application& app_;
};

Application::Application(std::unique_ptr<Backend> backend, AppDescription description)
    : backend_(std::move(backend)), description_(std::move(description)) {}

Application::~Application() = default;

const AppDescription& Application::description() const { return description_; }

AccessAuthority& Application::access_authority() { return *description_.access; }

Clock& Application::clock() { return backend_->clock(); }

// emplace keeps an existing entry, so a second value for the same type is dropped and false comes
// back.
bool Application::store_state(std::type_index type, std::shared_ptr<void> value) {
  std::lock_guard lock(states_mutex_);
  return states_.emplace(type, std::move(value)).second;
}

// Only the pointer leaves the lock; the value stays owned by states_ through its shared_ptr.
void* Application::find_state(std::type_index type) const {
  std::lock_guard lock(states_mutex_);
  auto it = states_.find(type);
  return it == states_.end() ? nullptr : it->second.get();
}

void* Application::state_or_stop(const std::type_info& type) const {
  void* value = find_state(type);
  if (value == nullptr) stop("state not managed for type " + type_name(type));
  return value;
}

void Application::listen(std::string event, EventListener listener) {
  std::lock_guard lock(listeners_mutex_);
  listeners_.emplace(std::move(event), std::move(listener));
}

// Matching listeners are copied under the lock and called after it is released, so a listener may
// call listen or emit without deadlocking; a listener added during this emit is not called by it.
void Application::emit(std::string_view event, std::string payload) {
  std::vector<EventListener> targets;
  {
    std::lock_guard lock(listeners_mutex_);
    auto [first, last] = listeners_.equal_range(event);
    for (auto it = first; it != last; ++it) targets.push_back(it->second);
  }
  const Event delivered{std::string(event), std::move(payload)};
  for (const EventListener& listener : targets) listener(delivered);
}

bool Application::is_ui_thread() const { return backend_->is_ui_thread(); }

Status Application::post_to_ui(Backend::Task task) { return backend_->post_to_ui(std::move(task)); }

Result<std::shared_ptr<Window>> Application::create_window(WindowOptions options) {
  assert(is_ui_thread());
  if (webview_window(options.label)) {
    return make_error("a window labelled " + options.label + " already exists");
  }
  // Each component's non-empty page script gets a line feed and the joined text goes in front of
  // the window's own script, so the component scripts run first: scripts "a" and "b" with window
  // script "w" give "a\nb\nw".
  std::string scripts;
  for (const auto& component : components_) {
    if (std::string script = component->page_script(); !script.empty()) scripts += script + "\n";
  }
  options.initialization_script.insert(0, scripts);
  const std::string label = options.label;
  // The sink captures the label, not the window, and looks the window up on every event, so events
  // that come after the window is dropped are ignored.
  auto platform = backend_->create_window(
      options, [this, label](WindowEvent& event) { dispatch_window_event(label, event); });
  if (!platform) return platform.error();
  auto window = std::make_shared<Window>(label, std::move(*platform), *backend_);
  {
    std::lock_guard lock(windows_mutex_);
    // Registered before on_window_created and before it is shown, so components can already find
    // the window by its label.
    windows_[label] = window;
  }
  for (const auto& component : components_) component->on_window_created(*this, *window);
  // Shown only when the options ask for it and the window is not visible yet.
  if (options.visible) {
    Result<bool> visible = window->is_visible();
    if (!visible) return visible.error();
    if (!*visible) {
      Status shown = window->show();
      if (!shown) return shown.error();
    }
  }
  return window;
}

std::shared_ptr<Window> Application::webview_window(std::string_view label) const {
  std::lock_guard lock(windows_mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
  std::lock_guard lock(windows_mutex_);
  std::vector<std::shared_ptr<Window>> all;
  for (const auto& [label, window] : windows_) all.push_back(window);
  return all;
}

Result<Menu> Application::create_menu(std::vector<MenuEntry> entries) {
  assert(is_ui_thread());
  return backend_->create_menu(std::move(entries));
}

Result<std::shared_ptr<TrayIcon>> Application::create_tray_icon(TrayOptions options,
                                                                TrayIconHandler on_icon,
                                                                TrayMenuHandler on_menu) {
  assert(is_ui_thread());
  if (tray_by_id(options.id)) return make_error("a tray icon " + options.id + " already exists");
  // Wraps each handler so that an empty one is skipped and a set one also receives the
  // application.
  TraySinks sinks{
      [this, on_icon = std::move(on_icon)](const TrayIconEvent& event) {
        if (on_icon) on_icon(*this, event);
      },
      [this, on_menu = std::move(on_menu)](const TrayMenuEvent& event) {
        if (on_menu) on_menu(*this, event);
      },
  };
  auto platform = backend_->create_tray(options, std::move(sinks));
  if (!platform) return platform.error();
  auto tray = std::make_shared<TrayIcon>(options.id, std::move(*platform), *backend_);
  std::lock_guard lock(trays_mutex_);
  trays_[options.id] = tray;
  return tray;
}

std::shared_ptr<TrayIcon> Application::tray_by_id(std::string_view id) const {
  std::lock_guard lock(trays_mutex_);
  auto it = trays_.find(id);
  return it == trays_.end() ? nullptr : it->second;
}

// The window's own listeners run first, then the handlers in the order they were added; the close
// is decided only after all of them, so any of them can prevent it.
void Application::dispatch_window_event(const std::string& label, WindowEvent& event) {
  std::shared_ptr<Window> window = webview_window(label);
  if (!window) return;
  window->dispatch(event);
  for (const WindowEventHandler& handler : window_event_handlers_) handler(*window, event);
  const auto* close = std::get_if<CloseRequested>(&event);
  if (close == nullptr || close->close_prevented()) return;
  // close runs outside windows_mutex_; only the erase is locked.
  window->close();
  std::lock_guard lock(windows_mutex_);
  windows_.erase(label);
}

// Linear search; the first component with this name wins.
Component* Application::component(std::string_view name) const {
  for (const auto& component : components_) {
    if (component->name() == name) return component.get();
  }
  return nullptr;
}

void Application::deliver_page_call(PageCall call, Reply reply) {
  assert(is_ui_thread());
  // Only the top frame may call, and only from a page whose URL the engine
  // vouches for: the grants are decided by that URL.
  if (!call.from_top_frame || !call.page_url) return reply(not_allowed(call.command));
  // A URL that does not parse is answered the same way as a missing one.
  Result<web::Url> url = web::parse_url(*call.page_url);
  if (!url) return reply(not_allowed(call.command));
  // The page counts as local only when its scheme equals kLocalScheme.
  CallingPage page{url->scheme() == kLocalScheme, std::move(*url)};
  // A webview's window carries the webview's label.
  Result<CallRoute> route = access_authority().admit_call(call.command, call.webview_label,
                                                          call.webview_label, page, Targets(*this));
  if (!route) return reply(route.error());
  // The reply moves into the CommandCall, so from here on every answer goes through command.
  CommandCall command(route->command, std::move(call.args), call.webview_label, std::move(reply));
  if (route->kind == CallRoute::Kind::kPageCommand) {
    bool handled = page_command_handler_ && page_command_handler_(*this, command);
    // With no handler, or when the handler returns false, the caller gets "Command <name> not
    // found".
    if (!handled) command.reject(not_found(command.name()).message);
    return;
  }
  component(route->component)->handle_command(*this, command);
}

Result<std::filesystem::path> Application::download_dir() const { return backend_->download_dir(); }

std::size_t Application::download_name_max(const std::filesystem::path& folder) const {
  return backend_->download_name_max(folder);
}

void Application::add_cleanup(std::function<void()> cleanup) {
  std::lock_guard lock(cleanup_mutex_);
  cleanups_.push_back(std::move(cleanup));
}

// cleaned_up_ is set under the lock, so clean-up runs once even when exit, restart and run all
// reach it. The tasks run outside the lock in the order added.
void Application::run_cleanup() {
  std::vector<std::function<void()>> cleanups;
  {
    std::lock_guard lock(cleanup_mutex_);
    if (cleaned_up_) return;
    cleaned_up_ = true;
    cleanups.swap(cleanups_);
  }
  for (const auto& cleanup : cleanups) cleanup();
  // Tray icons are UI-thread objects; off it the process is about to end anyway.
  if (!is_ui_thread()) return;
  // The trays move into a local map and are destroyed on return, after the lock (declared later)
  // has been released.
  std::map<std::string, std::shared_ptr<TrayIcon>, std::less<>> trays;
  std::lock_guard lock(trays_mutex_);
  trays.swap(trays_);
}

// Off the UI thread the quit is posted. A failed post means the loop has already ended, so
// clean-up runs here and the process ends.
void Application::exit(int code) {
  if (is_ui_thread()) return backend_->quit_loop(code);
  Status posted = backend_->post_to_ui([this, code] { backend_->quit_loop(code); });
  if (posted) return;
  run_cleanup();
  leave_process(code);
}

void Application::deliver_exit() {
  for (const auto& component : components_) component->on_exit(*this);
}

// On the UI thread the loop is never left, so the exit, clean-up, relaunch and process end all
// happen here; the relaunch status is ignored.
void Application::restart() {
  if (is_ui_thread()) {
    // The loop does not end here, so the components hear the exit now.
    deliver_exit();
    run_cleanup();
    (void)backend_->relaunch();
    leave_process(0);
  }
  // Read by run after the loop ends, which then relaunches instead of returning the loop's code.
  restart_requested_ = true;
  exit(0);
  // The UI thread ends the process once the loop is down.
  std::promise<void> never;
  // A future that never becomes ready blocks this thread forever, which keeps the function from
  // returning.
  for (auto ends = never.get_future();;) ends.wait();
}

int Application::run() {
  assert(is_ui_thread());
  bool set_up = false;
  // set_up makes the hook run at most once, even if on_ready is called again.
  const int code = backend_->run_loop([this, &set_up] {
    if (set_up) return;
    set_up = true;
    if (!setup_) return;
    Status status = setup_(*this);
    // A failing setup hook stops the program with its error message appended.
    if (!status) {
      stop("Failed to setup app: error encountered during setup hook: " + status.error().message);
    }
  });
  deliver_exit();
  run_cleanup();
  // After a restart request the relaunch status is ignored and 0 is returned.
  if (restart_requested_) {
    (void)backend_->relaunch();
    return 0;
  }
  return code;
}

}  // namespace telv_desktop_lib::shell
