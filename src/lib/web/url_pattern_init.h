#pragma once

#include <optional>
#include <string>

#include "support/result.h"

// The URL pattern's component record ("URLPatternInit"), and how a pattern's
// record takes what it leaves out from its base URL.
namespace telv_desktop_lib::web::urlpattern {

struct UrlPatternInit {
  std::optional<std::string> protocol;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> hostname;
  std::optional<std::string> port;
  std::optional<std::string> pathname;
  std::optional<std::string> search;
  std::optional<std::string> hash;
  std::optional<std::string> base_url;
};

// Processes a record of pattern texts: strips the ":", "?" and "#"
// delimiters, fills the leading components from the base URL, and resolves
// a relative pathname against the base URL's path. Fails on a base URL that
// does not parse.
Result<UrlPatternInit> process_pattern_init(const UrlPatternInit& init);

}  // namespace telv_desktop_lib::web::urlpattern
