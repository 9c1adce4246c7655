/*
 * Implements the in-memory platform that the tests drive. Windows and tray icons are state records
 * kept in maps by label or id. The `MemoryWindow` and `MemoryTray` handles change those records
 * only after `MemoryBackend::record` has logged the request and found no failure registered under
 * its key. Queries go through `check`, which consults the same failure map but logs nothing.
 * Posted tasks sit in a mutex-guarded deque that `run_posted` drains on the UI thread and
 * `run_loop` interleaves with scripted steps until `quit_loop`.
 */
#include "shell/memory/memory_backend.h"

#include <cassert>
#include <cmath>
#include <utility>

#include "support/stop.h"

namespace telv_desktop_lib::shell::memory {

namespace {

std::string text(bool value) { return value ? "true" : "false"; }

std::string text(const Cookie& c) {
  // The integer value of `same_site` indexes this array, so it must stay in 0 through 2.
  static constexpr const char* kSameSite[] = {"None", "Lax", "Strict"};
  return c.name + "=" + c.value + "; domain=" + c.domain + "; path=" + c.path +
         "; max-age=" + std::to_string(c.max_age_seconds) +
         "; SameSite=" + kSameSite[static_cast<int>(c.same_site)];
}

class MemoryTray : public BackendTray {
 public:
  // The log label is "tray <id>", so a failure for this icon's menu is registered as "tray <id>:
  // set_menu".
  MemoryTray(MemoryBackend& backend, TrayIconState& state)
      : backend_(backend), state_(state), label_("tray " + state.options.id) {}

  Status set_menu(const Menu& menu) override {
    Status status = backend_.record(label_, "set_menu", describe_menu(menu));
    // The new menu is stored only when the request did not fail; a failed `set_menu` is still
    // logged.
    if (status) state_.menu = menu;
    return status;
  }

 private:
  MemoryBackend& backend_;
  TrayIconState& state_;
  std::string label_;
};

class MemoryWindow : public BackendWindow {
 public:
  MemoryWindow(MemoryBackend& backend, WindowState& state)
      : backend_(backend), state_(state), label_(state.options.label) {}

  Status unminimize() override {
    return apply("unminimize", {}, [&] { state_.minimized = false; });
  }
  Status show() override {
    return apply("show", {}, [&] { state_.visible = true; });
  }
  Status hide() override {
    // Hiding also clears focus, so the state never shows a hidden window as focused.
    return apply("hide", {}, [&] {
      state_.visible = false;
      state_.focused = false;
    });
  }
  Status set_focus() override {
    return apply("set_focus", {}, [&] { state_.focused = true; });
  }
  Status maximize() override {
    return apply("maximize", {}, [&] { state_.maximized = true; });
  }
  Status set_fullscreen(bool fullscreen) override {
    return apply("set_fullscreen", text(fullscreen), [&] { state_.fullscreen = fullscreen; });
  }
  Status set_decorations(bool decorated) override {
    return apply("set_decorations", text(decorated), [&] { state_.decorated = decorated; });
  }
  Status set_outer_position(PhysicalPosition p) override {
    Status status = apply("set_outer_position", std::to_string(p.x) + "," + std::to_string(p.y),
                          [&] { state_.outer_position = p; });
    // The Moved event goes to the sink only after a successful request has updated the state, and
    // before the request returns.
    if (status) report(Moved{p});
    return status;
  }
  Status set_inner_size(PhysicalSize s) override {
    Status status =
        apply("set_inner_size", std::to_string(s.width) + "x" + std::to_string(s.height),
              [&] { state_.inner_size = s; });
    if (status) report(Resized{s});
    return status;
  }
  Status set_badge_count(std::optional<std::uint32_t> count,
                         const std::string& desktop_entry) override {
    // For example, count 3 and entry "app.desktop" log "3 app.desktop"; no count logs "none
    // app.desktop".
    std::string argument = (count ? std::to_string(*count) : "none") + " " + desktop_entry;
    return apply("set_badge_count", argument, [&] { state_.badge = count; });
  }
  // A failure registered for close is logged but ignored: the state is always marked closed and
  // invisible.
  void close() override {
    (void)backend_.record(label_, "close");
    state_.closed = true;
    state_.visible = false;
  }

