/*
 * Sets up the opener component by registering a state that shares the component's opener.
 */
#include "shell/opener.h"

#include "shell/application.h"

namespace telv_desktop_lib::shell {

Status OpenerComponent::setup(Application& app) {
  app.manage_state<OpenerState>(OpenerState{opener_});
  return {};
}

}  // namespace telv_desktop_lib::shell
