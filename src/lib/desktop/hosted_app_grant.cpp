/*
 * Builds the runtime grant for the hosted app: app_origin serializes the configured URL's origin,
 * and hosted_app_capability turns such an origin into a remote capability that holds only in the
 * main window.
 */
#include "desktop/hosted_app_grant.h"

namespace telv_desktop_lib {

std::string app_origin(const AppUrl& app_url) { return app_url.url.origin().serialize(); }

AclCapability hosted_app_capability(std::string_view origin) {
  return AclCapability{
      .identifier = "hosted-app",
      .local = false,
      .remote_urls = {std::string(origin) + "/*"},
      .windows = {"main"},
      .permissions = {"allow-notify", "allow-set-badge", "allow-set-tray-menu",
                      "allow-update-ready", "allow-restart-to-update",
                      "notification:allow-is-permission-granted"},
  };
}

}  // namespace telv_desktop_lib
