#pragma once

#include "desktop/app_url.h"
#include "shell/application.h"
#include "shell/single_instance.h"

namespace telv_desktop_lib {

// A later launch of the program. When the deep-link component took its link
// (and reported it through its event), that is all; otherwise the first
// "telv" URL among the arguments is handled as a deep link, and without one
// the main window comes to the front. UI thread.
void on_second_instance(shell::Application& app, const shell::SecondLaunch& launch,
                        const AppUrl& app_url);

// The single-instance callback, owning its copy of the app's URL.
shell::SecondInstanceCallback second_instance_handler(AppUrl app_url);

}  // namespace telv_desktop_lib
