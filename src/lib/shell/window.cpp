/*
 * A window handle whose methods can be called from any thread but reach the platform window only
 * on the UI thread. Commands go through request, which runs at once on the UI thread and is
 * otherwise posted without waiting. Queries go through query, which waits for the answer through
 * call_on_ui_thread. Both capture shared_from_this, so the Window must already be owned by a
 * shared_ptr, and it stays alive until the posted work has run. Listeners and close are for the UI
 * thread only.
 */
#include "shell/window.h"

#include <cassert>
#include <utility>

#include "shell/ui_thread.h"

namespace telv_desktop_lib::shell {

namespace {
Error closed_error(const std::string& label) {
  return make_error("window " + label + " is closed");
}
}  // namespace

Window::Window(std::string label, std::unique_ptr<BackendWindow> platform, Backend& backend)
    : label_(std::move(label)), platform_(std::move(platform)), backend_(backend) {}

template <class F>
Status Window::request(F fn) {
  // Whether the window is closed is checked when the lambda runs, not when it is posted. A command
  // posted before close and run after it therefore gets the closed error.
  auto run = [self = shared_from_this(), fn = std::move(fn)]() -> Status {
    if (self->closed()) return closed_error(self->label_);
    return fn(*self->platform_);
  };
  if (backend_.is_ui_thread()) return run();
  // Off the UI thread, the caller only learns whether posting worked; the command's own Status is
  // thrown away.
  return backend_.post_to_ui([run = std::move(run)] { (void)run(); });
}

template <class F>
auto Window::query(F fn) {
  // Blocks a caller that is off the UI thread until the UI thread answers. That caller must hold
  // no lock the UI thread may take.
  return call_on_ui_thread(backend_, [self = shared_from_this(), fn = std::move(fn)]() {
    using Answer = decltype(fn(*self->platform_));
    // Answer is the type the platform method returns, so the closed error is turned into that same
    // Result type.
    if (self->closed()) return Answer(closed_error(self->label_));
    return fn(*self->platform_);
  });
}

Status Window::unminimize() {
  return request([](BackendWindow& w) { return w.unminimize(); });
}
Status Window::show() {
  return request([](BackendWindow& w) { return w.show(); });
}
Status Window::hide() {
  return request([](BackendWindow& w) { return w.hide(); });
}
Status Window::set_focus() {
  return request([](BackendWindow& w) { return w.set_focus(); });
}
Status Window::maximize() {
  return request([](BackendWindow& w) { return w.maximize(); });
}
Status Window::set_fullscreen(bool fullscreen) {
  return request([=](BackendWindow& w) { return w.set_fullscreen(fullscreen); });
}
Status Window::set_decorations(bool decorated) {
  return request([=](BackendWindow& w) { return w.set_decorations(decorated); });
}
Status Window::set_outer_position(PhysicalPosition position) {
  return request([=](BackendWindow& w) { return w.set_outer_position(position); });
}
Status Window::set_inner_size(PhysicalSize size) {
  return request([=](BackendWindow& w) { return w.set_inner_size(size); });
}
Status Window::set_cookie(Cookie cookie, CookieStored on_stored) {
  return request([cookie = std::move(cookie), on_stored = std::move(on_stored)](BackendWindow& w) {
    return w.set_cookie(cookie, on_stored);
  });
}
Status Window::navigate(web::Url url) {
  return request([url = std::move(url)](BackendWindow& w) { return w.navigate(url); });
}
Status Window::evaluate_script(std::string script) {
  return request(
      [script = std::move(script)](BackendWindow& w) { return w.evaluate_script(script); });
}

Result<PhysicalSize> Window::inner_size() {
  return query([](BackendWindow& w) { return w.inner_size(); });
}
Result<PhysicalPosition> Window::outer_position() {
  return query([](BackendWindow& w) { return w.outer_position(); });
}
Result<bool> Window::is_maximized() {
  return query([](BackendWindow& w) { return w.is_maximized(); });
}
Result<bool> Window::is_minimized() {
  return query([](BackendWindow& w) { return w.is_minimized(); });
}
Result<bool> Window::is_visible() {
  return query([](BackendWindow& w) { return w.is_visible(); });
}
Result<bool> Window::is_decorated() {
  return query([](BackendWindow& w) { return w.is_decorated(); });
}
Result<bool> Window::is_fullscreen() {
  return query([](BackendWindow& w) { return w.is_fullscreen(); });
}
Result<bool> Window::is_focused() {
  return query([](BackendWindow& w) { return w.is_focused(); });
}
Result<std::vector<Monitor>> Window::available_monitors() {
  return query([](BackendWindow& w) { return w.available_monitors(); });
}

void Window::listen(WindowListener listener) {
  assert(backend_.is_ui_thread());
  listeners_.push_back(std::move(listener));
}

void Window::dispatch(WindowEvent& event) {
  assert(backend_.is_ui_thread());
  // A listener may add listeners; those hear the next event.
  const std::size_t count = listeners_.size();
  for (std::size_t i = 0; i < count; ++i) {
    // A copy, not a reference: a listener that adds listeners can make the vector reallocate, and
    // a reference into it would then dangle.
    WindowListener listener = listeners_[i];
    listener(*this, event);
  }
}

void Window::close() {
  assert(backend_.is_ui_thread());
  if (closed()) return;
  // The platform window is told to close while it is still owned, and only then released.
  platform_->close();
  platform_.reset();
}

}  // namespace telv_desktop_lib::shell
