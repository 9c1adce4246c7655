#pragma once

#include <string>
#include <string_view>

#include "support/result.h"
#include "web/url.h"

// The URL standard's host parser and serializer.
namespace telv_desktop_lib::web {

struct Host {
  HostKind kind = HostKind::kEmpty;
  std::string text;  // serialized: "[::1]" for IPv6, dotted decimal for IPv4
};

// Parses the host part of a URL. `is_opaque` is set for URLs whose scheme is
// not special; their hosts are kept as written, with C0 controls and
// non-ASCII bytes percent-encoded, instead of going through IDNA.
Result<Host> parse_host(std::string_view input, bool is_opaque);

}  // namespace telv_desktop_lib::web
