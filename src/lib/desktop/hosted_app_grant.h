#pragma once

#include <string>
#include <string_view>

#include "config/acl.h"
#include "desktop/app_url.h"

namespace telv_desktop_lib {

// The ASCII serialization of the hosted app's origin ("https://host[:port]").
std::string app_origin(const AppUrl& app_url);

// The runtime capability "hosted-app": pages under `origin` + "/*" in the
// window "main" may call the five page commands and ask whether notifications
// are permitted.
AclCapability hosted_app_capability(std::string_view origin);

}  // namespace telv_desktop_lib
