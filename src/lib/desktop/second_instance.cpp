#include "desktop/second_instance.h"

#include "desktop/deep_link.h"
#include "desktop/main_window.h"
#include "shell/deep_links.h"

namespace telv_desktop_lib {

void on_second_instance(shell::Application& app, const shell::SecondLaunch& launch,
                        const AppUrl& app_url) {
  // The component's event already handed the link on; handling it again
  // would replay a one-time sign-in code. Before set-up, the link waits in
  // the component's current links for the setup step instead.
  if (auto* links = app.try_state<shell::DeepLinkState>();
      links != nullptr && links->take_arguments(app, launch.args)) {
    return;
  }
  for (const std::string& argument : launch.args) {
    Result<web::Url> url = web::parse_url(argument);
    if (url && url->scheme() == "telv") return handle_deep_link(app, *url, app_url);
  }
  (void)show_main_window(app);
}

shell::SecondInstanceCallback second_instance_handler(AppUrl app_url) {
  return
      [app_url = std::move(app_url)](shell::Application& app, const shell::SecondLaunch& launch) {
        on_second_instance(app, launch, app_url);
      };
}

}  // namespace telv_desktop_lib
