#pragma once

#include "shell/application.h"

namespace telv_desktop_lib {

// Starts an update check that the user asked for and returns at once; the
// check is never waited for. Any thread.
void spawn_update_check(shell::Application& app);

}  // namespace telv_desktop_lib
