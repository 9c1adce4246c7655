#pragma once

#include <webkit2/webkit2.h>

#include "shell/window_options.h"

namespace telv_desktop_lib::shell::gtk {

// Decides the top frame's link activations and form submissions to other
// http(s) origins before the engine starts them, so that a refused one never
// sends the window's request there. WebKit cannot tell at the navigation
// action whether the top frame is the target; a script in an isolated world
// of the top frame can, and hands such navigations to the hook instead.
// What it does not see (script-driven location changes) is decided at the
// main-frame response.
class NavigationGuard {
 public:
  NavigationGuard(WebKitUserContentManager* manager, WebKitWebView* view,
                  const NavigationHook& hook);
  NavigationGuard(const NavigationGuard&) = delete;
  NavigationGuard& operator=(const NavigationGuard&) = delete;
  ~NavigationGuard();

 private:
  static void on_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                         gpointer self);

  WebKitUserContentManager* manager_;
  WebKitWebView* view_;
  const NavigationHook& hook_;
  gulong signal_ = 0;
};

}  // namespace telv_desktop_lib::shell::gtk
