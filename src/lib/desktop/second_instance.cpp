#include "desktop/second_instance.h"

#include "desktop/main_window.h"

namespace telv_desktop_lib {

void on_second_instance(shell::Application& app, const shell::SecondLaunch& /*launch*/) {
  (void)show_main_window(app);
}

}  // namespace telv_desktop_lib
