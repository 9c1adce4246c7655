#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/backend.h"
#include "shell/cookie.h"
#include "shell/geometry.h"
#include "shell/window_event.h"
#include "support/result.h"
#include "web/url.h"

namespace telv_desktop_lib::shell {

class Window;
using WindowListener = std::function<void(Window&, WindowEvent&)>;

// A window and its webview, both carrying `label()`. Handed out by the
// Application; callable from any thread unless a member says otherwise.
//
// Requests run at once on the UI thread and give their outcome; from another
// thread they are queued to the UI thread in the order sent and the answer
// only says whether queuing worked. Queries from another thread wait for the
// UI thread; the caller must hold no lock the UI thread may take.
class Window : public std::enable_shared_from_this<Window> {
 public:
  Window(std::string label, std::unique_ptr<BackendWindow> platform, Backend& backend);

  const std::string& label() const { return label_; }

  Status unminimize();
  Status show();
  Status hide();
  Status set_focus();
  Status maximize();
  Status set_fullscreen(bool fullscreen);
  Status set_decorations(bool decorated);
  Status set_outer_position(PhysicalPosition position);
  Status set_inner_size(PhysicalSize size);
  Status set_cookie(Cookie cookie, CookieStored on_stored = {});
  Status navigate(web::Url url);
  Status evaluate_script(std::string script);

  Result<PhysicalSize> inner_size();
  Result<PhysicalPosition> outer_position();
  Result<bool> is_maximized();
  Result<bool> is_minimized();
  Result<bool> is_visible();
  Result<bool> is_decorated();
  Result<bool> is_fullscreen();
  Result<bool> is_focused();
  Result<std::vector<Monitor>> available_monitors();

  // UI thread. Listeners see every event of this window, in the order added.
  void listen(WindowListener listener);

  // UI thread; used by the Application.
  void dispatch(WindowEvent& event);
  void close();
  bool closed() const { return platform_ == nullptr; }

 private:
  template <class F>
  Status request(F fn);
  template <class F>
  auto query(F fn);

  std::string label_;
  std::unique_ptr<BackendWindow> platform_;
  Backend& backend_;
  std::vector<WindowListener> listeners_;
};

}  // namespace telv_desktop_lib::shell
