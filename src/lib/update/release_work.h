#pragma once

#include <string>

#include "shell/application.h"

namespace telv_desktop_lib {

// How the release work of one check ended.
struct CheckOutcome {
  enum class Kind { kFailed, kNoUpdate, kInstalled };
  Kind kind = Kind::kNoUpdate;
  std::string text;  // the error, or the installed version
};

// Asks the endpoint for the release manifest and, for a newer release,
// downloads, verifies and installs it. Any thread but the UI thread.
CheckOutcome run_release_work(shell::Application& app);

}  // namespace telv_desktop_lib
