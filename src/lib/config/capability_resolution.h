#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "config/acl.h"
#include "support/result.h"

namespace telv_desktop_lib {

// What a capability grants, split by table.
struct ResolvedCapability {
  CommandTable allowed;
  CommandTable denied;
};

struct ResolutionError {
  enum class Kind {
    kUnknownManifest,        // a reference names a manifest key that does not exist
    kUnknownPermission,      // a reference names no permission or set of its manifest
    kSetPermissionNotFound,  // a set member names nothing in the set's manifest
    kInvalidPattern,         // a remote URL or label pattern does not compile
  };
  Kind kind{};
  std::string message{};
};

using Resolution = std::variant<ResolvedCapability, ResolutionError>;

// Expands the capability's references against `manifests` (sets depth first,
// in member order) and makes one grant per command and context.
Resolution resolve_capability(const AclManifests& manifests, const AclCapability& capability);

// The table key of command `command` of manifest `manifest_key`: the bare name
// for the application's own manifest, else "plugin:{component}|{command}".
std::string command_key(std::string_view manifest_key, std::string_view command);

}  // namespace telv_desktop_lib