  // A failure registered under "<label>: inner_size" makes this query return that error instead of
  // the stored size.
  Result<PhysicalSize> inner_size() override { return answer("inner_size", state_.inner_size); }
  Result<PhysicalPosition> outer_position() override {
    return answer("outer_position", state_.outer_position);
  }
  Result<bool> is_maximized() override { return answer("is_maximized", state_.maximized); }
  Result<bool> is_minimized() override { return answer("is_minimized", state_.minimized); }
  Result<bool> is_visible() override { return answer("is_visible", state_.visible); }
  Result<bool> is_decorated() override { return answer("is_decorated", state_.decorated); }
  Result<bool> is_fullscreen() override { return answer("is_fullscreen", state_.fullscreen); }
  Result<bool> is_focused() override { return answer("is_focused", state_.focused); }
  Result<std::vector<Monitor>> available_monitors() override {
    // The monitor list belongs to the backend, so every window reports the same one.
    return answer("available_monitors", backend_.monitors());
  }

  // The store answers at once; the query "cookie_store" fails it.
  Status set_cookie(const Cookie& cookie, CookieStored on_stored) override {
    Status status = apply("set_cookie", text(cookie), [&] { state_.cookies.push_back(cookie); });
    // The callback runs synchronously with the outcome of the "cookie_store" check, so set_cookie
    // can succeed while storing fails.
    if (status && on_stored) on_stored(backend_.check(label_, "cookie_store"));
    return status;
  }
  Status navigate(const web::Url& url) override {
    std::string target = url.serialize();
    // The stored URL is the serialized form, the same text that is logged.
    return apply("navigate", target, [&] { state_.url = target; });
  }
  Status evaluate_script(const std::string& script) override {
    return apply("evaluate_script", script, [&] { state_.scripts.push_back(script); });
  }

 private:
  template <class F>
  Status apply(std::string request, std::string argument, F change) {
    Status status = backend_.record(label_, std::move(request), std::move(argument));
    if (status) change();
    return status;
  }
  template <class T>
  Result<T> answer(std::string_view query, const T& value) {
    Status status = backend_.check(label_, query);
    if (!status) return status.error();
    return value;
  }
  void report(WindowEvent event) {
    // A window created without a sink reports nothing.
    if (state_.sink) state_.sink(event);
  }

