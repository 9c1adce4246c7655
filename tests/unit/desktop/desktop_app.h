#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/setup_app.h"
#include "shell/deep_links.h"
#include "shell/memory/recording_opener.h"
#include "shell/opener.h"
#include "shell/test_app.h"

namespace telv_desktop_lib::testing {

inline constexpr const char* kAppUrlText = "https://app.example.com/company-platform";

inline AppUrl app_url(const char* text = kAppUrlText) {
  return AppUrl{web::parse_url(text).value()};
}

// An application with the deep-link component (started with
// `start_arguments`) and a recording opener; the setup step has run unless
// `set_up` is false. The log starts empty.
struct DesktopApp {
  TestApp test;
  std::shared_ptr<shell::memory::RecordingOpener> opener;

  shell::Application& app() { return *test.app; }
  const std::vector<std::string>& log() { return test.backend->log(); }
  shell::WindowOptions& main_options() { return test.backend->window("main").options; }
};

inline DesktopApp make_desktop_app(std::vector<std::string> start_arguments = {},
                                   bool set_up = true) {
  auto opener = std::make_shared<shell::memory::RecordingOpener>();
  DesktopApp desktop{make_test_app([&](shell::Builder& builder) {
                       builder.add_component(
                           std::make_unique<shell::DeepLinkComponent>(std::move(start_arguments)));
                       builder.add_component(std::make_unique<shell::OpenerComponent>(opener));
                     }),
                     opener};
  if (set_up) {
    if (!setup_app(desktop.app(), app_url())) std::abort();
  }
  desktop.test.backend->clear_log();
  return desktop;
}

// The requests loading `url` in the main window after bringing it to the front.
inline std::vector<std::string> raised_and_loaded(const std::string& url) {
  return {"main: unminimize", "main: show", "main: set_focus", "main: navigate " + url};
}

}  // namespace telv_desktop_lib::testing
