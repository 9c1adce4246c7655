/*
 * Tests the access authority that decides whether a page call is admitted and where it is routed.
 * The start table must equal the resolution of the local core capability, and adding the
 * hosted-app capability for one origin must add remote grants. admit_call is checked against call
 * name, window, webview and calling page, with a fake set of call targets standing in for the
 * registered handlers. Later tests cover deny grants, a capability added twice, capabilities that
 * fail to resolve and must leave the tables untouched, and how resolve_capability expands sets and
 * orders contexts.
 */
#include "config/access_authority.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "desktop/hosted_app_grant.h"

namespace telv_desktop_lib {
namespace {

constexpr std::string_view kOrigin = "https://app.example.com";
// Short form that outcome() returns for an ACL refusal, so case tables compare against one
// constant instead of a per-name message.
constexpr std::string_view kNotAllowed = "not allowed";

// Uses EXPECT_TRUE because gtest's ASSERT macros only work in functions returning void.
std::shared_ptr<AccessAuthority> start_authority() {
  auto authority = build_access_authority();
  EXPECT_TRUE(authority.ok());
  return *authority;
}

// Start authority plus the hosted-app capability for kOrigin; tests relying on it expect 98
// allowed keys.
std::shared_ptr<AccessAuthority> hosted_authority() {
  auto authority = start_authority();
  EXPECT_TRUE(authority->add_runtime_capability(hosted_app_capability(kOrigin)).ok());
  return authority;
}

CallingPage local_page() { return {.local = true}; }

// The parse result is dereferenced unchecked, so every URL passed here must parse.
CallingPage remote_page(std::string_view url) {
  return {.local = false, .url = *web::parse_url(url)};
}

// Registered components and the page-command handler, some commands missing
// on purpose.
class FakeTargets : public CallTargets {
 public:
  bool has_component(std::string_view component) const override {
    return components_.contains(std::string(component));
  }
  bool component_has_command(std::string_view component, std::string_view command) const override {
    auto entry = components_.find(std::string(component));
    return entry != components_.end() && entry->second.contains(std::string(command));
  }
  bool page_handler_has_command(std::string_view command) const override {
    return page_commands_.contains(std::string(command));
  }

