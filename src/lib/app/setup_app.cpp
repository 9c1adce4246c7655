#include "app/setup_app.h"

#include <cstdio>
#include <string>

#include "desktop/deep_link.h"
#include "desktop/desktop_cookie.h"
#include "desktop/downloads.h"
#include "desktop/hosted_app_grant.h"
#include "desktop/main_tray.h"
#include "desktop/main_window.h"
#include "desktop/navigation.h"
#include "desktop/notification_click.h"
#include "desktop/page_bridge.h"
#include "desktop/tray_menu.h"
#include "desktop/tray_state.h"
#include "shell/deep_links.h"
#include "shell/local_scheme.h"
#include "shell/notification_state.h"
#include "support/stop.h"
#include "update/update_hooks.h"
#include "update/update_thread.h"
#include "update/updater_component.h"
#include "update/updates.h"

namespace telv_desktop_lib {

namespace {

shell::WindowOptions main_window_options(shell::Application& app, const AppUrl& app_url,
                                         const std::string& origin, const std::string& version) {
  shell::WindowOptions options;
  options.label = std::string(kMainWindowLabel);
  options.title = "telv";
  options.url = shell::local_page_url("index.html");
  options.app_url = app_url.url.serialize();
  options.inner_size = {1280, 820};
  options.min_inner_size = shell::LogicalSize{900, 600};
  options.initialization_script = page_bridge_script(origin, version);
  options.background_throttling = false;
  options.on_navigation = navigation_hook(app, app_url);
  options.on_new_window = new_window_hook(app, app_url);
  options.on_download = download_hook(app);
  return options;
}

// Notifications are UI-thread objects; the update check runs elsewhere.
Status show_update_notification(shell::Application& app, const UpdateNotification& update) {
  return app.post_and_wait([&app, &update] {
    shell::NotificationRecord notification;
    notification.title = update.title;
    notification.body = update.body;
    return app.state<shell::NotificationState>().show(std::move(notification));
  });
}

// Links that arrive later come as events; the one the program was started
// with (or handed before now) waits in the component's current links.
void take_up_deep_links(shell::Application& app, const AppUrl& app_url) {
  shell::DeepLinkState& links = app.state<shell::DeepLinkState>();
  app.listen(std::string(shell::kDeepLinkEvent), [&app, app_url](const shell::Event& event) {
    on_deep_link_event(app, event, app_url);
  });
  if (auto current = links.current_links()) {
    for (const web::Url& link : *current) handle_deep_link(app, link, app_url);
  }
}

}  // namespace

Status setup_app(shell::Application& app, AppUrl app_url) {
  const std::string origin = app_origin(app_url);

  // The grant exists before any page does. Its error text is already the
  // whole stop message ("invalid URL pattern for remote URL ...").
  Status granted = app.access_authority().add_runtime_capability(hosted_app_capability(origin));
  if (!granted) stop(granted.error().message);

  const std::string version = app.description().package.version.to_string();
  Result<std::shared_ptr<shell::Window>> window =
      app.create_window(main_window_options(app, app_url, origin, version));
  if (!window) return window.error();

  // The store may refuse the cookie at once or later; either is logged.
  auto log_cookie_failure = [](const Status& cookie) {
    if (cookie) return;
    std::fprintf(stderr, "could not set the desktop cookie: %s\n", cookie.error().message.c_str());
  };
  log_cookie_failure((*window)->set_cookie(desktop_cookie(app_url), log_cookie_failure));

  if (Status navigated = (*window)->navigate(app_url.url); !navigated) return navigated;

  app.manage_state<AppUrl>(app_url);
  app.manage_state<TrayState>();
  app.manage_state<Updates>();
  app.manage_state<UpdateHooks>(UpdateHooks{
      .show_main_window = [](shell::Application& a) { (void)show_main_window(a); },
      .rebuild_tray_menu = rebuild_tray_menu,
      .show_notification = show_update_notification,
  });

  if (Status tray = create_main_tray(app); !tray) return tray;

  std::weak_ptr<shell::Application> handle = app.weak_from_this();
  app.state<shell::NotificationState>().add_action_handler(
      [handle](const shell::NotificationActionEvent& event) {
        on_notification_action(handle, event);
      });

  // Without an updater component (an assembly for tests) there is nothing to check.
  if (app.try_state<UpdaterEnvironment>()) {
    if (Status started = start_update_thread(app); !started) {
      stop("failed to spawn thread: " + started.error().message);
    }
  }

  take_up_deep_links(app, app_url);
  return {};
}

shell::SetupHook setup_app_once(AppUrl app_url) {
  return [app_url = std::move(app_url)](shell::Application& app) mutable {
    return setup_app(app, std::move(app_url));
  };
}

}  // namespace telv_desktop_lib
