#pragma once

#include <functional>
#include <future>

namespace telv_desktop_lib {

// Runs `task` on the shared pool of update-check workers, created on first use
// and never torn down (its workers end with the process). The future is ready
// once the task has run. Any thread.
std::future<void> spawn_task(std::function<void()> task);

}  // namespace telv_desktop_lib
