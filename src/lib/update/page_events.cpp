/*
 * Sends DOM CustomEvents from native code to the page in the main webview window by building a
 * JavaScript dispatch and queuing it for evaluation. The update status event carries a status
 * string and the running package version.
 */
#include "update/page_events.h"

#include <cstdio>

namespace telv_desktop_lib {
namespace {

constexpr std::string_view kMainWindow = "main";

std::string compact_json(const nlohmann::json& value) {
  // The replace handler substitutes invalid UTF-8 instead of throwing, so odd text in a detail
  // cannot abort the dispatch.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string page_event_script(std::string_view name, const nlohmann::json& detail) {
  // The name is JSON-encoded so quotes in it are escaped; "x" with detail {"a":1} yields
  // window.dispatchEvent(new CustomEvent("x", { detail: {"a":1} }));.
  return "window.dispatchEvent(new CustomEvent(" + compact_json(std::string(name)) +
         ", { detail: " + compact_json(detail) + " }));";
}

void dispatch_page_event(shell::Application& app, std::string_view name,
                         const nlohmann::json& detail) {
  const std::shared_ptr<shell::Window> window = app.webview_window(kMainWindow);
  // A missing main window is not an error; the event is simply dropped.
  if (!window) return;
  if (Status queued = window->evaluate_script(page_event_script(name, detail)); !queued) {
    std::fprintf(stderr, "could not tell the page about the update: %s\n",
                 queued.error().message.c_str());
  }
}

void emit_update_status(shell::Application& app, std::string_view status) {
  const nlohmann::json detail = {{"status", status},
                                 {"version", app.description().package.version.to_string()}};
  dispatch_page_event(app, kUpdateStatusEvent, detail);
}

}  // namespace telv_desktop_lib
