#pragma once

#include "web/url.h"

namespace telv_desktop_lib {

// The hosted app's address, parsed once at start from the build setting and
// read-only afterwards. Its origin is the only one that gets the page bridge.
struct AppUrl {
  web::Url url;
};

}  // namespace telv_desktop_lib
