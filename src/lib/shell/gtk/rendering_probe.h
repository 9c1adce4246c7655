#pragma once

#include "shell/rendering_choice.h"

namespace telv_desktop_lib::shell::gtk {

// What choose_rendering needs, read from the environment, /dev and /sys
// before the display is opened; it loads no GL driver. The X server is asked
// only when the choice needs its answer.
RenderingProbe probe_rendering();

// Whether the X server on $DISPLAY offers DRI3 or DRI2: one short connection
// of its own.
bool x_server_direct_rendering();

}  // namespace telv_desktop_lib::shell::gtk
