#include "update/update_check.h"

namespace telv_desktop_lib {

void spawn_update_check(shell::Application& app) { (void)app; }

}  // namespace telv_desktop_lib
