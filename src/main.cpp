/*
 * Entry point of the GTK build. It fills PlatformComponents with factories for the single
 * instance, deep links, opener, notifications and updater, backed by the GTK shell, GIO, libnotify
 * and curl, and hands them to lib::run with a GtkBackend. Apart from the single-instance factory,
 * the factories are lambdas, so their components are not built here.
 */
#include <memory>

#include "app/run.h"
#include "build_settings.h"
#include "shell/deep_links.h"
#include "shell/gtk/gio_opener.h"
#include "shell/gtk/gtk_backend.h"
#include "shell/gtk/libnotify_service.h"
#include "shell/gtk/relaunch.h"
#include "shell/gtk/single_instance.h"
#include "shell/notification_component.h"
#include "shell/opener.h"
#include "update/curl_transport.h"
#include "update/updater.h"
#include "update/updater_component.h"

int main() {
  namespace lib = telv_desktop_lib;
  namespace shell = lib::shell;
  lib::PlatformComponents components;
  components.single_instance = shell::gtk::single_instance_factory();
  // Deep links are given the arguments of the running process.
  components.deep_links = [] {
    return std::make_unique<shell::DeepLinkComponent>(shell::gtk::running_arguments());
  };
  components.opener = [] {
    return std::make_unique<shell::OpenerComponent>(std::make_shared<shell::gtk::GioOpener>());
  };
  components.notifications = [] {
    return std::make_unique<shell::NotificationComponent>(
        std::make_unique<shell::gtk::LibnotifyService>());
  };
  components.updater = [] {
    lib::UpdateLimits limits;
    // A zero or negative build-time limit keeps the default manifest time of UpdateLimits.
    if (lib::build_settings::kUpdateManifestTimeLimit.count() > 0) {
      limits.manifest_time = lib::build_settings::kUpdateManifestTimeLimit;
    }
    return std::make_unique<lib::UpdaterComponent>(lib::UpdaterEnvironment{
        .manifest_url = std::string(lib::build_settings::kUpdateUrl),
        .transport =
            lib::curl_transport({.user_agent = std::string(lib::kUpdaterUserAgent),
                                 .ca_file = std::string(lib::build_settings::kUpdateCaFile)}),
        .executable = shell::gtk::running_executable(),
        .limits = limits,
    });
  };
  lib::run(std::make_unique<shell::gtk::GtkBackend>(), std::move(components));
}
