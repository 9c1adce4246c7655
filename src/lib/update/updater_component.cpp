/*
 * Sets up the updater at program start. It clears what earlier runs left beside the executable,
 * registers removal of this run's staged files as a cleanup, and publishes the environment as
 * shared state for the checks.
 */
#include "update/updater_component.h"

#include "shell/application.h"

namespace telv_desktop_lib {

Status UpdaterComponent::setup(shell::Application& app) {
  remove_staged_leftovers(environment_.executable);
  app.add_cleanup([files = environment_.staged_files] { files->remove_all(); });
  app.manage_state<UpdaterEnvironment>(environment_);
  return {};
}

}  // namespace telv_desktop_lib
