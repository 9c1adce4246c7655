/*
 * Tests the builtin ACL manifests: sixteen manifests holding 403 permissions. Each manifest in the
 * table has a default set and no other sets. The app manifest has an allow and deny permission for
 * each of its five commands and no default set. Every permission names one command except the
 * opener's allow-default-urls, the only one with scope.
 */
#include <gtest/gtest.h>

#include "config/access_authority.h"

namespace telv_desktop_lib {
namespace {

using Members = std::vector<std::string>;

TEST(BuiltinManifests, HoldSixteenManifestsOf403Permissions) {
  const AclManifests manifests = builtin_manifests();
  struct Case {
    std::string_view key;
    std::size_t permissions;
    std::size_t members;
    std::string_view first_member;
    std::string_view last_member;
  };
  // Fifteen rows; the sixteenth manifest is the app manifest, tested separately. The row
  // permission counts add to 393, and the app manifest's 10 make 403.
  const Case cases[] = {
      {"core", 0, 9, "core:path:default", "core:tray:default"},
      {"core:app", 32, 8, "allow-version", "allow-supports-multiple-windows"},
      {"core:event", 8, 4, "allow-listen", "allow-emit-to"},
      {"core:image", 10, 5, "allow-new", "allow-size"},
      {"core:menu", 44, 22, "allow-new", "allow-set-icon"},
      {"core:path", 16, 8, "allow-resolve-directory", "allow-is-absolute"},
      {"core:resources", 2, 1, "allow-close", "allow-close"},
      {"core:tray", 24, 12, "allow-new", "allow-set-show-menu-on-left-click"},
      {"core:webview", 36, 4, "allow-get-all-webviews", "allow-internal-toggle-devtools"},
      {"core:window", 158, 28, "allow-get-all-windows", "allow-internal-toggle-maximize"},
      {"deep-link", 8, 1, "allow-get-current", "allow-get-current"},
      {"notification", 34, 17, "allow-is-permission-granted", "allow-permission-state"},
      {"opener", 7, 3, "allow-open-url", "allow-default-urls"},
      {"updater", 8, 4, "allow-check", "allow-download-and-install"},
      {"window-state", 6, 3, "allow-filename", "allow-save-window-state"},
  };
  std::size_t total = 0;
  for (const auto& [key, manifest] : manifests) total += manifest.permissions.size();
  EXPECT_EQ(manifests.size(), 16u);
  EXPECT_EQ(total, 403u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const AclManifest& manifest = manifests.at(std::string(c.key));
    EXPECT_EQ(manifest.permissions.size(), c.permissions);
    ASSERT_TRUE(manifest.default_set);
    EXPECT_EQ(manifest.default_set->identifier, "default");
    // An empty description, not a missing one.
    EXPECT_EQ(manifest.default_set->description, "");
    ASSERT_EQ(manifest.default_set->members.size(), c.members);
    EXPECT_EQ(manifest.default_set->members.front(), c.first_member);
    EXPECT_EQ(manifest.default_set->members.back(), c.last_member);
    EXPECT_TRUE(manifest.sets.empty());
    EXPECT_FALSE(manifest.scope_schema);
  }
  EXPECT_EQ(manifests.at("core").default_set->members,
            (Members{"core:path:default", "core:event:default", "core:window:default",
                     "core:webview:default", "core:app:default", "core:image:default",
                     "core:resources:default", "core:menu:default", "core:tray:default"}));
  EXPECT_EQ(manifests.at("core:app").default_set->members,
            (Members{"allow-version", "allow-name", "allow-toolkit-version", "allow-identifier",
                     "allow-bundle-type", "allow-register-listener", "allow-remove-listener",
                     "allow-supports-multiple-windows"}));
}

TEST(BuiltinManifests, AppManifestHasAPermissionPairPerCommandAndNoDefaultSet) {
  // Five commands times allow and deny gives ten permissions.
  const AclManifest app = builtin_manifests().at(std::string(kAppManifestKey));
  EXPECT_FALSE(app.default_set);
  std::vector<std::string> identifiers;
  for (const auto& [identifier, permission] : app.permissions) identifiers.push_back(identifier);
  EXPECT_EQ(identifiers, (Members{"allow-notify", "allow-restart-to-update", "allow-set-badge",
                                  "allow-set-tray-menu", "allow-update-ready", "deny-notify",
                                  "deny-restart-to-update", "deny-set-badge", "deny-set-tray-menu",
                                  "deny-update-ready"}));
  const AclPermission& allow = app.permissions.at("allow-restart-to-update");
  EXPECT_EQ(allow.allow_commands, Members{"restart_to_update"});
  EXPECT_TRUE(allow.deny_commands.empty());
  const AclPermission& deny = app.permissions.at("deny-restart-to-update");
  EXPECT_TRUE(deny.allow_commands.empty());
  EXPECT_EQ(deny.deny_commands, Members{"restart_to_update"});
}

TEST(BuiltinManifests, OnlyTheOpenersDefaultUrlsCarryScope) {
  const AclManifests manifests = builtin_manifests();
  std::size_t commandless = 0;
  for (const auto& [key, manifest] : manifests) {
    for (const auto& [identifier, permission] : manifest.permissions) {
      // Every permission names exactly one command, in either list, except allow-default-urls,
      // which names none.
      std::size_t commands = permission.allow_commands.size() + permission.deny_commands.size();
      if (commands == 0) ++commandless;
      EXPECT_TRUE(commands == 1 || identifier == "allow-default-urls") << key << " " << identifier;
      // Scope is present exactly on allow-default-urls, and deny_scope, description, platforms and
      // version are never set.
      EXPECT_EQ(permission.allow_scope.has_value(), identifier == "allow-default-urls");
      EXPECT_FALSE(permission.deny_scope || permission.description || permission.platforms ||
                   permission.version);
    }
  }
  EXPECT_EQ(commandless, 1u);
  const AclPermission& urls = manifests.at("opener").permissions.at("allow-default-urls");
  // The scope is compared through its JSON form against four URL patterns.
  EXPECT_EQ(nlohmann::json(*urls.allow_scope),
            nlohmann::json::parse(
                R"([{"url":"mailto:*"},{"url":"tel:*"},{"url":"http://*"},{"url":"https://*"}])"));
}

}  // namespace
}  // namespace telv_desktop_lib
