/*
 * Builds the permission manifests from command lists compiled in from include files. Each command
 * gets its own allow and deny permission, each source manifest gets a "default" set of its listed
 * members, and the opener manifest gains a URL-scope permission. The app's own commands form a
 * manifest under kAppManifestKey with no default set. local_core_capability is the static grant
 * for the local page.
 */
#include <string_view>
#include <vector>

#include "config/access_authority.h"

namespace telv_desktop_lib {
namespace {

struct ManifestSource {
  std::string_view key;
  std::vector<std::string_view> commands;
  std::vector<std::string_view> default_members;
};

// "allow-" or "deny-" and the command with "_" turned into "-".
std::string permission_name(std::string_view prefix, std::string_view command) {
  // For "get_title" with "allow-" this gives "allow-get-title".
  std::string name(prefix);
  for (char c : command) name += c == '_' ? '-' : c;
  return name;
}

// Every command gives an allow and a deny permission naming only it.
AclManifest manifest_of(const std::vector<std::string_view>& commands) {
  AclManifest manifest;
  for (std::string_view command : commands) {
    AclPermission allow{.identifier = permission_name("allow-", command),
                        .allow_commands = {std::string(command)}};
    AclPermission deny{.identifier = permission_name("deny-", command),
                       .deny_commands = {std::string(command)}};
    // emplace keeps the first entry, so a repeated command, or two that differ only by "_" and
    // "-", yields one permission pair.
    manifest.permissions.emplace(allow.identifier, std::move(allow));
    manifest.permissions.emplace(deny.identifier, std::move(deny));
  }
  return manifest;
}

// The opener's permission for the URLs it may open by default; no
// capability grants it.
AclPermission opener_default_urls() {
  std::vector<nlohmann::json> scope;
  // Each scope entry is a JSON object with the single key "url".
  for (const char* url : {"mailto:*", "tel:*", "http://*", "https://*"}) {
    scope.push_back({{"url", url}});
  }
  return AclPermission{.identifier = "allow-default-urls", .allow_scope = std::move(scope)};
}

}  // namespace

AclManifests builtin_manifests() {
  const std::vector<ManifestSource> sources = {
#include "platform_manifests.inc"
  };
  AclManifests manifests;
  for (const ManifestSource& source : sources) {
    AclManifest manifest = manifest_of(source.commands);
    manifest.default_set = AclSet{.identifier = "default"};
    for (std::string_view member : source.default_members) {
      manifest.default_set->members.emplace_back(member);
    }
    manifests.emplace(source.key, std::move(manifest));
  }
  AclPermission default_urls = opener_default_urls();
  // at throws std::out_of_range if no source has the key "opener".
  manifests.at("opener").permissions.emplace(default_urls.identifier, std::move(default_urls));
  manifests.emplace(kAppManifestKey, manifest_of({
#include "app_manifest.inc"
                                     }));
  return manifests;
}

// "core:default" refers to the default set of the manifest keyed "core"; no webview labels are
// listed, so only the window label can match.
AclCapability local_core_capability() {
  return AclCapability{.identifier = "local-core",
                       .description = "core default sets for the local page in the main window",
                       .local = true,
                       .windows = {"main"},
                       .permissions = {"core:default"}};
}

}  // namespace telv_desktop_lib
