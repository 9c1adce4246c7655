/*
 * Collects components and handlers and moves them into a new Application in build. build then
 * initializes the backend with a config drawn from the description, installs the page call
 * handler, sets up each component in order and opens the display. Every member is moved out, so
 * one Builder yields one application.
 */
#include "shell/builder.h"

#include <utility>

#include "shell/deep_links.h"

namespace telv_desktop_lib::shell {

Builder::Builder(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {}

Builder& Builder::add_component(std::unique_ptr<Component> component) {
  components_.push_back(std::move(component));
  return *this;
}

Builder& Builder::set_page_command_handler(PageCommandHandler handler) {
  page_command_handler_ = std::move(handler);
  return *this;
}

Builder& Builder::add_window_event_handler(WindowEventHandler handler) {
  window_event_handlers_.push_back(std::move(handler));
  return *this;
}

Builder& Builder::set_setup(SetupHook setup) {
  setup_ = std::move(setup);
  return *this;
}

Result<std::shared_ptr<Application>> Builder::build(AppDescription description) {
  // The Application constructor is private, and Builder, as a friend, creates it with new.
  std::shared_ptr<Application> app(new Application(std::move(backend_), std::move(description)));
  app->page_command_handler_ = std::move(page_command_handler_);
  app->window_event_handlers_ = std::move(window_event_handlers_);
  app->setup_ = std::move(setup_);

  // The asset lookup and the page call handler capture this raw pointer without owning the
  // application; the backend holding them is a member of the application, so they go away with it.
  Application* raw = app.get();
  // The fields are the identifier, the embedded asset lookup, the default window icon and the link
  // schemes from deep_link_schemes.
  BackendConfig config{raw->description_.identifier,
                       [raw](std::string_view path) { return raw->description_.assets.get(path); },
                       raw->description_.default_window_icon, deep_link_schemes(raw->description_)};
  // If init fails, the error is returned and the new application is dropped.
  if (Status ready = raw->backend_->init(std::move(config)); !ready) return ready.error();
  raw->backend_->set_page_call_handler([raw](PageCall call, Reply reply) {
    raw->deliver_page_call(std::move(call), std::move(reply));
  });

  // Every component is registered before the first set-up, so a set-up can
  // already see the others.
  app->components_ = std::move(components_);
  // The first component whose setup fails ends the build, and the components after it are not set
  // up.
  for (const auto& component : raw->components_) {
    if (Status set_up = component->setup(*raw); !set_up) return set_up.error();
  }
  // The single instance has had its say: a later launch never gets here.
  if (Status shown = raw->backend_->open_display(); !shown) return shown.error();
  return app;
}

}  // namespace telv_desktop_lib::shell
