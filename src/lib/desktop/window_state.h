#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

#include "desktop/window_state_file.h"
#include "shell/application.h"
#include "shell/component.h"
#include "shell/window.h"

namespace telv_desktop_lib {

// Which parts of a record are applied and refreshed.
enum WindowStateFlag : std::uint32_t {
  kStateSize = 1,
  kStatePosition = 2,
  kStateMaximized = 4,
  kStateVisible = 8,
  kStateDecorations = 16,
  kStateFullscreen = 32,
  kStateAll = 63,
};

// Keeps every window's geometry in the file `.window-state.json` under the
// user's configuration folder and the application identifier: read at
// set-up, applied when a window is created, followed while it runs, written
// at exit. Every failure is silent. All hooks run on the UI thread.
class WindowStateComponent : public shell::Component {
 public:
  // `config_folder`: the user's configuration folder; none means no file.
  WindowStateComponent(std::optional<std::filesystem::path> config_folder, std::uint32_t flags);

  std::string_view name() const override { return "window-state"; }
  Status setup(shell::Application& app) override;
  void on_window_created(shell::Application& app, shell::Window& window) override;
  void on_exit(shell::Application& app) override;

  // Applies the window's record, or makes one from the window.
  Status restore(shell::Window& window);
  std::optional<WindowRecord> record(std::string_view label) const;

 private:
  // Held while a restore runs; the listener only tests it, so the moves and
  // resizes a restore causes are not recorded.
  class RestoreLock {
   public:
    void lock();
    bool try_lock();
    void unlock();

   private:
    std::atomic<bool> held_{false};
  };

  void on_window_event(shell::Window& window, shell::WindowEvent& event);
  Status refresh(WindowRecord& record, shell::Window& window, std::uint32_t flags);
  Status apply(const WindowRecord& record, shell::Window& window);

  std::optional<std::filesystem::path> config_folder_;
  std::optional<std::filesystem::path> path_;
  std::uint32_t flags_;
  mutable std::mutex table_mutex_;
  WindowStateTable table_;
  RestoreLock restore_lock_;
};

}  // namespace telv_desktop_lib
