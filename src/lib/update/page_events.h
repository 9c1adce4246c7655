#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "shell/application.h"

namespace telv_desktop_lib {

inline constexpr std::string_view kUpdateStatusEvent = "telv-desktop-update-status";
inline constexpr std::string_view kUpdateReadyEvent = "telv-desktop-update-ready";

// The script that dispatches the DOM event `name` with `detail` on `window`.
std::string page_event_script(std::string_view name, const nlohmann::json& detail);

// Queues the event for the main window's page; without that window nothing
// is sent. A failure to queue it is logged, never returned. Any thread; it
// does not wait for the UI thread.
void dispatch_page_event(shell::Application& app, std::string_view name,
                         const nlohmann::json& detail);

// Sends the update status event: `status` and the running version.
void emit_update_status(shell::Application& app, std::string_view status);

}  // namespace telv_desktop_lib
