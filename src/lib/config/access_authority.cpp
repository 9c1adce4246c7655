/*
 * Decides at run time whether a page may call a command and where the call goes. The allow and
 * deny tables start from a resolved capability and grow through add_runtime_capability, with every
 * read and append under one mutex. find_grants and is_granted share visit_grants, which checks
 * deny grants before allow grants. admit_call runs that check, then splits the name to route the
 * call to a component or the page handler.
 */
#include "config/access_authority.h"

#include <algorithm>
#include <iterator>
#include <variant>

namespace telv_desktop_lib {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

// A local grant matches only local pages; a remote grant needs a non-local page whose URL is known
// and matches the compiled pattern.
bool context_matches(const GrantContext& context, const CallingPage& page) {
  if (std::holds_alternative<LocalContext>(context)) return page.local;
  return !page.local && page.url && std::get<RemoteContext>(context).pattern.matches(*page.url);
}

// An empty pattern list matches no label.
bool any_matches(const std::vector<web::WildcardPattern>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const web::WildcardPattern& pattern) { return pattern.matches(label); });
}

// Appends each incoming grant after those already under its key, creating the key if new; equal
// grants are not collapsed.
void merge(CommandTable& into, CommandTable&& from) {
  for (auto& [key, grants] : from) {
    std::vector<CommandGrant>& target = into[key];
    std::move(grants.begin(), grants.end(), std::back_inserter(target));
  }
}

// Calls `visit` with each grant that admits the call, in table order, until it
// returns false. A deny grant weighs the page only, never the labels.
template <class Visit>
void visit_grants(const CommandTable& denied, const CommandTable& allowed, std::string_view name,
                  std::string_view window_label, std::string_view webview_label,
                  const CallingPage& page, Visit visit) {
  // Any deny grant whose context fits the page ends the visit with nothing, even if its label
  // lists would not match.
  if (auto entry = denied.find(name); entry != denied.end()) {
    for (const CommandGrant& grant : entry->second) {
      if (context_matches(grant.context, page)) return;
    }
  }
  auto entry = allowed.find(name);
  if (entry == allowed.end()) return;
  // An allow grant must fit the page and match either the webview label or the window label.
  for (const CommandGrant& grant : entry->second) {
    if (context_matches(grant.context, page) &&
        (any_matches(grant.webviews, webview_label) || any_matches(grant.windows, window_label)) &&
        !visit(grant)) {
      return;
    }
  }
}

Error not_allowed(std::string_view name) {
  return make_error("Command " + std::string(name) + " not allowed by ACL");
}

Error command_not_found(std::string_view command) {
  return make_error("Command " + std::string(command) + " not found");
}

}  // namespace

AccessAuthority::AccessAuthority(AclManifests manifests, ResolvedCapability initial,
                                 bool has_app_manifest)
    : manifests_(std::move(manifests)),
      has_app_manifest_(has_app_manifest),
      allowed_(std::move(initial.allowed)),
      denied_(std::move(initial.denied)) {}

// Deny grants are merged before allow grants, and only after a successful resolution, so a failed
// one leaves both tables as they were.
Status AccessAuthority::add_runtime_capability(const AclCapability& capability) {
  std::lock_guard lock(mutex_);
  Resolution resolution = resolve_capability(manifests_, capability);
  if (auto* error = std::get_if<ResolutionError>(&resolution)) return make_error(error->message);
  ResolvedCapability& resolved = std::get<ResolvedCapability>(resolution);
  merge(denied_, std::move(resolved.denied));
  merge(allowed_, std::move(resolved.allowed));
  return {};
}

std::vector<CommandGrant> AccessAuthority::find_grants(std::string_view name,
                                                       std::string_view window_label,
                                                       std::string_view webview_label,
                                                       const CallingPage& page) const {
  std::vector<CommandGrant> grants;
  std::lock_guard lock(mutex_);
  // The visitor returns true, so every admitting grant is copied while the lock is held.
  visit_grants(denied_, allowed_, name, window_label, webview_label, page,
               [&](const CommandGrant& grant) {
                 grants.push_back(grant);
                 return true;
               });
  return grants;
}

bool AccessAuthority::is_granted(std::string_view name, std::string_view window_label,
                                 std::string_view webview_label, const CallingPage& page) const {
  bool granted = false;
  std::lock_guard lock(mutex_);
  visit_grants(denied_, allowed_, name, window_label, webview_label, page,
               [&](const CommandGrant&) {
                 granted = true;
                 return false;
               });
  return granted;
}

Result<CallRoute> AccessAuthority::admit_call(std::string_view name, std::string_view window_label,
                                              std::string_view webview_label,
                                              const CallingPage& page,
                                              const CallTargets& targets) const {
  // Without a grant, only a non-plugin call from a local page passes, and only when there is no
  // app manifest; build_access_authority sets that flag, so there every ungranted call is refused.
  bool is_plugin = name.starts_with(kPluginPrefix);
  if (!is_granted(name, window_label, webview_label, page) &&
      (is_plugin || !page.local || has_app_manifest_)) {
    return not_allowed(name);
  }
  if (is_plugin) {
    // For "plugin:window|title", rest is "window|title", giving component "window" and command
    // "title"; with no "|" the whole rest is the component and the command is empty.
    std::string_view rest = name.substr(kPluginPrefix.size());
    std::size_t bar = rest.find('|');
    std::string_view component = rest.substr(0, bar);
    std::string_view command = bar == std::string_view::npos ? "" : rest.substr(bar + 1);
    if (!targets.has_component(component)) {
      return make_error("plugin " + std::string(component) + " not found");
    }
    if (!targets.component_has_command(component, command)) return command_not_found(command);
    return CallRoute{CallRoute::Kind::kComponent, std::string(component), std::string(command)};
  }
  // A name without the prefix is a page command, looked up by its full text.
  if (!targets.page_handler_has_command(name)) return command_not_found(name);
  return CallRoute{CallRoute::Kind::kPageCommand, "", std::string(name)};
}

// Returned by value, so callers never hold a reference into tables that add_runtime_capability may
// change.
CommandTable AccessAuthority::allowed() const {
  std::lock_guard lock(mutex_);
  return allowed_;
}

CommandTable AccessAuthority::denied() const {
  std::lock_guard lock(mutex_);
  return denied_;
}

Result<std::shared_ptr<AccessAuthority>> build_access_authority() {
  AclManifests manifests = builtin_manifests();
  Resolution local_core = resolve_capability(manifests, local_core_capability());
  if (auto* error = std::get_if<ResolutionError>(&local_core)) return make_error(error->message);
  // The resolved static capability supplies both starting tables, and the app manifest flag is
  // true.
  return std::make_shared<AccessAuthority>(
      std::move(manifests), std::move(std::get<ResolvedCapability>(local_core)), true);
}

}  // namespace telv_desktop_lib
