#include <memory>

#include "app/run.h"
#include "shell/gtk/gtk_backend.h"
#include "shell/gtk/single_instance.h"

int main() {
  namespace lib = telv_desktop_lib;
  lib::PlatformComponents components;
  components.single_instance = lib::shell::gtk::single_instance_factory();
  lib::run(std::make_unique<lib::shell::gtk::GtkBackend>(), std::move(components));
}
