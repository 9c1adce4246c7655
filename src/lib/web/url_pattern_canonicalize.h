#pragma once

#include <string>
#include <string_view>

#include "support/result.h"

// Canonicalizes the fixed text of one URL pattern component the way the URL
// parser would canonicalize that component of a URL, so that a pattern
// written "App.Example.COM" matches the parsed "app.example.com".
namespace telv_desktop_lib::web::urlpattern {

Result<std::string> canonicalize_protocol(std::string_view value);
Result<std::string> canonicalize_username(std::string_view value);
Result<std::string> canonicalize_password(std::string_view value);
Result<std::string> canonicalize_hostname(std::string_view value);
Result<std::string> canonicalize_ipv6_hostname(std::string_view value);
Result<std::string> canonicalize_port(std::string_view value);
Result<std::string> canonicalize_pathname(std::string_view value);
Result<std::string> canonicalize_opaque_pathname(std::string_view value);
Result<std::string> canonicalize_search(std::string_view value);
Result<std::string> canonicalize_hash(std::string_view value);

}  // namespace telv_desktop_lib::web::urlpattern
