#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_description.h"
#include "shell/component.h"
#include "web/url.h"

namespace telv_desktop_lib::shell {

// Emitted with a JSON array of URL texts for links that arrive while the
// program runs.
inline constexpr std::string_view kDeepLinkEvent = "deep-link://new-url";

// The deep-link component's state: the configured schemes and the most
// recent link it recognised in a command line.
class DeepLinkState {
 public:
  explicit DeepLinkState(std::vector<std::string> schemes) : schemes_(std::move(schemes)) {}

  // The links present at start, or the link of the latest hand-over; none
  // when no command line carried one. Any thread.
  std::optional<std::vector<web::Url>> current_links() const;

  // A command line that is exactly the program's path and one absolute URL
  // of a configured scheme makes that URL the current link, and the
  // component emits kDeepLinkEvent with it. True when it did.
  bool take_arguments(Application& app, const std::vector<std::string>& args);

 private:
  std::optional<web::Url> recognise(const std::vector<std::string>& args) const;

  std::vector<std::string> schemes_;
  mutable std::mutex mutex_;
  std::optional<std::vector<web::Url>> current_;
};

// The link schemes of the description's component settings ("deep-link" /
// "desktop" / "schemes"); none when it has none.
std::vector<std::string> deep_link_schemes(const AppDescription& description);

// Registers DeepLinkState with the description's `deep_link_schemes` and
// takes the link of the program's own command line, `start_arguments`.
class DeepLinkComponent final : public Component {
 public:
  explicit DeepLinkComponent(std::vector<std::string> start_arguments)
      : start_arguments_(std::move(start_arguments)) {}
  std::string_view name() const override { return "deep-link"; }
  Status setup(Application& app) override;

 private:
  std::vector<std::string> start_arguments_;
};

}  // namespace telv_desktop_lib::shell
