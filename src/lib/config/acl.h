#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "web/url_pattern.h"
#include "web/wildcard.h"

// The records of the permission model: manifests of permissions and sets,
// capabilities that grant them, and the resolved per-command grants.
namespace telv_desktop_lib {

enum class TargetPlatform { kWindows, kMacOs, kLinux, kAndroid, kIos };

struct AclPermission {
  std::string identifier{};
  std::vector<std::string> allow_commands{};
  std::vector<std::string> deny_commands{};
  std::optional<std::string> description{};
  std::optional<std::vector<nlohmann::json>> allow_scope{};
  std::optional<std::vector<nlohmann::json>> deny_scope{};
  std::optional<std::vector<TargetPlatform>> platforms{};
  std::optional<std::uint64_t> version{};  // never 0 when present
};

struct AclSet {
  std::string identifier{};
  std::string description{};
  // References: "name" within the same manifest, or "manifest-key:name".
  std::vector<std::string> members{};
};

struct AclManifest {
  std::optional<AclSet> default_set{};
  std::map<std::string, AclPermission, std::less<>> permissions{};
  std::map<std::string, AclSet, std::less<>> sets{};
  std::optional<nlohmann::json> scope_schema{};
};

using AclManifests = std::map<std::string, AclManifest, std::less<>>;

// The key of the application's own manifest; its commands are keyed by bare name.
inline constexpr std::string_view kAppManifestKey = "__app-acl__";

struct AclCapability {
  std::string identifier{};
  std::string description{};
  bool local = false;
  std::vector<std::string> remote_urls{};  // URL Pattern constructor strings
  std::vector<std::string> windows{};      // label wildcards
  std::vector<std::string> webviews{};     // label wildcards
  std::vector<std::string> permissions{};  // references, as in AclSet::members
  std::optional<std::vector<TargetPlatform>> platforms{};
};

struct LocalContext {
  friend bool operator==(const LocalContext&, const LocalContext&) = default;
};

struct RemoteContext {
  std::string pattern_text{};
  web::UrlPattern pattern;  // compiled once, when the grant is made
  friend bool operator==(const RemoteContext& a, const RemoteContext& b) {
    return a.pattern_text == b.pattern_text;
  }
};

using GrantContext = std::variant<LocalContext, RemoteContext>;

// One entry of the allow or deny table.
struct CommandGrant {
  GrantContext context{};
  std::vector<web::WildcardPattern> windows{};
  std::vector<web::WildcardPattern> webviews{};
  std::optional<std::uint64_t> scope_key{};

  friend bool operator==(const CommandGrant& a, const CommandGrant& b);
};

// Command key ("notify", "plugin:window|title") to its grants, in grant order.
using CommandTable = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

}  // namespace telv_desktop_lib
