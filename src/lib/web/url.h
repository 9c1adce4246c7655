#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

// A URL record by the WHATWG URL standard, with its parser and serializer.
namespace telv_desktop_lib::web {

enum class HostKind { kDomain, kIpv4, kIpv6, kOpaque, kEmpty };

// An origin: opaque, or a (scheme, host, port) tuple.
class Origin {
 public:
  static Origin opaque();
  // `port` equal to the scheme's default port is kept as no port.
  static Origin tuple(std::string scheme, std::string host, std::optional<std::uint16_t> port);

  bool is_opaque() const;
  // The ASCII serialization: "null" for an opaque origin, else
  // scheme "://" host [":" port] with the default port left out.
  std::string serialize() const;
  // "Same origin": tuples equal member by member; an opaque origin equals only itself.
  friend bool operator==(const Origin& a, const Origin& b);

 private:
  std::string scheme_;
  std::string host_;  // serialized host
  std::optional<std::uint16_t> port_;
  std::uint64_t opaque_id_ = 0;  // non-zero for an opaque origin
};

// The basic URL parser's state override, for the component setters.
enum class StateOverride {
  kSchemeStart,
  kHost,
  kHostname,
  kPort,
  kPathStart,
  kQuery,
  kFragment,
};

class Url {
 public:
  Url() = default;

  // The record's parts, as the standard keeps them.
  const std::string& scheme() const { return scheme_; }  // without ":"
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  // The serialized host, or nothing when the host is null.
  std::optional<std::string> host() const;
  std::optional<HostKind> host_kind() const;
  std::optional<std::uint16_t> port() const { return port_; }  // null when default or absent
  // The port, or the scheme's default port when the port is null.
  std::optional<std::uint16_t> port_or_default() const;
  bool has_opaque_path() const;
  std::string path() const;  // the URL path serializer's result
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }
  bool is_special() const;

  std::string serialize(bool exclude_fragment = false) const;
  Origin origin() const;

  // The URL API's getters ("https:", "example.com:8443", "?a=1", ...).
  std::string protocol() const;
  std::string host_with_port() const;
  std::string hostname() const;
  std::string port_text() const;
  std::string pathname() const;
  std::string search() const;
  std::string hash() const;

  // The "set the username/password" algorithms of the standard.
  void set_username(std::string_view value);
  void set_password(std::string_view value);

  friend bool operator==(const Url& a, const Url& b) { return a.serialize() == b.serialize(); }

 private:
  friend class UrlParser;

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;  // serialized
  std::optional<HostKind> host_kind_;
  std::optional<std::uint16_t> port_;
  // An opaque path as it is, or the segments each with a "/" in front: the
  // path serializer's output, so that reading it costs nothing.
  std::string path_;
  bool opaque_path_ = false;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// Parses `input` as a URL, against `base` when given. The error text names
// the validation failure that stopped the parse.
Result<Url> parse_url(std::string_view input, const Url* base = nullptr);

// Runs the basic URL parser over `input` on `url` from `state`, as the URL
// API's setters do. Fails, leaving `url` as far as the parser got, where the
// standard's parser returns failure. The setters' own steps around the parse
// (skipping a URL that cannot have a port or has an opaque path, emptying the
// path before kPathStart) are the caller's.
Status parse_with_state_override(std::string_view input, Url& url, StateOverride state);

// Default port of a special scheme, if it has one.
std::optional<std::uint16_t> default_port(std::string_view scheme);
bool is_special_scheme(std::string_view scheme);

}  // namespace telv_desktop_lib::web
