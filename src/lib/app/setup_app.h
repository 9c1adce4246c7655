#pragma once

#include "desktop/app_url.h"
#include "shell/application.h"
#include "support/result.h"

namespace telv_desktop_lib {

// The setup step, once, on the UI thread when the loop is ready: grants the
// hosted origin, creates the window "main" on the placeholder page, sets the
// desktop cookie, sends the window to the app, registers the shared state,
// puts the tray icon in the tray and leads notification clicks into the app.
Status setup_app(shell::Application& app, AppUrl app_url);

// The shell's setup hook: forwards to setup_app with `app_url`.
shell::SetupHook setup_app_once(AppUrl app_url);

}  // namespace telv_desktop_lib
