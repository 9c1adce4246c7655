/*
 * Decides where each URL the main window asks for goes: is_allowed_navigation is the single test,
 * the two hooks wrap the request handlers with their own AppUrl copy, and refused URLs end in the
 * deep-link handler or in open_in_browser, which filters schemes once more before the system
 * opener.
 */
#include "desktop/navigation.h"

#include <cstdio>
#include <string_view>

#include "desktop/deep_link.h"
#include "desktop/main_window.h"
#include "shell/local_scheme.h"
#include "shell/opener.h"

namespace telv_desktop_lib {
namespace {

bool is_one_of(std::string_view scheme, std::initializer_list<std::string_view> schemes) {
  for (std::string_view s : schemes) {
    if (scheme == s) return true;
  }
  return false;
}

}  // namespace

bool is_allowed_navigation(const web::Url& url, const AppUrl& app_url) {
  const std::string& scheme = url.scheme();
  // A scheme check alone: a data: or blob: URL passes whatever its content.
  if (is_one_of(scheme, {"about", "asset", "blob", "data", shell::kLocalScheme})) return true;
  if (is_one_of(scheme, {"http", "https"})) return url.origin() == app_url.url.origin();
  // Any other scheme, file: among them, is refused.
  return false;
}

bool on_navigation_request(shell::Application& app, const web::Url& url,
                           shell::NavigationStarter starter, const AppUrl& app_url) {
  if (is_allowed_navigation(url, app_url)) return true;
  // Checked before the scheme test, so a foreign frame's telv: link is dropped rather than
  // handled.
  if (starter == shell::NavigationStarter::kForeignFrame) return false;
  if (url.scheme() == "telv") {
    handle_deep_link(app, url, app_url);
    return false;
  }
  open_in_browser(app, url);
  return false;
}

void on_new_window_request(shell::Application& app, const web::Url& url, const AppUrl& app_url) {
  if (!is_allowed_navigation(url, app_url)) return open_in_browser(app, url);
  // The main window has no way back: a document of the engine's own would
  // take the app's place, with whatever was not saved in it.
  if (!is_one_of(url.scheme(), {"http", "https"})) return;
  // Without a main window the URL is dropped.
  if (std::shared_ptr<shell::Window> window = app.webview_window(kMainWindowLabel)) {
    (void)window->navigate(url);
  }
}

void open_in_browser(shell::Application& app, const web::Url& url) {
  shell::Opener& opener = *app.state<shell::OpenerState>().opener;
  if (!is_one_of(url.scheme(), {"http", "https", "mailto", "tel", "telv"})) return;
  const std::string text = url.serialize();
  // The lambda keeps its own copy of the text, since the answer may come after this function
  // returns.
  opener.open(text, [text](Status opened) {
    if (opened) return;
    std::fprintf(stderr, "could not open %s in the browser: %s\n", text.c_str(),
                 opened.error().message.c_str());
  });
}

shell::NavigationHook navigation_hook(shell::Application& app, AppUrl app_url) {
  return
      [&app, app_url = std::move(app_url)](const web::Url& url, shell::NavigationStarter starter) {
        return on_navigation_request(app, url, starter, app_url);
      };
}

shell::NewWindowHook new_window_hook(shell::Application& app, AppUrl app_url) {
  return [&app, app_url = std::move(app_url)](const web::Url& url) {
    on_new_window_request(app, url, app_url);
  };
}

}  // namespace telv_desktop_lib