 private:
  // Component name to the commands it handles. Without "new" under "menu", "plugin:menu|new"
  // passes the ACL and fails routing with "Command new not found". "tray" is absent entirely, so
  // "plugin:tray|new" gives "plugin tray not found".
  std::map<std::string, std::set<std::string>> components_ = {
      {"window", {"title", "set_title"}},
      {"menu", {"append"}},  // no "new"
      {"notification", {"is_permission_granted"}},
  };
  // "update_ready" is granted to the hosted origin but missing here, so the ACL admits it and
  // routing then fails with "Command update_ready not found".
  std::set<std::string> page_commands_ = {"notify", "set_badge", "set_tray_menu",
                                          "restart_to_update"};  // no "update_ready"
};

// What admit_call gave: the route as "component/command" or "page/command",
// "not allowed" for an ACL refusal, else the error text.
std::string outcome(const AccessAuthority& authority, std::string_view name,
                    std::string_view window, std::string_view webview, const CallingPage& page) {
  auto route = authority.admit_call(name, window, webview, page, FakeTargets());
  if (!route) {
    // Only the exact refusal text for this name maps to kNotAllowed; routing errors come back
    // verbatim. For "notify" the refusal is "Command notify not allowed by ACL".
    const std::string acl = "Command " + std::string(name) + " not allowed by ACL";
    return route.error().message == acl ? std::string(kNotAllowed) : route.error().message;
  }
  // Page commands get "page/", component commands their component, e.g.
  // "plugin:notification|is_permission_granted" gives "notification/is_permission_granted".
  return (route->kind == CallRoute::Kind::kPageCommand ? "page/" : route->component + "/") +
         route->command;
}

TEST(AccessAuthority, StartTableIsTheStaticCapabilitysResolution) {
  auto authority = start_authority();
  Resolution resolution = resolve_capability(builtin_manifests(), local_core_capability());
  ASSERT_TRUE(std::holds_alternative<ResolvedCapability>(resolution));
  const ResolvedCapability& resolved = std::get<ResolvedCapability>(resolution);

  // The authority's start table must equal resolving local_core_capability against the builtin
  // manifests, with nothing denied.
  const CommandTable allowed = authority->allowed();
  EXPECT_EQ(allowed, resolved.allowed);
  EXPECT_TRUE(resolved.denied.empty());
  EXPECT_TRUE(authority->denied().empty());
  EXPECT_TRUE(authority->has_app_manifest());
  EXPECT_EQ(authority->manifests().size(), 16u);
  // The per-component counts below add up to this: 8+4+5+22+8+1+12+4+28 = 92. They equal the
  // default-set sizes of the matching core:* manifests in builtin_manifests_test.
  ASSERT_EQ(allowed.size(), 92u);

  std::map<std::string, int> per_component;
  // Each key holds exactly one grant: local context, window "main" only, an empty webview list and
  // no scope.
  for (const auto& [key, grants] : allowed) {
    ASSERT_EQ(grants.size(), 1u) << key;
    const CommandGrant& grant = grants.front();
    EXPECT_TRUE(std::holds_alternative<LocalContext>(grant.context)) << key;
    ASSERT_EQ(grant.windows.size(), 1u);
    EXPECT_EQ(grant.windows.front().text(), "main");
    EXPECT_TRUE(grant.webviews.empty());
    EXPECT_FALSE(grant.scope_key);
    // Groups keys by their prefix through '|', so "plugin:app|toolkit_version" counts under
    // "plugin:app|". A key without '|' would count under "" because npos + 1 wraps to 0.
    ++per_component[key.substr(0, key.find('|') + 1)];
  }
  EXPECT_EQ(per_component, (std::map<std::string, int>{{"plugin:app|", 8},
                                                       {"plugin:event|", 4},
                                                       {"plugin:image|", 5},
                                                       {"plugin:menu|", 22},
                                                       {"plugin:path|", 8},
                                                       {"plugin:resources|", 1},
                                                       {"plugin:tray|", 12},
                                                       {"plugin:webview|", 4},
                                                       {"plugin:window|", 28}}));
  // Keys use the command's underscore spelling, while permission identifiers are hyphenated
  // (allow-toolkit-version).
  EXPECT_TRUE(allowed.contains("plugin:app|toolkit_version"));
  EXPECT_TRUE(allowed.contains("plugin:window|internal_toggle_maximize"));
}

TEST(AccessAuthority, HostedAppAddsSixRemoteGrants) {
  auto authority = hosted_authority();
  const CommandTable allowed = authority->allowed();
  // 92 core keys plus the six below; none overlap, so each adds a new key.
  EXPECT_EQ(allowed.size(), 98u);
  EXPECT_TRUE(authority->denied().empty());
  for (std::string_view key : {"notify", "set_badge", "set_tray_menu", "update_ready",
                               "restart_to_update", "plugin:notification|is_permission_granted"}) {
    SCOPED_TRACE(key);
    const std::vector<CommandGrant>& grants = allowed.at(std::string(key));
    ASSERT_EQ(grants.size(), 1u);
    // get_if yields null for a local context, so the ASSERT fails if any of these grants is local.
    const auto* remote = std::get_if<RemoteContext>(&grants.front().context);
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->pattern_text, "https://app.example.com/*");
    ASSERT_EQ(grants.front().windows.size(), 1u);
    EXPECT_EQ(grants.front().windows.front().text(), "main");
    EXPECT_TRUE(grants.front().webviews.empty());
  }
}

TEST(AccessAuthority, AdmitsAndRefusesCalls) {
  auto authority = hosted_authority();
  const CallingPage local = local_page();
  const CallingPage hosted = remote_page("https://app.example.com/company-platform/chat?x=1");
  struct Case {
    std::string_view name;
    std::string_view window;
    std::string_view webview;
    CallingPage page;
    std::string_view expected;
  };
  // Each row is name, window, webview, calling page and the outcome() string expected.
  const Case cases[] = {
      // The local page gets the core default sets and nothing else.
      {"plugin:window|title", "main", "main", local, "window/title"},
      {"plugin:window|set_title", "main", "main", local, kNotAllowed},
      {"notify", "main", "main", local, kNotAllowed},
      {"plugin:notification|is_permission_granted", "main", "main", local, kNotAllowed},
      // The hosted origin gets its six grants and nothing of the core.
      {"notify", "main", "main", hosted, "page/notify"},
      {"set_badge", "main", "any-webview", hosted, "page/set_badge"},
      {"plugin:notification|is_permission_granted", "main", "main", hosted,
       "notification/is_permission_granted"},
      {"plugin:window|title", "main", "main", hosted, kNotAllowed},
      // Names compare byte for byte.
      {"Notify", "main", "main", hosted, kNotAllowed},
      {"notify ", "main", "main", hosted, kNotAllowed},
      {"plugin:Window|title", "main", "main", local, kNotAllowed},
      // Only the window "main", whatever the webview's label.
      {"notify", "other", "main", hosted, kNotAllowed},
      {"notify", "Main", "main", hosted, kNotAllowed},
      {"plugin:window|title", "other", "main", local, kNotAllowed},
      // Other origins, and a remote page without a URL.
      {"notify", "main", "main", remote_page("http://app.example.com/"), kNotAllowed},
      {"notify", "main", "main", remote_page("https://app.example.com:8443/"), kNotAllowed},
      {"notify", "main", "main", remote_page("https://evil.example.com/"), kNotAllowed},
      {"notify", "main", "main", remote_page("https://app.example.com.evil.test/"), kNotAllowed},
      {"notify", "main", "main", CallingPage{}, kNotAllowed},
      // The check comes before routing: nothing grants an unknown component.
      {"plugin:nosuch|title", "main", "main", local, kNotAllowed},
      {"nosuch", "main", "main", local, kNotAllowed},
      // Granted, but nothing handles it.
      {"plugin:tray|new", "main", "main", local, "plugin tray not found"},
      {"plugin:menu|new", "main", "main", local, "Command new not found"},
      {"update_ready", "main", "main", hosted, "Command update_ready not found"},
  };
  for (const auto& c : cases) {
    // Streamed context identifies the failing row, since several rows share a name.
    EXPECT_EQ(outcome(*authority, c.name, c.window, c.webview, c.page), c.expected)
        << c.name << " from window " << c.window << (c.page.local ? " (local)" : "");
  }
  // Checks the full refusal text once, because outcome() hides it behind kNotAllowed.
  EXPECT_EQ(authority->admit_call("Notify", "main", "main", hosted, FakeTargets()).error().message,
            "Command Notify not allowed by ACL");
}

// A deny grant scoped to other window and webview labels still removes "notify" for window "main".
TEST(AccessAuthority, DenyGrantWinsWhateverTheLabels) {
  auto authority = hosted_authority();
  const CallingPage hosted = remote_page("https://app.example.com/");
  // Precondition: before the deny, "notify" is granted to the hosted page.
  ASSERT_FALSE(authority->find_grants("notify", "main", "main", hosted).empty());

  // Starts from the hosted capability so the deny keeps the remote context for kOrigin; only its
  // labels and permissions change.
  AclCapability deny = hosted_app_capability(kOrigin);
  deny.identifier = "deny-notify-elsewhere";
  deny.windows = {"not-main"};
  deny.webviews = {"not-main"};
  deny.permissions = {"deny-notify"};
  ASSERT_TRUE(authority->add_runtime_capability(deny).ok());

  EXPECT_EQ(authority->denied().size(), 1u);
  // The deny removes every matching grant, not just the one in the deny's windows.
  EXPECT_TRUE(authority->find_grants("notify", "main", "main", hosted).empty());
  EXPECT_EQ(outcome(*authority, "notify", "main", "main", hosted), kNotAllowed);
  // The deny grant's context is the hosted origin only.
  EXPECT_EQ(outcome(*authority, "set_badge", "main", "main", hosted), "page/set_badge");
}

// Adding an identical capability under another identifier appends a second, equal grant to each
// key instead of merging, so the key count stays at 98.
TEST(AccessAuthority, SameCapabilityTwiceDoublesTheGrants) {
  auto authority = hosted_authority();
  AclCapability again = hosted_app_capability(kOrigin);
  again.identifier = "hosted-app-again";
  ASSERT_TRUE(authority->add_runtime_capability(again).ok());

  const CommandTable allowed = authority->allowed();
  EXPECT_EQ(allowed.size(), 98u);
  const std::vector<CommandGrant>& grants = allowed.at("notify");
  ASSERT_EQ(grants.size(), 2u);
  EXPECT_EQ(grants[0], grants[1]);
  const CallingPage hosted = remote_page("https://app.example.com/");
  // find_grants returns both matching grants, and the call is still admitted once.
  EXPECT_EQ(authority->find_grants("notify", "main", "main", hosted).size(), 2u);
  EXPECT_EQ(outcome(*authority, "notify", "main", "main", hosted), "page/notify");
}

// A capability that fails to resolve makes add_runtime_capability return resolution's own error
// and leaves both tables exactly as they were.
TEST(AccessAuthority, CapabilityThatDoesNotResolveChangesNothing) {
  auto authority = hosted_authority();
  const CommandTable allowed = authority->allowed();
  struct Case {
    std::vector<std::string> permissions;
    ResolutionError::Kind kind;
  };
  // Unqualified identifiers are looked up in the app manifest. Rows pairing a valid permission
  // with a bad one show that a partly valid list still adds nothing.
  const Case cases[] = {
      {{"allow-notify", "allow-nosuch"}, ResolutionError::Kind::kUnknownPermission},
      {{"notification:allow-nosuch"}, ResolutionError::Kind::kUnknownPermission},
      {{"core:allow-version"}, ResolutionError::Kind::kUnknownPermission},  // "core" has none
      {{"Allow-notify"}, ResolutionError::Kind::kUnknownPermission},
      {{"allow-notify", "nosuch:allow-x"}, ResolutionError::Kind::kUnknownManifest},
      {{"nosuch:default"}, ResolutionError::Kind::kUnknownManifest},
      {{"default"}, ResolutionError::Kind::kUnknownPermission},  // the app manifest has no set
  };
  for (const auto& c : cases) {
    // The last permission is the one expected to fail, so it labels the row.
    SCOPED_TRACE(c.permissions.back());
    AclCapability capability = hosted_app_capability(kOrigin);
    capability.permissions = c.permissions;
    Resolution resolution = resolve_capability(authority->manifests(), capability);
    const auto* error = std::get_if<ResolutionError>(&resolution);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind, c.kind);
    // The same capability added to the authority must fail with the identical message.
    Status added = authority->add_runtime_capability(capability);
    ASSERT_FALSE(added.ok());
    EXPECT_EQ(added.error().message, error->message);
    EXPECT_EQ(authority->allowed(), allowed);
    EXPECT_TRUE(authority->denied().empty());
  }
}

