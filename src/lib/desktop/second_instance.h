#pragma once

#include "shell/application.h"
#include "shell/single_instance.h"

namespace telv_desktop_lib {

// A later launch of the program: brings the main window to the front. UI thread.
void on_second_instance(shell::Application& app, const shell::SecondLaunch& launch);

}  // namespace telv_desktop_lib
