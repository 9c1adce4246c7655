#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "shell/window_options.h"

namespace telv_desktop_lib::shell::gtk {

// Decides the link activations and form submissions that send the top frame
// to other http(s) origins before the engine starts them, so that a refused
// one never sends the window's request there. WebKit cannot tell at the
// navigation action whether the top frame is the target; a script in an
// isolated world of the top frame and of the frames of its origin can, and
// hands such navigations to the hook instead. What it does not see
// (script-driven location changes, frames of other origins) is decided at
// the main-frame response. The same script tells which links and forms the
// documents of the top frame's origin activate, and which of those the
// page's handlers cancel.
class NavigationGuard {
 public:
  // Starts the window's load of an allowed address again.
  using Load = std::function<void(const std::string&)>;
  // A document of the top frame's origin activated a link or form to this
  // URL, or the page's handlers then cancelled that activation.
  using Activation = std::function<void(const web::Url&)>;

  NavigationGuard(WebKitUserContentManager* manager, const NavigationHook& hook, Load load,
                  Activation on_activated, Activation on_cancelled);
  NavigationGuard(const NavigationGuard&) = delete;
  NavigationGuard& operator=(const NavigationGuard&) = delete;
  ~NavigationGuard();

 private:
  static void on_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                         gpointer self);

  WebKitUserContentManager* manager_;
  const NavigationHook& hook_;
  Load load_;
  Activation on_activated_;
  Activation on_cancelled_;
  gulong signal_ = 0;
};

}  // namespace telv_desktop_lib::shell::gtk
