#include <memory>

#include "app/run.h"
#include "build_settings.h"
#include "shell/gtk/gtk_backend.h"
#include "shell/gtk/relaunch.h"
#include "shell/gtk/single_instance.h"
#include "update/curl_transport.h"
#include "update/updater.h"
#include "update/updater_component.h"

int main() {
  namespace lib = telv_desktop_lib;
  lib::PlatformComponents components;
  components.single_instance = lib::shell::gtk::single_instance_factory();
  components.updater = [] {
    return std::make_unique<lib::UpdaterComponent>(lib::UpdaterEnvironment{
        .manifest_url = std::string(lib::build_settings::kUpdateUrl),
        .transport =
            lib::curl_transport({.user_agent = std::string(lib::kUpdaterUserAgent),
                                 .ca_file = std::string(lib::build_settings::kUpdateCaFile)}),
        .executable = lib::shell::gtk::running_executable(),
    });
  };
  lib::run(std::make_unique<lib::shell::gtk::GtkBackend>(), std::move(components));
}
