#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "config/semver.h"
#include "support/result.h"
#include "web/url.h"

namespace telv_desktop_lib {

struct PlatformEntry {
  web::Url url;
  std::string signature;  // Base64 of a minisign signature file
};

// The release manifest the update endpoint serves.
struct UpdateManifest {
  SemVer version;  // a leading "v" removed
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // RFC 3339
  std::optional<std::map<std::string, PlatformEntry, std::less<>>> platforms;
  // Used when "platforms" is absent; then both are present.
  std::optional<web::Url> url;
  std::optional<std::string> signature;
};

// Reads the manifest: an object whose unknown keys are ignored, null counts as
// absent, a key given twice is an error. The error is the reader's message.
Result<UpdateManifest> parse_update_manifest(std::string_view json_text);

}  // namespace telv_desktop_lib
