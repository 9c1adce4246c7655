#include "desktop/hosted_app_grant.h"

#include "web/url_pattern_parser.h"

namespace telv_desktop_lib {
namespace {

// The origin as a pattern of itself followed by "/*". The host is escaped so
// that an IPv6 address's colons or a "+" or "*" in a domain stay literal;
// unescaped, "[::1]" reads as group names and the pattern would not compile.
std::string origin_pattern(std::string_view origin) {
  const std::size_t authority = origin.find("://");
  if (authority == std::string_view::npos) return std::string(origin) + "/*";
  const std::string_view scheme = origin.substr(0, authority + 3);
  const std::string_view rest = origin.substr(authority + 3);
  std::size_t host_end = rest.rfind(':');
  if (!rest.empty() && rest.front() == '[') host_end = rest.find(']') + 1;
  if (host_end == std::string_view::npos || host_end > rest.size()) host_end = rest.size();
  return std::string(scheme) + web::urlpattern::escape_pattern_string(rest.substr(0, host_end)) +
         std::string(rest.substr(host_end)) + "/*";
}

}  // namespace

std::string app_origin(const AppUrl& app_url) { return app_url.url.origin().serialize(); }

AclCapability hosted_app_capability(std::string_view origin) {
  return AclCapability{
      .identifier = "hosted-app",
      .local = false,
      .remote_urls = {origin_pattern(origin)},
      .windows = {"main"},
      .permissions = {"allow-notify", "allow-set-badge", "allow-set-tray-menu",
                      "allow-update-ready", "allow-restart-to-update",
                      "notification:allow-is-permission-granted"},
  };
}

}  // namespace telv_desktop_lib