// Set expansion is checked against a copy of the builtin manifests extended with three custom
// updater sets.
TEST(CapabilityResolution, ExpandsSetsDepthFirstAndReportsMissingMembers) {
  AclManifests manifests = builtin_manifests();
  AclManifest& updater = manifests.at("updater");
  updater.sets["outer"] = AclSet{.identifier = "outer", .members = {"inner", "allow-install"}};
  // Expanding "outer" visits "inner" first, giving allow-check and deny-check, then allow-install.
  updater.sets["inner"] = AclSet{.identifier = "inner", .members = {"allow-check", "deny-check"}};
  updater.sets["broken"] = AclSet{.identifier = "broken", .members = {"allow-nosuch"}};

  // Resolution doesn't check the window pattern "w-*"; only permissions matter here.
  AclCapability capability{.identifier = "c", .local = true, .windows = {"w-*"}};
  capability.permissions = {"updater:outer"};
  Resolution resolution = resolve_capability(manifests, capability);
  ASSERT_TRUE(std::holds_alternative<ResolvedCapability>(resolution));
  const ResolvedCapability& resolved = std::get<ResolvedCapability>(resolution);
  std::vector<std::string> allowed;
  for (const auto& [key, grants] : resolved.allowed) allowed.push_back(key);
  // A deny doesn't remove the key from allowed: "check" appears in both tables, and the authority
  // applies the deny later.
  EXPECT_EQ(allowed, (std::vector<std::string>{"plugin:updater|check", "plugin:updater|install"}));
  EXPECT_EQ(resolved.denied.size(), 1u);
  EXPECT_TRUE(resolved.denied.contains("plugin:updater|check"));

  // A set naming a missing member gives kSetPermissionNotFound rather than kUnknownPermission.
  capability.permissions = {"updater:broken"};
  resolution = resolve_capability(manifests, capability);
  ASSERT_TRUE(std::holds_alternative<ResolutionError>(resolution));
  EXPECT_EQ(std::get<ResolutionError>(resolution).kind,
            ResolutionError::Kind::kSetPermissionNotFound);

  // A permission without commands adds no key.
  capability.permissions = {"opener:allow-default-urls"};
  // allow-default-urls carries only scope, so it resolves successfully with no keys.
  resolution = resolve_capability(manifests, capability);
  ASSERT_TRUE(std::holds_alternative<ResolvedCapability>(resolution));
  EXPECT_TRUE(std::get<ResolvedCapability>(resolution).allowed.empty());
}

