/*
 * Holds the URL record's accessors and serializer together with origins and default ports. Parsing
 * writes Url's private fields through its friend UrlParser; this code only reads them, apart from
 * the username and password setters. Opaque origins draw ids from one process-wide atomic counter,
 * so every call to Origin::opaque yields an origin that equals only itself and its copies.
 */
#include "web/url.h"

#include <atomic>

#include "web/percent_encode.h"

namespace telv_desktop_lib::web {

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool is_special_scheme(std::string_view scheme) {
  return scheme == "file" || default_port(scheme).has_value();
}

Origin Origin::opaque() {
  static std::atomic<std::uint64_t> last_id{0};
  Origin origin;
  // The counter starts at 0 and ids are taken after adding 1, so the first opaque id is 1 and 0
  // keeps meaning "tuple origin". Relaxed ordering suffices because only the distinctness of the
  // ids matters.
  origin.opaque_id_ = last_id.fetch_add(1, std::memory_order_relaxed) + 1;
  return origin;
}

Origin Origin::tuple(std::string scheme, std::string host, std::optional<std::uint16_t> port) {
  Origin origin;
  // "https" with port 443 is stored with no port, so it compares equal to the same origin written
  // without a port.
  if (port && port == default_port(scheme)) port.reset();
  origin.scheme_ = std::move(scheme);
  origin.host_ = std::move(host);
  origin.port_ = port;
  return origin;
}

bool Origin::is_opaque() const { return opaque_id_ != 0; }

std::string Origin::serialize() const {
  if (is_opaque()) return "null";
  std::string out = scheme_ + "://" + host_;
  if (port_) out += ":" + std::to_string(*port_);
  return out;
}

bool operator==(const Origin& a, const Origin& b) {
  // A tuple origin has id 0 and an opaque one does not, so a tuple never equals an opaque origin.
  if (a.is_opaque() || b.is_opaque()) return a.opaque_id_ == b.opaque_id_;
  return a.scheme_ == b.scheme_ && a.host_ == b.host_ && a.port_ == b.port_;
}

std::optional<std::string> Url::host() const { return host_; }

std::optional<HostKind> Url::host_kind() const { return host_kind_; }

std::optional<std::uint16_t> Url::port_or_default() const {
  return port_ ? port_ : default_port(scheme_);
}

bool Url::has_opaque_path() const { return opaque_path_; }

std::string Url::path() const { return path_; }

bool Url::is_special() const { return is_special_scheme(scheme_); }

std::string Url::serialize(bool exclude_fragment) const {
  std::string out;
  // The extra 16 bytes cover the separators ":", "//", "@", "?", "#" and the port digits.
  out.reserve(scheme_.size() + username_.size() + password_.size() + (host_ ? host_->size() : 0) +
              path_.size() + (query_ ? query_->size() : 0) + (fragment_ ? fragment_->size() : 0) +
              16);
  out += scheme_;
  out += ':';
  if (host_) {
    out += "//";
    // A password with an empty username still writes the separators: ":pw@host".
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) {
        out += ':';
        out += password_;
      }
      out += '@';
    }
    out += *host_;
    if (port_) {
      out += ':';
      out += std::to_string(*port_);
    }
  } else if (!opaque_path_ && path_.size() > 1 && path_[1] == '/') {
    // Without "/." the empty first segment would read back as an authority.
    out += "/.";
  }
  out += path_;
  if (query_) {
    out += '?';
    out += *query_;
  }
  if (fragment_ && !exclude_fragment) {
    out += '#';
    out += *fragment_;
  }
  return out;
}

Origin Url::origin() const {
  if (scheme_ == "blob") {
    const auto inner = parse_url(path_);
    if (inner &&
        (inner->scheme_ == "http" || inner->scheme_ == "https" || inner->scheme_ == "file")) {
      return inner->origin();
    }
    return Origin::opaque();
  }
  // File and non-special URLs get a new opaque origin on each call, so two calls on the same URL
  // give unequal origins.
  if (scheme_ != "file" && is_special() && host_) return Origin::tuple(scheme_, *host_, port_);
  return Origin::opaque();
}

std::string Url::protocol() const { return scheme_ + ":"; }

std::string Url::host_with_port() const {
  if (!host_) return {};
  if (!port_) return *host_;
  return *host_ + ":" + std::to_string(*port_);
}

std::string Url::hostname() const { return host_.value_or(std::string()); }

std::string Url::port_text() const { return port_ ? std::to_string(*port_) : std::string(); }

std::string Url::pathname() const { return path_; }

std::string Url::search() const {
  // An empty query reads as "", the same as no query.
  if (!query_ || query_->empty()) return {};
  return "?" + *query_;
}

std::string Url::hash() const {
  if (!fragment_ || fragment_->empty()) return {};
  return "#" + *fragment_;
}

void Url::set_username(std::string_view value) {
  // The setters replace the existing value rather than appending to it.
  username_.clear();
  append_percent_encoded(username_, value, EncodeSet::kUserinfo);
}

void Url::set_password(std::string_view value) {
  password_.clear();
  append_percent_encoded(password_, value, EncodeSet::kUserinfo);
}

}  // namespace telv_desktop_lib::web
