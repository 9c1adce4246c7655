#pragma once

#include <variant>

#include "shell/geometry.h"

namespace telv_desktop_lib::shell {

// The user (or the system) asks to close a window. Any handler may veto it;
// when none does, the shell closes the window after the handlers have run.
class CloseRequested {
 public:
  void prevent_close() { prevented_ = true; }
  bool close_prevented() const { return prevented_; }

 private:
  bool prevented_ = false;
};

struct Moved {
  PhysicalPosition position;  // new outer position
};

struct Resized {
  PhysicalSize size;  // new inner size
};

using WindowEvent = std::variant<CloseRequested, Moved, Resized>;

}  // namespace telv_desktop_lib::shell