// Each key gets the local grant first, then one grant per remote URL in the order listed.
TEST(CapabilityResolution, RemoteContextsFollowTheLocalOneInOrder) {
  AclCapability capability{.identifier = "c",
                           .local = true,
                           .remote_urls = {"https://a.example/*", "https://b.example/*"},
                           .windows = {"main"},
                           .permissions = {"allow-notify"}};
  Resolution resolution = resolve_capability(builtin_manifests(), capability);
  ASSERT_TRUE(std::holds_alternative<ResolvedCapability>(resolution));
  const std::vector<CommandGrant>& grants =
      std::get<ResolvedCapability>(resolution).allowed.at("notify");
  ASSERT_EQ(grants.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<LocalContext>(grants[0].context));
  EXPECT_EQ(std::get<RemoteContext>(grants[1].context).pattern_text, "https://a.example/*");
  EXPECT_EQ(std::get<RemoteContext>(grants[2].context).pattern_text, "https://b.example/*");

  // One malformed pattern fails the whole resolution; the message gives the URL, then the parser's
  // detail.
  capability.remote_urls = {"https://a.example/(unclosed"};
  resolution = resolve_capability(builtin_manifests(), capability);
  ASSERT_TRUE(std::holds_alternative<ResolutionError>(resolution));
  EXPECT_TRUE(
      std::get<ResolutionError>(resolution)
          .message.starts_with("invalid URL pattern for remote URL https://a.example/(unclosed: "));
}

}  // namespace
}  // namespace telv_desktop_lib
