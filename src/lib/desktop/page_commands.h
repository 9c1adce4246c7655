#pragma once

#include "shell/application.h"
#include "shell/page_call.h"

namespace telv_desktop_lib {

// The handler of the five page commands "notify", "set_badge",
// "set_tray_menu", "update_ready" and "restart_to_update", by the exact
// name: true when it took the call (answered, or the program restarts),
// false for any other name. An argument it cannot read rejects the call
// before anything happens. UI thread.
bool handle_page_command(shell::Application& app, shell::CommandCall& call);

}  // namespace telv_desktop_lib
