#pragma once

#include <cstddef>

#include "shell/application.h"

namespace telv_desktop_lib {

// One check. `interactive` when a user asked for it: the main window comes to
// the front and the page hears "checking" first and the outcome at the end.
// Any thread but the UI thread; blocks while it fetches and installs.
void check_for_updates(shell::Application& app, bool interactive);

// The task of a user-requested check.
void manual_update_check(shell::Application& app);

// Starts a user-requested check on the async runtime and gives back at once.
// UI thread (the tray's update item).
void spawn_update_check(shell::Application& app);

// The background cycle: the first check 10 s from now, then one 21,600 s after
// each check ends; each check runs on the async runtime while this thread
// waits for it. Stops after `checks` checks.
void run_update_schedule(shell::Application& app, std::size_t checks);

// The body of the update thread: the background cycle for good.
[[noreturn]] void update_check_loop(shell::Application& app);

}  // namespace telv_desktop_lib
