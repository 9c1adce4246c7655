#pragma once

#include <string_view>

#include "support/result.h"
#include "web/url_pattern_init.h"

// Splits a constructor string such as "https://example.com:8443/*" into its
// component patterns. Only the protocol is compiled here (to learn whether it
// is special, which decides what may follow it); that is the one failure.
namespace telv_desktop_lib::web::urlpattern {

Result<UrlPatternInit> parse_constructor_string(std::string_view input);

}  // namespace telv_desktop_lib::web::urlpattern
