#pragma once

#include "desktop/app_url.h"
#include "shell/application.h"
#include "shell/window_options.h"
#include "web/url.h"

// Keeps the main window on the hosted app's origin; other addresses go to
// the system's default handler.
namespace telv_desktop_lib {

// Whether the main window may show `url`: the shell's own pages, about:,
// asset:, blob: and data: documents, and http(s) URLs of the app's origin.
bool is_allowed_navigation(const web::Url& url, const AppUrl& app_url);

// Main-frame navigation hook: true lets the navigation proceed. A "telv"
// link is handled as a deep link; any other refused URL goes to the browser,
// unless a frame of another origin asked for it on its own: that one is
// dropped.
bool on_navigation_request(shell::Application& app, const web::Url& url,
                           shell::NavigationStarter starter, const AppUrl& app_url);

// New-window hook: no window is ever opened. A URL of the app's origin loads
// in the main window, which is not raised; the documents the engine makes
// itself (about:, data:, blob:, the shell's own pages) load nowhere, so that
// they never take the app's place; the rest goes to the browser.
void on_new_window_request(shell::Application& app, const web::Url& url, const AppUrl& app_url);

// Hands http, https, mailto, tel and telv URLs to the opener; others are
// dropped silently. A failure is logged as one line. UI thread.
void open_in_browser(shell::Application& app, const web::Url& url);

// The two hooks for the main window's options, each owning its AppUrl copy.
shell::NavigationHook navigation_hook(shell::Application& app, AppUrl app_url);
shell::NewWindowHook new_window_hook(shell::Application& app, AppUrl app_url);

}  // namespace telv_desktop_lib
