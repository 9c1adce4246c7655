/*
 * Resolves a capability into allow and deny command tables. `resolve_capability` first compiles
 * the capability's grant contexts (local, then one per remote URL pattern) and its window and
 * webview label patterns. It then hands each permission reference to `Expander`, which walks sets
 * depth first in member order and collects every permission it reaches. Each collected
 * permission's allow and deny commands then get one grant per context under their `command_key`.
 * The first bad pattern or unresolved reference ends the whole resolution with a
 * `ResolutionError`.
 */
#include "config/capability_resolution.h"

#include <optional>
#include <utility>

namespace telv_desktop_lib {
namespace {

constexpr std::string_view kCorePrefix = "core:";

// One permission reached by expansion, paired with the key of the manifest it came from;
// `manifest_key` views the key stored in `manifests`, so it is only valid while that map is.
struct ExpandedPermission {
  std::string_view manifest_key;
  const AclPermission* permission;
};

// Collects permissions in `out` in the order expansion reaches them; a permission reached twice is
// appended twice.
struct Expander {
  const AclManifests& manifests;
  std::vector<ExpandedPermission> out;

  // `home` is the manifest a reference without a colon belongs to; `set` names
  // the set whose member is being expanded, if any.
  std::optional<ResolutionError> expand(std::string_view reference, std::string_view home,
                                        const AclSet* set) {
    // The last colon splits manifest key from name, so "core:window:default" gives key
    // "core:window" and name "default"; with no colon the whole reference is a name in `home`.
    std::string_view key = home;
    std::string_view name = reference;
    if (std::size_t colon = reference.rfind(':'); colon != std::string_view::npos) {
      key = reference.substr(0, colon);
      name = reference.substr(colon + 1);
    }
    auto manifest = manifests.find(key);
    if (manifest == manifests.end()) return unknown_manifest(key);
    const AclSet* found_set = nullptr;
    // "default" only ever means the manifest's default set: a permission or named set called
    // "default" is never looked up, and a manifest without a default set reports not found.
    if (name == "default") {
      if (manifest->second.default_set) found_set = &*manifest->second.default_set;
    } else if (auto permission = manifest->second.permissions.find(name);
               permission != manifest->second.permissions.end()) {
      out.push_back({manifest->first, &permission->second});
      return std::nullopt;
    } else if (auto named = manifest->second.sets.find(name);
               named != manifest->second.sets.end()) {
      found_set = &named->second;
    }
    // Inside a set the error names the innermost set being expanded, not the top-level reference.
    if (found_set == nullptr) return not_found(key, name, set);
    for (const std::string& member : found_set->members) {
      // Members without a colon resolve in the set's own manifest, so a plugin set's bare members
      // stay in that plugin.
      if (auto error = expand(member, manifest->first, found_set)) return error;
    }
    return std::nullopt;
  }

  // Lists every manifest key, comma-separated in map order, so the message shows what the
  // reference could have named.
  ResolutionError unknown_manifest(std::string_view key) const {
    std::string available;
    for (const auto& [manifest_key, manifest] : manifests) {
      available += (available.empty() ? "" : ", ") + manifest_key;
    }
    return {
        ResolutionError::Kind::kUnknownManifest,
        "unknown permission manifest \"" + std::string(key) + "\" (available: " + available + ")"};
  }

  static ResolutionError not_found(std::string_view key, std::string_view name, const AclSet* set) {
    if (set != nullptr) {
      return {
          ResolutionError::Kind::kSetPermissionNotFound,
          "permission \"" + std::string(name) + "\" of set \"" + set->identifier + "\" not found"};
    }
    return {ResolutionError::Kind::kUnknownPermission, "permission \"" + std::string(name) +
                                                           "\" not found in manifest \"" +
                                                           std::string(key) + "\""};
  }
};

Result<std::vector<web::WildcardPattern>> compile_labels(const std::vector<std::string>& texts) {
  std::vector<web::WildcardPattern> patterns;
  for (const std::string& text : texts) {
    auto pattern = web::WildcardPattern::compile(text);
    if (!pattern) {
      return make_error("invalid label pattern " + text + ": " + pattern.error().message);
    }
    patterns.push_back(std::move(*pattern));
  }
  return patterns;
}

Result<std::vector<GrantContext>> compile_contexts(const AclCapability& capability) {
  std::vector<GrantContext> contexts;
  // The local context comes first, then one remote context per URL pattern in capability order;
  // with none of either, `add` grants nothing.
  if (capability.local) contexts.emplace_back(LocalContext{});
  for (const std::string& text : capability.remote_urls) {
    auto pattern = web::UrlPattern::compile(text);
    if (!pattern) {
      return make_error("invalid URL pattern for remote URL " + text + ": " +
                        pattern.error().message);
    }
    contexts.emplace_back(RemoteContext{text, std::move(*pattern)});
  }
  return contexts;
}

ResolutionError invalid_pattern(const Error& error) {
  return {ResolutionError::Kind::kInvalidPattern, error.message};
}

}  // namespace

// "core:window" gives "plugin:window|close", "fs" gives "plugin:fs|read", and the application's
// own manifest gives just "close".
std::string command_key(std::string_view manifest_key, std::string_view command) {
  if (manifest_key == kAppManifestKey) return std::string(command);
  if (manifest_key.starts_with(kCorePrefix)) manifest_key.remove_prefix(kCorePrefix.size());
  return "plugin:" + std::string(manifest_key) + "|" + std::string(command);
}

// Patterns are compiled before any reference is expanded, so a bad pattern is reported even when a
// reference is also bad.
Resolution resolve_capability(const AclManifests& manifests, const AclCapability& capability) {
  auto contexts = compile_contexts(capability);
  if (!contexts) return invalid_pattern(contexts.error());
  auto windows = compile_labels(capability.windows);
  if (!windows) return invalid_pattern(windows.error());
  auto webviews = compile_labels(capability.webviews);
  if (!webviews) return invalid_pattern(webviews.error());

  Expander expander{manifests, {}};
  for (const std::string& reference : capability.permissions) {
    if (auto error = expander.expand(reference, kAppManifestKey, nullptr)) return *error;
  }

  ResolvedCapability resolved;
  auto add = [&](CommandTable& table, std::string_view manifest_key,
                 const std::vector<std::string>& commands) {
    // A capability with no contexts resolves successfully but with empty tables.
    if (contexts->empty()) return;
    for (const std::string& command : commands) {
      // Taking `table[...]` creates the entry, and grants append, so several permissions naming
      // one command give it several grants.
      std::vector<CommandGrant>& grants = table[command_key(manifest_key, command)];
      for (const GrantContext& context : *contexts) {
        // Every grant copies the full window and webview pattern lists and has no scope key.
        grants.push_back(CommandGrant{context, *windows, *webviews, std::nullopt});
      }
    }
  };
  for (const ExpandedPermission& expanded : expander.out) {
    add(resolved.allowed, expanded.manifest_key, expanded.permission->allow_commands);
    add(resolved.denied, expanded.manifest_key, expanded.permission->deny_commands);
  }
  return resolved;
}

// Patterns are compared by their source text.
bool operator==(const CommandGrant& a, const CommandGrant& b) {
  auto texts = [](const std::vector<web::WildcardPattern>& patterns) {
    std::vector<std::string> out;
    for (const web::WildcardPattern& pattern : patterns) out.push_back(pattern.text());
    return out;
  };
  return a.context == b.context && texts(a.windows) == texts(b.windows) &&
         texts(a.webviews) == texts(b.webviews) && a.scope_key == b.scope_key;
}

}  // namespace telv_desktop_lib
