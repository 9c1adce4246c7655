// Parses the input as a URL, alone and against a base, and checks that each
// serialization parses back to itself; also runs every setter over a fixed URL.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "web/url.h"
#include "web/utf8.h"

namespace {

using telv_desktop_lib::web::parse_url;
using telv_desktop_lib::web::parse_with_state_override;
using telv_desktop_lib::web::StateOverride;
using telv_desktop_lib::web::Url;

// Serializes the URL, parses that text again and requires the same text back; on a mismatch it
// prints the input, the serialization and what the reparse gave or why it failed, then aborts. The
// origin is serialized too so that its code also runs on every URL.
void check_stable(const Url& url, std::string_view input) {
  const std::string href = url.serialize();
  const auto again = parse_url(href);
  if (!again.ok() || again->serialize() != href) {
    std::fprintf(stderr, "unstable: input \"%.*s\" gave \"%s\", which %s \"%s\"\n",
                 static_cast<int>(input.size()), input.data(), href.c_str(),
                 again.ok() ? "reparsed as" : "failed:",
                 again.ok() ? again->serialize().c_str() : again.error().message.c_str());
    std::abort();
  }
  (void)url.origin().serialize();
}

// The four bases are parsed once: a special scheme with credentials, port, query and fragment, a
// file URL with a drive letter, a non-special scheme with a host, and an opaque path. Any other
// name gets the special one.
const Url& base_url(std::string_view which) {
  static const Url special = parse_url("https://user:pw@example.com:8443/a/b/c?q=1#f").value();
  static const Url file = parse_url("file:///C:/dir/file").value();
  static const Url non_special = parse_url("sc://host/a/b").value();
  static const Url opaque = parse_url("telv:open?x#y").value();
  if (which == "file") return file;
  if (which == "sc") return non_special;
  if (which == "telv") return opaque;
  return special;
}

// The URL API only runs a setter's parse where the URL can take that part.
bool setter_applies(const Url& url, StateOverride state) {
  // Host, hostname and pathname setters are skipped on opaque paths; the port setter is skipped
  // where the host is missing or empty and for file URLs.
  switch (state) {
    case StateOverride::kHost:
    case StateOverride::kHostname:
    case StateOverride::kPathStart:
      return !url.has_opaque_path();
    case StateOverride::kPort:
      return url.host().value_or("") != "" && url.scheme() != "file";
    default:
      return true;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Only valid UTF-8 reaches the parser, so invalid byte sequences are dropped before any check.
  if (!telv_desktop_lib::web::is_valid_utf8(input)) return 0;

  if (auto url = parse_url(input); url.ok()) check_stable(*url, input);
  for (const char* base : {"https", "file", "sc", "telv"}) {
    if (auto url = parse_url(input, &base_url(base)); url.ok()) check_stable(*url, input);
  }
  for (const char* base : {"https", "file", "sc", "telv"}) {
    for (StateOverride state :
         {StateOverride::kSchemeStart, StateOverride::kHost, StateOverride::kHostname,
          StateOverride::kPort, StateOverride::kPathStart, StateOverride::kQuery,
          StateOverride::kFragment}) {
      // A copy of the base, so each setter starts from the unchanged static URL.
      Url url = base_url(base);
      if (!setter_applies(url, state)) continue;
      (void)parse_with_state_override(input, url, state);
      check_stable(url, input);
    }
  }
  return 0;
}
