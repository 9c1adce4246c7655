#include "desktop/deep_link.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "desktop/main_window.h"
#include "web/form_urlencoded.h"

namespace telv_desktop_lib {
namespace {

// Only these sign-in pairs are forwarded; every other query pair of the link is dropped.
bool is_forwarded_key(std::string_view name) {
  return name == "code" || name == "state" || name == "error" || name == "scope";
}

void ignore(const web::Url& url) {
  std::fprintf(stderr, "ignoring deep link %s\n", url.serialize().c_str());
}

std::optional<web::Url> target_of(const web::Url& url, const AppUrl& app_url) {
  const std::optional<std::string> host = url.host();
  if (url.scheme() != "telv" || !host) return std::nullopt;
  // The callback needs the exact path "/callback"; "open" matches whatever the path and query, and
  // any other host is ignored.
  if (*host == "gmail" && url.path() == "/callback") return mail_callback_url(url, app_url);
  if (*host == "open") return app_url.url;
  return std::nullopt;
}

}  // namespace

std::optional<web::Url> mail_callback_url(const web::Url& link, const AppUrl& app_url) {
  Result<web::Url> route = web::parse_url("/api/gmail/callback", &app_url.url);
  if (!route) return std::nullopt;
  web::FormPairs kept;
  if (link.query()) {
    // Pairs keep their link order, and a repeated key is forwarded each time it appears.
    for (web::FormPair& pair : web::parse_form_urlencoded(*link.query())) {
      if (is_forwarded_key(pair.name)) kept.push_back(std::move(pair));
    }
  }
  // Appended last, after all forwarded pairs.
  kept.push_back({"via", "desktop"});
  // The serializer writes only characters a query keeps as they are.
  Result<web::Url> target =
      web::parse_url(route->serialize(true) + "?" + web::serialize_form_urlencoded(kept));
  if (!target) return std::nullopt;
  return std::move(target).value();
}

void handle_deep_link(shell::Application& app, const web::Url& url, const AppUrl& app_url) {
  std::optional<web::Url> target = target_of(url, app_url);
  if (!target) return ignore(url);
  std::shared_ptr<shell::Window> window = show_main_window(app);
  // Without a main window the link is dropped silently, unlike an unknown link.
  if (!window) return;
  (void)window->navigate(std::move(*target));
}

std::optional<std::vector<web::Url>> parse_deep_link_payload(std::string_view payload) {
  // Parsing without exceptions yields a discarded value on bad JSON, which fails the array check.
  const nlohmann::json links = nlohmann::json::parse(payload, nullptr, false);
  if (!links.is_array()) return std::nullopt;
  std::vector<web::Url> urls;
  for (const nlohmann::json& link : links) {
    // One bad element rejects the whole payload, so no URL of it is handled.
    if (!link.is_string()) return std::nullopt;
    Result<web::Url> url = web::parse_url(link.get_ref<const std::string&>());
    if (!url) return std::nullopt;
    urls.push_back(std::move(url).value());
  }
  return urls;
}

void on_deep_link_event(shell::Application& app, const shell::Event& event, const AppUrl& app_url) {
  std::optional<std::vector<web::Url>> urls = parse_deep_link_payload(event.payload);
  if (!urls) return;
  for (const web::Url& url : *urls) handle_deep_link(app, url, app_url);
}

}  // namespace telv_desktop_lib
