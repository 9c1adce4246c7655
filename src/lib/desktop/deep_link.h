#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "desktop/app_url.h"
#include "shell/application.h"
#include "web/url.h"

// "telv" links: "telv://open" opens the app, "telv://gmail/callback?..."
// finishes a mail account's sign-in in the app.
namespace telv_desktop_lib {

// Brings the main window to the front and loads the link's page of the app;
// an unknown link is logged as ignored. Nothing happens without a main window.
void handle_deep_link(shell::Application& app, const web::Url& url, const AppUrl& app_url);

// "/api/gmail/callback" on the app's origin with the link's "code", "state",
// "error" and "scope" pairs in their order, then "via=desktop". None when
// the app's URL cannot serve as a base.
std::optional<web::Url> mail_callback_url(const web::Url& link, const AppUrl& app_url);

// The URLs of a deep-link event's payload: a JSON array of absolute-URL
// strings. Any flaw gives none.
std::optional<std::vector<web::Url>> parse_deep_link_payload(std::string_view payload);

// Listener of the deep-link event: handles each URL of a sound payload.
void on_deep_link_event(shell::Application& app, const shell::Event& event, const AppUrl& app_url);

}  // namespace telv_desktop_lib
