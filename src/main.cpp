#include <memory>

#include "app/run.h"
#include "shell/gtk/gtk_backend.h"
#include "shell/gtk/libnotify_service.h"
#include "shell/gtk/single_instance.h"
#include "shell/notification_component.h"

int main() {
  namespace lib = telv_desktop_lib;
  lib::PlatformComponents components;
  components.single_instance = lib::shell::gtk::single_instance_factory();
  components.notifications = [] {
    return std::make_unique<lib::shell::NotificationComponent>(
        std::make_unique<lib::shell::gtk::LibnotifyService>());
  };
  lib::run(std::make_unique<lib::shell::gtk::GtkBackend>(), std::move(components));
}
