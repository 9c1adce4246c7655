/*
 * Builds the "telv_desktop=1" cookie for the hosted app's host, with "localhost" standing in when
 * the app URL has no host.
 */
#include "desktop/desktop_cookie.h"

namespace telv_desktop_lib {

std::string cookie_domain(const AppUrl& app_url) {
  std::optional<std::string> host = app_url.url.host();
  // A missing or empty host both fall back to "localhost".
  if (!host || host->empty()) return "localhost";
  return *host;
}

shell::Cookie desktop_cookie(const AppUrl& app_url) {
  return shell::Cookie{.name = "telv_desktop",
                       .value = "1",
                       .domain = cookie_domain(app_url),
                       .path = "/",
                       .max_age_seconds = 31'536'000,
                       .same_site = shell::SameSite::kLax};
}

}  // namespace telv_desktop_lib
