#pragma once

#include <memory>
#include <vector>

#include "shell/application.h"
#include "shell/backend.h"
#include "shell/component.h"
#include "support/result.h"

namespace telv_desktop_lib::shell {

// Assembles the application. Used on the thread that becomes the UI thread.
class Builder {
 public:
  explicit Builder(std::unique_ptr<Backend> backend);

  // Components are set up, and see windows and the exit, in the order added.
  Builder& add_component(std::unique_ptr<Component> component);
  // Replaces the default handler, which takes no command.
  Builder& set_page_command_handler(PageCommandHandler handler);
  Builder& add_window_event_handler(WindowEventHandler handler);
  // Runs once on the UI thread when the loop is ready. An error stops the
  // program with "Failed to setup app: error encountered during setup hook: ".
  Builder& set_setup(SetupHook setup);

  // Creates the event loop on this thread, sets up the components in order,
  // then opens the display; the first failure is the answer.
  Result<std::shared_ptr<Application>> build(AppDescription description);

 private:
  std::unique_ptr<Backend> backend_;
  std::vector<std::unique_ptr<Component>> components_;
  PageCommandHandler page_command_handler_;
  std::vector<WindowEventHandler> window_event_handlers_;
  SetupHook setup_;
};

}  // namespace telv_desktop_lib::shell
