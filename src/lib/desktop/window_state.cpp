/*
 * Remembers window geometry across runs. setup loads the table from the file, and
 * on_window_created either applies a saved record through apply or captures a new one. The window
 * listener updates records on moves, resizes and close requests, and on_exit refreshes every open
 * window's record and writes the whole table. table_ is shared by all hooks under table_mutex_,
 * and restore_lock_ marks a running restore.
 */
#include "desktop/window_state.h"

#include "desktop/text_file.h"

namespace telv_desktop_lib {

namespace {

using shell::Monitor;
using shell::Window;

// Sums of the touch rule wrap as signed 32-bit arithmetic does.
std::int32_t add_wrapping(std::int32_t a, std::uint32_t b) {
  // Adding as unsigned and casting back wraps instead of overflowing; e.g. INT32_MAX plus 1 gives
  // INT32_MIN.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + b);
}

bool in_span(std::int32_t value, std::int32_t start, std::uint32_t length) {
  // The span is half-open: with start 0 and length 1920, values 0 through 1919 are in and 1920 is
  // out.
  return value >= start && value < add_wrapping(start, length);
}

bool touches(const WindowRecord& r, const Monitor& m) {
  // A record touches a monitor when its left or right edge lies within the monitor's width and its
  // top or bottom edge within its height; e.g. x 1900 with width 400, on a monitor at 0 that is
  // 1920 wide, touches across because 1900 is in the span.
  const bool across = in_span(r.x, m.position.x, m.size.width) ||
                      in_span(add_wrapping(r.x, r.width), m.position.x, m.size.width);
  const bool down = in_span(r.y, m.position.y, m.size.height) ||
                    in_span(add_wrapping(r.y, r.height), m.position.y, m.size.height);
  return across && down;
}

// An error asking counts as no.
bool says_yes(const Result<bool>& answer) { return answer && *answer; }

// A flag of the record that a window query answers.
struct DisplayState {
  // The bit of the flags that enables this entry; field and query point to the record member and
  // the Window method that fills it.
  std::uint32_t flag;
  bool WindowRecord::*field;
  Result<bool> (Window::*query)();
};

Status read_display_states(WindowRecord& record, Window& window, std::uint32_t flags,
                           std::initializer_list<DisplayState> states) {
  for (const DisplayState& state : states) {
    if (!(flags & state.flag)) continue;
    // Each enabled entry is queried through its member pointer; the first failing query returns
    // its error, and fields set before it stay set.
    Result<bool> answer = (window.*state.query)();
    if (!answer) return answer.error();
    record.*state.field = *answer;
  }
  return {};
}

}  // namespace

// exchange both tests and takes the flag; while it is held, the caller sleeps on the atomic until
// unlock notifies it.
void WindowStateComponent::RestoreLock::lock() {
  while (held_.exchange(true)) held_.wait(true);
}

bool WindowStateComponent::RestoreLock::try_lock() { return !held_.exchange(true); }

void WindowStateComponent::RestoreLock::unlock() {
  held_ = false;
  held_.notify_all();
}

WindowStateComponent::WindowStateComponent(std::optional<std::filesystem::path> config_folder,
                                           std::uint32_t flags)
    : config_folder_(std::move(config_folder)), flags_(flags) {}

Status WindowStateComponent::setup(shell::Application& app) {
  if (!config_folder_) return {};
  path_ = *config_folder_ / app.description().identifier / kWindowStateFileName;
  Result<std::string> text = read_text_file(*path_);
  // An unreadable or malformed file is not an error: setup succeeds with an empty table.
  if (!text) return {};
  std::optional<WindowStateTable> table = parse_window_state(*text);
  if (!table) return {};
  std::lock_guard lock(table_mutex_);
  table_ = std::move(*table);
  return {};
}

std::optional<WindowRecord> WindowStateComponent::record(std::string_view label) const {
  std::lock_guard lock(table_mutex_);
  auto it = table_.find(label);
  if (it == table_.end()) return std::nullopt;
  return it->second;
}

void WindowStateComponent::on_window_created(shell::Application&, Window& window) {
  (void)restore(window);
  {
    std::lock_guard lock(table_mutex_);
    // try_emplace adds an empty record only when restore stored none, so the listener finds an
    // entry to update even after a failed restore.
    table_.try_emplace(window.label());
  }
  window.listen([this](Window& w, shell::WindowEvent& event) { on_window_event(w, event); });
}

Status WindowStateComponent::restore(Window& window) {
  std::lock_guard restoring(restore_lock_);
  std::lock_guard lock(table_mutex_);
  auto saved = table_.find(window.label());
  // A record equal to a default WindowRecord counts as none, so a window holding only the empty
  // placeholder gets a fresh record made from its current state.
  if (saved != table_.end() && saved->second != WindowRecord{}) return apply(saved->second, window);

  WindowRecord made;
  if (flags_ & kStateSize) {
    Result<shell::PhysicalSize> size = window.inner_size();
    if (!size) return size.error();
    made.width = size->width;
    made.height = size->height;
  }
  if (flags_ & kStatePosition) {
    Result<shell::PhysicalPosition> position = window.outer_position();
    if (!position) return position.error();
    made.x = position->x;
    made.y = position->y;
  }
  Status states =
      read_display_states(made, window, flags_,
                          {{kStateMaximized, &WindowRecord::maximized, &Window::is_maximized},
                           {kStateVisible, &WindowRecord::visible, &Window::is_visible},
                           {kStateDecorations, &WindowRecord::decorated, &Window::is_decorated},
                           {kStateFullscreen, &WindowRecord::fullscreen, &Window::is_fullscreen}});
  if (!states) return states;
  // The record is stored only when every query succeeded; an earlier error leaves the table
  // without one.
  table_[window.label()] = made;
  if (flags_ & kStateVisible) {
    if (Status shown = window.show(); !shown) return shown;
    return window.set_focus();
  }
  return {};
}

Status WindowStateComponent::apply(const WindowRecord& record, Window& window) {
  if (flags_ & kStateDecorations) {
    if (Status s = window.set_decorations(record.decorated); !s) return s;
  }
  if (flags_ & kStatePosition) {
    Result<std::vector<Monitor>> monitors = window.available_monitors();
    if (!monitors) return monitors.error();
    // A maximised window goes back to where it was before it was maximised.
    const shell::PhysicalPosition position =
        record.maximized ? shell::PhysicalPosition{record.prev_x, record.prev_y}
                         : shell::PhysicalPosition{record.x, record.y};
    // The position is set once for each monitor the record touches, and not at all when it touches
    // none, so a record from a monitor now absent leaves the window where it is.
    for (const Monitor& monitor : *monitors) {
      if (!touches(record, monitor)) continue;
      if (Status s = window.set_outer_position(position); !s) return s;
    }
  }
  if (flags_ & kStateSize) {
    if (Status s = window.set_inner_size({record.width, record.height}); !s) return s;
  }
  if ((flags_ & kStateMaximized) && record.maximized) {
    if (Status s = window.maximize(); !s) return s;
  }
  if (flags_ & kStateFullscreen) {
    if (Status s = window.set_fullscreen(record.fullscreen); !s) return s;
  }
  if ((flags_ & kStateVisible) && record.visible) {
    if (Status s = window.show(); !s) return s;
    return window.set_focus();
  }
  return {};
}

void WindowStateComponent::on_window_event(Window& window, shell::WindowEvent& event) {
  if (const auto* moved = std::get_if<shell::Moved>(&event)) {
    // A successful try_lock means no restore is running, and it is released at once because it
    // serves only as a test; while a restore holds it, the move is not recorded.
    if (!(flags_ & kStatePosition) || !restore_lock_.try_lock()) return;
    restore_lock_.unlock();
    // Moves while minimized are ignored; a query error counts as not minimized.
    if (says_yes(window.is_minimized())) return;
    std::lock_guard lock(table_mutex_);
    auto it = table_.find(window.label());
    if (it == table_.end()) return;
    WindowRecord& r = it->second;
    // The old position moves to prev_x and prev_y before the new one is stored, so apply can use
    // the position held before the latest move for a maximized record.
    r.prev_x = r.x;
    r.prev_y = r.y;
    r.x = moved->position.x;
    r.y = moved->position.y;
  } else if (const auto* resized = std::get_if<shell::Resized>(&event)) {
    if (!(flags_ & kStateSize) || !restore_lock_.try_lock()) return;
    restore_lock_.unlock();
    // A maximized or minimized window's size is not kept, so the record holds the last size seen
    // in neither state.
    if (says_yes(window.is_maximized()) || says_yes(window.is_minimized())) return;
    std::lock_guard lock(table_mutex_);
    auto it = table_.find(window.label());
    if (it == table_.end()) return;
    it->second.width = resized->size.width;
    it->second.height = resized->size.height;
  } else if (std::holds_alternative<shell::CloseRequested>(event)) {
    std::lock_guard lock(table_mutex_);
    auto it = table_.find(window.label());
    // On close the record is refreshed from the window; a failed refresh is ignored, and any
    // fields it had already read stay updated.
    if (it != table_.end()) (void)refresh(it->second, window, flags_);
  }
}

Status WindowStateComponent::refresh(WindowRecord& record, Window& window, std::uint32_t flags) {
  bool maximized = false;
  bool minimized = false;
  if (flags & (kStateSize | kStatePosition | kStateMaximized)) {
    Result<bool> answer = window.is_maximized();
    if (!answer) return answer.error();
    maximized = *answer;
  }
  if (flags & (kStateSize | kStatePosition)) {
    Result<bool> answer = window.is_minimized();
    if (!answer) return answer.error();
    minimized = *answer;
  }
  if (flags & kStateMaximized) record.maximized = maximized;
  Status states =
      read_display_states(record, window, flags,
                          {{kStateFullscreen, &WindowRecord::fullscreen, &Window::is_fullscreen},
                           {kStateDecorations, &WindowRecord::decorated, &Window::is_decorated},
                           {kStateVisible, &WindowRecord::visible, &Window::is_visible}});
  if (!states) return states;
  // Size and position are read only when the window is neither maximized nor minimized; e.g.
  // closing a maximized window sets maximized true but keeps the earlier size and position.
  const bool placed = !maximized && !minimized;
  if ((flags & kStateSize) && placed) {
    Result<shell::PhysicalSize> size = window.inner_size();
    if (!size) return size.error();
    // A zero dimension is no size to keep.
    if (size->width != 0 && size->height != 0) {
      record.width = size->width;
      record.height = size->height;
    }
  }
  if ((flags & kStatePosition) && placed) {
    Result<shell::PhysicalPosition> position = window.outer_position();
    if (!position) return position.error();
    record.x = position->x;
    record.y = position->y;
  }
  return {};
}

void WindowStateComponent::on_exit(shell::Application& app) {
  if (!path_) return;
  std::lock_guard lock(table_mutex_);
  for (auto& [label, record] : table_) {
    std::shared_ptr<Window> window = app.webview_window(label);
    // Here every part is refreshed, not just those in flags_; the first failing refresh abandons
    // the write, so the file keeps its earlier content. Records whose label has no open window are
    // written as they stand.
    if (window && !refresh(record, *window, kStateAll)) return;
  }
  (void)replace_file(*path_, serialize_window_state(table_));
}

}  // namespace telv_desktop_lib
