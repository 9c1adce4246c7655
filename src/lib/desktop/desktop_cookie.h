#pragma once

#include <string>

#include "desktop/app_url.h"
#include "shell/cookie.h"

namespace telv_desktop_lib {

// The host of `app_url` as text, "localhost" when it has none.
std::string cookie_domain(const AppUrl& app_url);

// "telv_desktop=1" for the app's host: path "/", a year, SameSite Lax.
shell::Cookie desktop_cookie(const AppUrl& app_url);

}  // namespace telv_desktop_lib
