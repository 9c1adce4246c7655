#include <memory>

#include "app/run.h"
#include "shell/deep_links.h"
#include "shell/gtk/gio_opener.h"
#include "shell/gtk/gtk_backend.h"
#include "shell/gtk/relaunch.h"
#include "shell/gtk/single_instance.h"
#include "shell/opener.h"

int main() {
  namespace lib = telv_desktop_lib;
  namespace shell = lib::shell;
  lib::PlatformComponents components;
  components.single_instance = shell::gtk::single_instance_factory();
  components.deep_links = [] {
    return std::make_unique<shell::DeepLinkComponent>(shell::gtk::running_arguments());
  };
  components.opener = [] {
    return std::make_unique<shell::OpenerComponent>(std::make_shared<shell::gtk::GioOpener>());
  };
  lib::run(std::make_unique<shell::gtk::GtkBackend>(), std::move(components));
}
