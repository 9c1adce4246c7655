#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "support/result.h"

namespace telv_desktop_lib::shell {

enum class SameSite { kNone, kLax, kStrict };

// A cookie handed to a webview's cookie store. Secure, HttpOnly and Expires
// are never set by this program, so they are not offered.
struct Cookie {
  std::string name;
  std::string value;
  std::string domain;  // a host: domain, dotted IPv4, or bracketed IPv6
  std::string path;
  std::int64_t max_age_seconds = 0;
  SameSite same_site = SameSite::kLax;
  friend bool operator==(const Cookie&, const Cookie&) = default;
};

// Called once on the UI thread with the cookie store's outcome.
using CookieStored = std::function<void(Status)>;

}  // namespace telv_desktop_lib::shell
