#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/acl.h"
#include "config/capability_resolution.h"
#include "support/result.h"
#include "web/url.h"

namespace telv_desktop_lib {

// The page that makes a call: served by the shell itself (local), or remote
// with its URL. A remote page without a URL matches no remote grant.
struct CallingPage {
  bool local = false;
  std::optional<web::Url> url{};
};

// What the shell can route a call to; asked only after the access check.
class CallTargets {
 public:
  virtual ~CallTargets() = default;
  virtual bool has_component(std::string_view component) const = 0;
  virtual bool component_has_command(std::string_view component,
                                     std::string_view command) const = 0;
  virtual bool page_handler_has_command(std::string_view command) const = 0;
};

// Where an admitted call goes.
struct CallRoute {
  enum class Kind { kPageCommand, kComponent };
  Kind kind;
  std::string component;  // empty for a page command
  std::string command;
  friend bool operator==(const CallRoute&, const CallRoute&) = default;
};

// The run-time access check: the manifests, the allow and deny tables, one lock.
class AccessAuthority {
 public:
  AccessAuthority(AclManifests manifests, ResolvedCapability initial, bool has_app_manifest);

  AccessAuthority(const AccessAuthority&) = delete;
  AccessAuthority& operator=(const AccessAuthority&) = delete;

  // Resolves `capability` against the manifests and appends its grants; on an
  // error nothing changes and the error text comes back.
  Status add_runtime_capability(const AclCapability& capability);

  // The grants that admit a call of `name` (as sent, case-sensitive); empty
  // when a matching deny grant exists or no allow grant matches.
  std::vector<CommandGrant> find_grants(std::string_view name, std::string_view window_label,
                                        std::string_view webview_label,
                                        const CallingPage& page) const;

  // The access check, then the routing. Errors: "Command {} not allowed by
  // ACL", "plugin {} not found", "Command {} not found".
  Result<CallRoute> admit_call(std::string_view name, std::string_view window_label,
                               std::string_view webview_label, const CallingPage& page,
                               const CallTargets& targets) const;

  // Never change after construction.
  const AclManifests& manifests() const { return manifests_; }
  bool has_app_manifest() const { return has_app_manifest_; }

  // Copies of the tables, taken under the lock.
  CommandTable allowed() const;
  CommandTable denied() const;

 private:
  // Whether some grant admits the call, without copying any.
  bool is_granted(std::string_view name, std::string_view window_label,
                  std::string_view webview_label, const CallingPage& page) const;

  const AclManifests manifests_;
  const bool has_app_manifest_;
  mutable std::mutex mutex_;
  CommandTable allowed_;
  CommandTable denied_;
};

// The application's 16 manifests.
AclManifests builtin_manifests();

// The static capability of the local page in the window "main": the core
// default sets.
AclCapability local_core_capability();

// The authority at start: the built-in manifests, the resolution of the static
// capability as the allow table, an empty deny table, the app manifest flag set.
Result<std::shared_ptr<AccessAuthority>> build_access_authority();

}  // namespace telv_desktop_lib
