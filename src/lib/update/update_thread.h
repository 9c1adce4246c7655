#pragma once

#include "shell/application.h"
#include "support/result.h"

namespace telv_desktop_lib {

// Starts the detached update thread (2 MiB stack) running `update_check_loop`
// with its own handle to `app`. Fails with the system's error text.
Status start_update_thread(shell::Application& app);

}  // namespace telv_desktop_lib
