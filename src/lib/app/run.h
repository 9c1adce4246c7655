#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "config/app_description.h"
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

using DescriptionBuilder = std::function<Result<AppDescription>()>;

// What `run` starts from; tests give their own.
struct StartInputs {
  std::string_view app_url;  // the build setting TELV_APP_URL
  std::unique_ptr<shell::Backend> backend;
  PlatformComponents components;
  DescriptionBuilder build_description;
  std::optional<std::filesystem::path> config_folder;  // for the window-state file
};

// Start-up up to the end of the event loop; gives back the loop's exit code.
// The start-up stops end the process from inside.
int start(StartInputs inputs);

// The program: parses the app address, assembles and builds the application
// on `backend`, runs its loop and ends the process with the loop's exit code.
// Call on the process's first thread.
[[noreturn]] void run(std::unique_ptr<shell::Backend> backend, PlatformComponents components);

}  // namespace telv_desktop_lib
