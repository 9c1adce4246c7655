#include "update/updater_component.h"

#include "shell/application.h"

namespace telv_desktop_lib {

Status UpdaterComponent::setup(shell::Application& app) {
  app.manage_state<UpdaterEnvironment>(environment_);
  return {};
}

}  // namespace telv_desktop_lib
