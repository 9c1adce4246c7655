/*
 * Reads the link schemes configured under the "deep-link" component settings and keeps, under a
 * mutex, the last link recognised on a command line. Setup registers DeepLinkState with those
 * schemes and then offers the program's start arguments. take_arguments stores a recognised link
 * and also emits kDeepLinkEvent with its text, so `current_links` and the event always agree.
 */
#include "shell/deep_links.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "shell/application.h"

namespace telv_desktop_lib::shell {

std::vector<std::string> deep_link_schemes(const AppDescription& description) {
  std::vector<std::string> schemes;
  const auto settings = description.component_settings.find("deep-link");
  if (settings == description.component_settings.end()) return schemes;
  const nlohmann::json::json_pointer list("/desktop/schemes");
  // The contains check must come first: indexing a const json with an absent pointer is an error
  // rather than a lookup that yields null.
  if (!settings->second.contains(list) || !settings->second[list].is_array()) return schemes;
  for (const nlohmann::json& scheme : settings->second[list]) {
    if (scheme.is_string()) schemes.push_back(scheme.get<std::string>());
  }
  return schemes;
}

std::optional<std::vector<web::Url>> DeepLinkState::current_links() const {
  std::lock_guard lock(mutex_);
  return current_;
}

std::optional<web::Url> DeepLinkState::recognise(const std::vector<std::string>& args) const {
  if (args.size() != 2) return std::nullopt;
  Result<web::Url> url = web::parse_url(args[1]);
  if (!url) return std::nullopt;
  if (std::find(schemes_.begin(), schemes_.end(), url->scheme()) == schemes_.end()) {
    return std::nullopt;
  }
  return std::move(url).value();
}

bool DeepLinkState::take_arguments(Application& app, const std::vector<std::string>& args) {
  std::optional<web::Url> link = recognise(args);
  if (!link) return false;
  const std::string text = link->serialize();
  {
    std::lock_guard lock(mutex_);
    current_ = std::vector<web::Url>{std::move(*link)};
  }
  app.emit(kDeepLinkEvent, nlohmann::json::array({text}).dump(
                               -1, ' ', false, nlohmann::json::error_handler_t::replace));
  return true;
}

Status DeepLinkComponent::setup(Application& app) {
  app.manage_state<DeepLinkState>(deep_link_schemes(app.description()));
  (void)app.state<DeepLinkState>().take_arguments(app, start_arguments_);
  return {};
}

}  // namespace telv_desktop_lib::shell