  MemoryBackend& backend_;
  WindowState& state_;
  std::string label_;
};

}  // namespace

// For example, an item "quit" with text "Quit" followed by a separator gives "quit=Quit | -". Any
// entry that is not a `MenuItem` prints as "-", and an empty menu gives "".
std::string describe_menu(const Menu& menu) {
  std::string out;
  for (const MenuEntry& entry : menu.entries) {
    if (!out.empty()) out += " | ";
    const auto* item = std::get_if<MenuItem>(&entry);
    out += item ? item->id + "=" + item->text : "-";
  }
  return out;
}

MemoryBackend::MemoryBackend() = default;
MemoryBackend::~MemoryBackend() = default;

Status MemoryBackend::init(BackendConfig config) {
  // A failed init leaves `initialised_` false, so `is_ui_thread` stays false and the asserts in
  // UI-thread methods fire.
  if (auto it = failures_.find("init"); it != failures_.end()) return make_error(it->second);
  config_ = std::move(config);
  // Whichever thread calls init becomes the UI thread.
  ui_thread_ = std::this_thread::get_id();
  initialised_ = true;
  return {};
}

Status MemoryBackend::open_display() {
  if (auto it = failures_.find("open_display"); it != failures_.end())
    return make_error(it->second);
  return {};
}

bool MemoryBackend::is_ui_thread() const {
  // Before init, no thread counts as the UI thread.
  return initialised_ && std::this_thread::get_id() == ui_thread_;
}

Status MemoryBackend::post_to_ui(Task task) {
  {
    std::lock_guard lock(queue_mutex_);
    // Once the loop has ended, posts are refused rather than queued forever.
    if (loop_ended_) return make_error("the event loop has ended");
    queue_.push_back(std::move(task));
  }
  // The notification comes after the lock is released, so the woken loop can take the mutex at
  // once.
  queue_changed_.notify_all();
  return {};
}

void MemoryBackend::set_page_call_handler(PageCallHandler handler) {
  page_call_handler_ = std::move(handler);
}

// Pops one task at a time and releases the lock before it runs, so a running task can post more
// tasks without deadlock.
std::optional<Backend::Task> MemoryBackend::next_task() {
  std::lock_guard lock(queue_mutex_);
  if (queue_.empty()) return std::nullopt;
  Task task = std::move(queue_.front());
  queue_.pop_front();
  return task;
}

std::size_t MemoryBackend::posted_count() {
  std::lock_guard lock(queue_mutex_);
  return queue_.size();
}

std::size_t MemoryBackend::run_posted() {
  assert(is_ui_thread());
  std::size_t count = 0;
  // Tasks posted by a running task land in the same queue and are run in this same drain.
  while (auto task = next_task()) {
    (*task)();
    ++count;
  }
  return count;
}

int MemoryBackend::run_loop(Task on_ready) {
  assert(is_ui_thread());
  // `on_ready` and the tasks it posts run before the first scripted step.
  on_ready();
  run_posted();
  while (!quit_) {
    if (!steps_.empty()) {
      Task step = std::move(steps_.front());
      steps_.pop_front();
      step();
    } else {
      std::unique_lock lock(queue_mutex_);
      // The predicate keeps a spurious wakeup from passing as a post. After waking, the
      // `run_posted` below runs what arrived.
      queue_changed_.wait(lock, [&] { return !queue_.empty(); });
    }
    run_posted();
  }
  // Tasks still queued at quit are never run. They are moved out under the lock and destroyed once
  // `dropped` leaves scope, after the lock is released.
  std::deque<Task> dropped;
  {
    std::lock_guard lock(queue_mutex_);
    loop_ended_ = true;
    dropped.swap(queue_);
  }
  return exit_code_;
}

void MemoryBackend::quit_loop(int exit_code) {
  assert(is_ui_thread());
  // Takes effect when the loop next checks `quit_`, after the current step and its posted tasks
  // have run.
  quit_ = true;
  exit_code_ = exit_code;
}

Result<std::unique_ptr<BackendWindow>> MemoryBackend::create_window(const WindowOptions& options,
                                                                    WindowEventSink on_event) {
  assert(is_ui_thread());
  // The creation is logged before the failure check, so a failed creation still appears in the
  // log.
  log_.push_back("create_window " + options.label);
  if (auto it = failures_.find("create_window " + options.label); it != failures_.end()) {
    return make_error(it->second);
  }
  auto state = std::make_unique<WindowState>();
  state->options = options;
  state->url = options.url;
  // `lround` rounds half away from zero: a logical width of 800.5 becomes 801.
  state->inner_size = {static_cast<std::uint32_t>(std::lround(options.inner_size.width)),
                       static_cast<std::uint32_t>(std::lround(options.inner_size.height))};
  state->outer_position = kInitialPosition;
  state->sink = std::move(on_event);
  // The reference is taken before the `unique_ptr` moves into the map; the pointee does not move,
  // so the handle's reference remains usable.
  WindowState& ref = *state;
  windows_[options.label] = std::move(state);
  return std::unique_ptr<BackendWindow>(std::make_unique<MemoryWindow>(*this, ref));
}

Result<Menu> MemoryBackend::create_menu(std::vector<MenuEntry> entries) {
  assert(is_ui_thread());
  Menu menu{std::move(entries)};
  // Logged before the failure check, so a failed menu creation is still recorded.
  log_.push_back("create_menu " + describe_menu(menu));
  if (auto it = failures_.find("create_menu"); it != failures_.end()) return make_error(it->second);
  return menu;
}

Result<std::unique_ptr<BackendTray>> MemoryBackend::create_tray(const TrayOptions& options,
                                                                TraySinks sinks) {
  assert(is_ui_thread());
  log_.push_back("create_tray " + options.id);
  if (auto it = failures_.find("create_tray " + options.id); it != failures_.end()) {
    return make_error(it->second);
  }
  auto state =
      std::make_unique<TrayIconState>(TrayIconState{options, options.menu, std::move(sinks)});
  TrayIconState& ref = *state;
  trays_[options.id] = std::move(state);
  return std::unique_ptr<BackendTray>(std::make_unique<MemoryTray>(*this, ref));
}

Status MemoryBackend::relaunch() {
  log_.push_back("relaunch");
  if (auto it = failures_.find("relaunch"); it != failures_.end()) return make_error(it->second);
  // Only successful relaunches are counted.
  ++relaunches_;
  return {};
}

Result<std::filesystem::path> MemoryBackend::download_dir() const {
  if (!download_dir_) return make_error("unknown path");
  return *download_dir_;
}

void MemoryBackend::fail(std::string request, std::string error) {
  // Registering the same key again replaces the earlier error.
  failures_[std::move(request)] = std::move(error);
}

WindowState& MemoryBackend::window(std::string_view label) {
  auto it = windows_.find(label);
  // `stop` halts the test on an unknown label instead of returning a reference to nothing.
  if (it == windows_.end())
    stop("the test asked for a window it never created: " + std::string(label));
  return *it->second;
}

TrayIconState& MemoryBackend::tray(std::string_view id) {
  auto it = trays_.find(id);
  if (it == trays_.end()) stop("the test asked for a tray icon never created: " + std::string(id));
  return *it->second;
}

bool MemoryBackend::has_tray(std::string_view id) const { return trays_.find(id) != trays_.end(); }

bool MemoryBackend::has_window(std::string_view label) const {
  return windows_.find(label) != windows_.end();
}

std::shared_ptr<std::optional<Result<nlohmann::json>>> MemoryBackend::deliver_page_call(
    PageCall call) {
  assert(is_ui_thread() && page_call_handler_);
  // The reply slot is shared with the callback, so an answer given later, for example from a
  // posted task, still lands; while the optional is empty, no reply has come.
  auto reply = std::make_shared<std::optional<Result<nlohmann::json>>>();
  page_call_handler_(std::move(call),
                     [reply](Result<nlohmann::json> answer) { reply->emplace(std::move(answer)); });
  return reply;
}

WindowEvent MemoryBackend::deliver_event(std::string_view label, WindowEvent event) {
  WindowState& state = window(label);
  // An unknown label stops the test inside `window`; a window without a sink still gets its event
  // back unchanged.
  if (state.sink) state.sink(event);
  return event;
}

Status MemoryBackend::record(const std::string& label, std::string request, std::string argument) {
  // The failure key is "<label>: <request>" without the argument, so one registered failure
  // matches every argument. For example, "main: set_outer_position" logs as "main:
  // set_outer_position 10,20".
  std::string key = label + ": " + request;
  log_.push_back(argument.empty() ? key : key + " " + argument);
  if (auto it = failures_.find(key); it != failures_.end()) return make_error(it->second);
  return {};
}

Status MemoryBackend::check(const std::string& label, std::string_view query) const {
  // Uses the same key shape as `record` but writes nothing to the log.
  if (auto it = failures_.find(label + ": " + std::string(query)); it != failures_.end()) {
    return make_error(it->second);
  }
  return {};
}

}  // namespace telv_desktop_lib::shell::memory
