#pragma once

#include <memory>
#include <string>

#include "shell/backend.h"
#include "shell/tray.h"
#include "support/result.h"

namespace telv_desktop_lib::shell {

// A tray icon the application keeps under its id until it ends. UI thread only.
class TrayIcon {
 public:
  TrayIcon(std::string id, std::unique_ptr<BackendTray> platform, Backend& backend);

  const std::string& id() const { return id_; }
  Status set_menu(const Menu& menu);

 private:
  std::string id_;
  std::unique_ptr<BackendTray> platform_;
  [[maybe_unused]] Backend& backend_;  // for the UI-thread check of debug builds
};

}  // namespace telv_desktop_lib::shell
