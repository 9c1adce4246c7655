#pragma once

#include "shell/opener.h"

namespace telv_desktop_lib::shell::gtk {

// Hands a URL to GIO's default application for its scheme, without waiting.
class GioOpener final : public Opener {
 public:
  void open(const std::string& url, Done done) override;
};

}  // namespace telv_desktop_lib::shell::gtk
