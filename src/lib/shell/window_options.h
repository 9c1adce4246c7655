#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "shell/geometry.h"
#include "web/url.h"

namespace telv_desktop_lib::shell {

// Download events of a webview. A request proposes a destination, which the
// hook may replace; `finished` comes once the download is no longer running.
struct DownloadRequested {
  web::Url url;
  std::filesystem::path destination;
};
struct DownloadFinished {
  std::optional<web::Url> url;                // absent when the engine's address is no valid URL
  std::optional<std::filesystem::path> path;  // present only when it completed
  bool success = false;
  std::filesystem::path destination;  // where it was written, completed or not
  std::string error;                  // why it did not complete, as the engine says
};
using DownloadEvent = std::variant<DownloadRequested, DownloadFinished>;

// Hooks run on the UI thread while the engine waits for their answer. An
// empty hook lets every navigation and download proceed.
// Who asked for a main-frame navigation: the window's own document, the user
// or the program; or a frame of another origin, on its own, without the user.
enum class NavigationStarter { kWindow, kForeignFrame };
// Navigation: main-frame navigations before they start; true lets it proceed.
using NavigationHook = std::function<bool(const web::Url&, NavigationStarter)>;
// New window: the page asked for a new window. None is ever opened.
using NewWindowHook = std::function<void(const web::Url&)>;
// Download: true allows the download, false cancels it.
using DownloadHook = std::function<bool(DownloadEvent&)>;

// One window holding one webview; both carry `label`.
struct WindowOptions {
  std::string label;
  std::string title;
  std::string url;  // first page, an absolute URL (local_page_url for embedded pages)
  // The app's address, whose origin is the app's: the window comes back to
  // the app on its own when a load of that origin fails on the network or
  // the page's process ends. Empty: it does not.
  std::string app_url;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  // Runs at document start in the top frame only, before the page's scripts.
  std::string initialization_script;
  bool background_throttling = true;
  // Shown once the window-created hooks of the components have run.
  bool visible = true;
  NavigationHook on_navigation;
  NewWindowHook on_new_window;
  DownloadHook on_download;
};

}  // namespace telv_desktop_lib::shell
