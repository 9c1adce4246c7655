#pragma once

#include <string>
#include <string_view>

#include "shell/page_call.h"
#include "support/result.h"

namespace telv_desktop_lib::shell {

class Application;
class Window;

// A platform component. Its commands are called by pages as
// "plugin:<name>|<command>". Every hook runs on the UI thread.
class Component {
 public:
  virtual ~Component() = default;

  virtual std::string_view name() const = 0;

  // While the application is built, in registration order; the first error
  // ends the build.
  virtual Status setup(Application& /*app*/) { return {}; }

  // Whether the component has a command of this name.
  virtual bool has_command(std::string_view /*command*/) const { return false; }
  // An admitted call of one of its commands; answers it through `call`.
  virtual void handle_command(Application& /*app*/, CommandCall& /*call*/) {}

  // A script for the top frame of every page, run at document start before
  // the window's own initialization script; empty for none.
  virtual std::string page_script() const { return {}; }

  // A window was created; runs before it is first shown.
  virtual void on_window_created(Application& /*app*/, Window& /*window*/) {}

  // The event loop has ended and the program is about to leave.
  virtual void on_exit(Application& /*app*/) {}
};

}  // namespace telv_desktop_lib::shell
