#pragma once

#include <functional>
#include <memory>

#include "shell/backend.h"
#include "shell/component.h"
#include "shell/single_instance.h"

namespace telv_desktop_lib {

// The platform components the program registers, by the backend in use.
// The window-state component is the program's own and is not listed.
struct PlatformComponents {
  using Factory = std::function<std::unique_ptr<shell::Component>()>;
  shell::SingleInstanceFactory single_instance;
  Factory deep_links;
  Factory notifications;
  Factory opener;
  Factory updater;
};

// The program: parses the app address, assembles and builds the application
// on `backend`, runs its loop and ends the process with the loop's exit code.
// Call on the process's first thread.
[[noreturn]] void run(std::unique_ptr<shell::Backend> backend, PlatformComponents components);

}  // namespace telv_desktop_lib
