/*
 * Implements the basic URL parser as a single-pass state machine. UrlParser holds the prepared
 * input, the optional base, the Url being filled and an optional state override; run() moves a
 * pointer through the input, switching states on each byte. States that take a run of bytes at
 * once (scheme, authority, host, port, path segment, query, fragment) scan ahead and leave the
 * pointer on the byte that ended the run, while "--pointer" hands the current byte to the next
 * state. parse_url starts from an empty Url; parse_with_state_override edits an existing one and
 * stops where the standard's setters stop.
 */
#include <cstddef>

#include "web/host.h"
#include "web/percent_encode.h"
#include "web/url.h"
#include "web/utf8.h"

namespace telv_desktop_lib::web {
namespace {

// at() returns bytes as 0-255, so -1 can never collide with input.
constexpr int kEof = -1;

enum class State {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kHostname,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

State state_for(StateOverride state) {
  switch (state) {
    case StateOverride::kSchemeStart:
      return State::kSchemeStart;
    case StateOverride::kHost:
      return State::kHost;
    case StateOverride::kHostname:
      return State::kHostname;
    case StateOverride::kPort:
      return State::kPort;
    case StateOverride::kPathStart:
      return State::kPathStart;
    case StateOverride::kQuery:
      return State::kQuery;
    case StateOverride::kFragment:
      return State::kFragment;
  }
  return State::kSchemeStart;
}

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_scheme_char(int c) {
  return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.';
}
char to_lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // `b` must already be lower case: only `a` is lowered.
    if (to_lower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return true;
}

bool is_single_dot_segment(std::string_view s) {
  // "%2E" matches too, because the comparison ignores case.
  return s == "." || equals_ignoring_case(s, "%2e");
}

bool is_double_dot_segment(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

bool is_windows_drive_letter(std::string_view s) {
  // "C|" counts as a drive letter; the path state rewrites it as "C:".
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  // "C:/x" starts with a drive letter, "C:x" does not.
  return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

// "/C:" or "/C:/...": the first segment is a normalized drive letter.
bool first_segment_is_normalized_drive_letter(std::string_view path) {
  // "/C:" and "/C:/a" match; "/C:a" and "/C|" do not.
  return path.size() >= 3 && path[0] == '/' && is_alpha(path[1]) && path[2] == ':' &&
         (path.size() == 3 || path[3] == '/');
}

// Input as the parser reads it: ill-formed UTF-8 repaired, leading and
// trailing C0 controls and spaces trimmed (not for setters), tabs and
// newlines removed.
std::string_view prepare_input(std::string_view input, bool trim, std::string& storage) {
  unsigned char high_bits = 0;
  // OR-ing all bytes shows whether any byte is non-ASCII, so pure ASCII input skips UTF-8
  // validation.
  for (char c : input) high_bits |= static_cast<unsigned char>(c);
  const bool has_tab_or_newline = input.find('\t') != std::string_view::npos ||
                                  input.find('\n') != std::string_view::npos ||
                                  input.find('\r') != std::string_view::npos;
  if (high_bits >= 0x80 && !is_valid_utf8(input)) {
    storage = to_valid_utf8(input);
    input = storage;
  }
  if (trim) {
    // Bytes up to 0x20 cover every C0 control and the space.
    while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) {
      input.remove_prefix(1);
    }
    while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) {
      input.remove_suffix(1);
    }
  }
  if (has_tab_or_newline) {
    // The cleaned text is built in its own string because `input` may already view `storage`,
    // which is overwritten only once copying is done.
    std::string cleaned;
    cleaned.reserve(input.size());
    for (char c : input) {
      if (c != '\t' && c != '\n' && c != '\r') cleaned.push_back(c);
    }
    storage = std::move(cleaned);
    input = storage;
  }
  return input;
}

Error failure(const char* reason) { return make_error(std::string("invalid URL: ") + reason); }

}  // namespace

class UrlParser {
 public:
  // storage_ is declared before input_ and so is constructed first, which prepare_input needs when
  // it writes repaired or cleaned text into it. With an override, the existing URL's scheme
  // decides whether it is special.
  UrlParser(std::string_view input, const Url* base, Url& url, std::optional<StateOverride> state)
      : input_(prepare_input(input, !state.has_value(), storage_)),
        base_(base),
        url_(url),
        has_override_(state.has_value()),
        override_(state ? state_for(*state) : State::kSchemeStart),
        special_(url.is_special()) {}

  Status run();

 private:
  int at(std::ptrdiff_t i) const {
    // Any position outside the input, including -1, reads as kEof.
    return i >= 0 && i < size() ? static_cast<unsigned char>(input_[i]) : kEof;
  }
  std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(input_.size()); }
  std::string_view span(std::ptrdiff_t begin, std::ptrdiff_t end) const {
    return input_.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
  }
  std::string_view from(std::ptrdiff_t i) const {
    return i < size() ? input_.substr(static_cast<std::size_t>(i)) : std::string_view();
  }
  bool ends_authority(int c) const {
    // A backslash ends the authority only in special URLs.
    return c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\');
  }
  bool includes_credentials() const { return !url_.username_.empty() || !url_.password_.empty(); }

  void set_scheme(std::string scheme) {
    url_.scheme_ = std::move(scheme);
    // special_ follows each scheme change, because the host, path and query states branch on it.
    special_ = is_special_scheme(url_.scheme_);
  }
  void set_host(Host host) {
    url_.host_ = std::move(host.text);
    url_.host_kind_ = host.kind;
  }
  void set_empty_host() { set_host(Host{HostKind::kEmpty, {}}); }
  void copy_authority_from_base() {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.host_kind_ = base_->host_kind_;
    url_.port_ = base_->port_;
  }
  void shorten_path() {
    std::string& path = url_.path_;
    // A file path made of nothing but a drive letter, such as "/C:", is never shortened.
    if (url_.scheme_ == "file" && path.find('/', 1) == std::string::npos &&
        first_segment_is_normalized_drive_letter(path)) {
      return;
    }
    // The path is stored serialized, so dropping everything from the last "/" removes the last
    // segment: "/a/b" becomes "/a"; an empty path is left alone.
    const std::size_t last = path.rfind('/');
    if (last != std::string::npos) path.erase(last);
  }
  void start_query(State& state) {
    // emplace replaces any earlier query with an empty one.
    url_.query_.emplace();
    state = State::kQuery;
  }
  void start_fragment(State& state) {
    url_.fragment_.emplace();
    state = State::kFragment;
  }

  std::string storage_;
  std::string_view input_;
  const Url* base_;
  Url& url_;
  bool has_override_;
  State override_;
  bool special_;
};

Status UrlParser::run() {
  State state = has_override_ ? override_ : State::kSchemeStart;
  std::string buffer;  // the scheme, or a file host that turns out to be a drive letter

  // The loop stops once a state has run with the pointer at or past the end, so each state that
  // rewinds at the end hands kEof on to the next state, which sees it exactly once.
  for (std::ptrdiff_t pointer = 0;; ++pointer) {
    int c = at(pointer);
    switch (state) {
      case State::kSchemeStart:
        // A scheme must start with a letter; without an override the input is parsed again as
        // schemeless.
        if (is_alpha(c)) {
          buffer.push_back(to_lower(c));
          state = State::kScheme;
        } else if (!has_override_) {
          state = State::kNoScheme;
          --pointer;
        } else {
          return failure("invalid scheme");
        }
        break;

      case State::kScheme: {
        std::ptrdiff_t end = pointer;
        while (is_scheme_char(at(end))) ++end;
        for (std::ptrdiff_t i = pointer; i < end; ++i) buffer.push_back(to_lower(at(i)));
        pointer = end;
        c = at(pointer);
        if (c == ':') {
          if (has_override_) {
            // With an override, a change between special and non-special schemes, to "file" with
            // credentials or a port, or away from "file" with an empty host, is skipped and
            // reported as success.
            if (special_ != is_special_scheme(buffer)) return {};
            if ((includes_credentials() || url_.port_) && buffer == "file") return {};
            if (url_.scheme_ == "file" && url_.host_kind_ == HostKind::kEmpty) return {};
          }
          set_scheme(std::move(buffer));
          buffer.clear();
          if (has_override_) {
            if (url_.port_ && url_.port_ == default_port(url_.scheme_)) url_.port_.reset();
            return {};
          }
          if (url_.scheme_ == "file") {
            state = State::kFile;
          } else if (special_ && base_ != nullptr && base_->scheme_ == url_.scheme_) {
            state = State::kSpecialRelativeOrAuthority;
          } else if (special_) {
            state = State::kSpecialAuthoritySlashes;
          } else if (at(pointer + 1) == '/') {
            state = State::kPathOrAuthority;
            ++pointer;
          } else {
            url_.opaque_path_ = true;
            url_.path_.clear();
            state = State::kOpaquePath;
          }
        } else if (!has_override_) {
          buffer.clear();
          state = State::kNoScheme;
          // Setting -1 makes the loop's increment restart at 0 with the buffer cleared.
          pointer = -1;
        } else {
          return failure("invalid scheme");
        }
        break;
      }

      case State::kNoScheme:
        // A base with an opaque path only resolves fragment-only input: against "mailto:x", "#f"
        // works and "y" fails.
        if (base_ == nullptr || (base_->opaque_path_ && c != '#')) {
          return failure("missing scheme");
        } else if (base_->opaque_path_) {
          set_scheme(base_->scheme_);
          url_.path_ = base_->path_;
          url_.opaque_path_ = true;
          url_.query_ = base_->query_;
          start_fragment(state);
        } else {
          state = base_->scheme_ == "file" ? State::kFile : State::kRelative;
          --pointer;
        }
        break;

      case State::kSpecialRelativeOrAuthority:
        // Only "//" starts an authority; anything else is resolved against the base.
        if (c == '/' && at(pointer + 1) == '/') {
          state = State::kSpecialAuthorityIgnoreSlashes;
          ++pointer;
        } else {
          state = State::kRelative;
          --pointer;
        }
        break;

      case State::kPathOrAuthority:
        if (c == '/') {
          state = State::kAuthority;
        } else {
          state = State::kPath;
          --pointer;
        }
        break;

      case State::kRelative:
        set_scheme(base_->scheme_);
        if (c == '/' || (special_ && c == '\\')) {
          state = State::kRelativeSlash;
        } else {
          copy_authority_from_base();
          url_.path_ = base_->path_;
          url_.query_ = base_->query_;
          if (c == '?') {
            start_query(state);
          } else if (c == '#') {
            start_fragment(state);
          } else if (c != kEof) {
            url_.query_.reset();
            shorten_path();
            state = State::kPath;
            --pointer;
          }
        }
        break;

      case State::kRelativeSlash:
        if (special_ && (c == '/' || c == '\\')) {
          state = State::kSpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::kAuthority;
        } else {
          copy_authority_from_base();
          state = State::kPath;
          --pointer;
        }
        break;

      case State::kSpecialAuthoritySlashes:
        // Special schemes tolerate missing slashes: "http:h" still reads "h" as the host.
        state = State::kSpecialAuthorityIgnoreSlashes;
        if (c == '/' && at(pointer + 1) == '/') {
          ++pointer;
        } else {
          --pointer;
        }
        break;

      case State::kSpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::kAuthority;
          --pointer;
        }
        break;

      case State::kAuthority: {
        // Everything before the last "@" is user info: "@"s before it are
        // encoded like any other user-info byte, and the first ":" splits
        // the user name from the password.
        std::ptrdiff_t end = pointer;
        std::ptrdiff_t last_at = -1;
        // The scan finds both the end of the authority and its last "@": "u:p@w@h" gives user "u"
        // and password "p%40w".
        for (; !ends_authority(at(end)); ++end) {
          if (at(end) == '@') last_at = end;
        }
        if (last_at >= 0) {
          const std::string_view userinfo = span(pointer, last_at);
          const std::size_t colon = userinfo.find(':');
          append_percent_encoded(url_.username_, userinfo.substr(0, colon), EncodeSet::kUserinfo);
          if (colon != std::string_view::npos) {
            append_percent_encoded(url_.password_, userinfo.substr(colon + 1),
                                   EncodeSet::kUserinfo);
          }
          // "user@" with no host after it fails.
          if (last_at + 1 == end) return failure("missing host");
          // The loop's increment then puts the host state on the byte after the last "@".
          pointer = last_at;
        } else {
          --pointer;
        }
        state = State::kHost;
        break;
      }

      case State::kHost:
      case State::kHostname: {
        // With an override on a file URL, the host is handled by the file host state.
        if (has_override_ && url_.scheme_ == "file") {
          --pointer;
          state = State::kFileHost;
          break;
        }
        std::ptrdiff_t end = pointer;
        bool inside_brackets = false;
        // A colon inside brackets is not a port separator, so "[::1]:80" splits at the last colon
        // only.
        for (; !ends_authority(at(end)) && (at(end) != ':' || inside_brackets); ++end) {
          if (at(end) == '[') inside_brackets = true;
          if (at(end) == ']') inside_brackets = false;
        }
        const std::string_view text = span(pointer, end);
        pointer = end;
        if (at(pointer) == ':') {
          // ":80" with no host fails.
          if (text.empty()) return failure("missing host");
          // The hostname setter cannot take a port.
          if (has_override_ && override_ == State::kHostname) return failure("unexpected port");
          // Non-special URLs get opaque hosts.
          auto host = parse_host(text, !special_);
          if (!host) return host.error();
          set_host(std::move(host.value()));
          state = State::kPort;
        } else {
          --pointer;
          if (special_ && text.empty()) return failure("missing host");
          // With an override, an empty host is refused silently when credentials or a port would
          // be left without one.
          if (has_override_ && text.empty() && (includes_credentials() || url_.port_)) return {};
          auto host = parse_host(text, !special_);
          if (!host) return host.error();
          set_host(std::move(host.value()));
          state = State::kPathStart;
          // The host setters stop after the host.
          if (has_override_) return {};
        }
        break;
      }

      case State::kPort: {
        std::ptrdiff_t end = pointer;
        while (is_digit(at(end))) ++end;
        const std::string_view digits = span(pointer, end);
        pointer = end;
        // With an override, bytes after the digits are ignored, so "8080abc" sets port 8080;
        // without one they fail the parse.
        if (!ends_authority(at(pointer)) && !has_override_) return failure("invalid port");
        if (!digits.empty()) {
          unsigned port = 0;
          for (char digit : digits) {
            port = port * 10 + static_cast<unsigned>(digit - '0');
            // Checking after each digit fails too large a port before the unsigned value can
            // overflow.
            if (port > 65535) return failure("port out of range");
          }
          // A port equal to the scheme's default is stored as no port.
          if (port == default_port(url_.scheme_)) {
            url_.port_.reset();
          } else {
            url_.port_ = static_cast<std::uint16_t>(port);
          }
          if (has_override_) return {};
        }
        if (has_override_) return failure("invalid port");
        state = State::kPathStart;
        --pointer;
        break;
      }

      case State::kFile:
        set_scheme("file");
        // A file URL always has a host, empty until something replaces it.
        set_empty_host();
        if (c == '/' || c == '\\') {
          state = State::kFileSlash;
        } else if (base_ != nullptr && base_->scheme_ == "file") {
          url_.host_ = base_->host_;
          url_.host_kind_ = base_->host_kind_;
          url_.path_ = base_->path_;
          url_.query_ = base_->query_;
          if (c == '?') {
            start_query(state);
          } else if (c == '#') {
            start_fragment(state);
          } else if (c != kEof) {
            url_.query_.reset();
            // A drive letter replaces the base's path rather than resolving against it: "C:/x"
            // gives "/C:/x".
            if (!starts_with_windows_drive_letter(from(pointer))) {
              shorten_path();
            } else {
              url_.path_.clear();
            }
            state = State::kPath;
            --pointer;
          }
        } else {
          state = State::kPath;
          --pointer;
        }
        break;

      case State::kFileSlash:
        if (c == '/' || c == '\\') {
          state = State::kFileHost;
        } else {
          if (base_ != nullptr && base_->scheme_ == "file") {
            url_.host_ = base_->host_;
            url_.host_kind_ = base_->host_kind_;
            if (!starts_with_windows_drive_letter(from(pointer)) &&
                first_segment_is_normalized_drive_letter(base_->path_)) {
              url_.path_ += std::string_view(base_->path_).substr(0, 3);
            }
          }
          state = State::kPath;
          --pointer;
        }
        break;

      case State::kFileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --pointer;
          if (!has_override_ && is_windows_drive_letter(buffer)) {
            // Kept in the buffer: the path state takes it as the first segment.
            state = State::kPath;
          } else if (buffer.empty()) {
            set_empty_host();
            if (has_override_) return {};
            state = State::kPathStart;
          } else {
            auto host = parse_host(buffer, !special_);
            if (!host) return host.error();
            // "localhost" is stored as the empty host.
            if (host->text == "localhost") host = Host{HostKind::kEmpty, {}};
            set_host(std::move(host.value()));
            if (has_override_) return {};
            buffer.clear();
            state = State::kPathStart;
          }
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::kPathStart:
        if (special_) {
          state = State::kPath;
          // The leading slash is consumed here; any other byte is handed to the path state.
          if (c != '/' && c != '\\') --pointer;
        } else if (!has_override_ && c == '?') {
          start_query(state);
        } else if (!has_override_ && c == '#') {
          start_fragment(state);
        } else if (c != kEof) {
          state = State::kPath;
          if (c != '/') --pointer;
        } else if (has_override_ && !url_.host_) {
          // With an override and no host, an empty input still leaves the path as "/".
          url_.path_.push_back('/');
        }
        break;

      case State::kPath: {
        // One segment at a time, written straight into the path and taken
        // back out when it is a dot segment.
        std::ptrdiff_t end = pointer;
        // With an override, "?" and "#" stay inside the segment and are encoded by the path set as
        // "%3F" and "%23".
        for (int d = at(end); d != kEof; d = at(++end)) {
          if (d == '/' || (special_ && d == '\\') || (!has_override_ && (d == '?' || d == '#'))) {
            break;
          }
        }
        std::string& path = url_.path_;
        const std::size_t segment_start = path.size();
        path.push_back('/');
        path += buffer;  // a drive letter that the file host state passed on
        buffer.clear();
        append_percent_encoded(path, span(pointer, end), EncodeSet::kPath);
        const std::string_view segment = std::string_view(path).substr(segment_start + 1);
        pointer = end;
        c = at(pointer);
        const bool slash = c == '/' || (special_ && c == '\\');
        // "/a/b/.." at the end removes ".." and then "b", and the added slash leaves "/a/".
        if (is_double_dot_segment(segment)) {
          path.resize(segment_start);
          shorten_path();
          if (!slash) path.push_back('/');
        } else if (is_single_dot_segment(segment)) {
          path.resize(segment_start);
          // "/a/." at the end leaves "/a/"; followed by a slash, it leaves "/a".
          if (!slash) path.push_back('/');
        } else if (segment_start == 0 && url_.scheme_ == "file" &&
                   is_windows_drive_letter(segment)) {
          // The path is "/C|" here, so index 2 is the drive letter's separator, rewritten as ":".
          path[2] = ':';
        }
        // The query or fragment starts after the "?" or "#" because the loop increments the
        // pointer before the next state.
        if (c == '?') start_query(state);
        if (c == '#') start_fragment(state);
        break;
      }

      case State::kOpaquePath:
        if (c == '?') {
          start_query(state);
        } else if (c == '#') {
          start_fragment(state);
        } else if (c == ' ') {
          // A space right before the query or fragment is encoded, so that
          // dropping them later cannot leave a trailing space.
          const int next = at(pointer + 1);
          url_.path_ += next == '?' || next == '#' ? "%20" : " ";
        } else if (c != kEof) {
          const char byte = static_cast<char>(c);
          // Only C0 controls, DEL and non-ASCII bytes are encoded in an opaque path.
          append_percent_encoded(url_.path_, std::string_view(&byte, 1), EncodeSet::kC0Control);
        }
        break;

      case State::kQuery: {
        const auto start = static_cast<std::size_t>(pointer);
        // With an override, "#" belongs to the query and is encoded as "%23".
        std::size_t end = has_override_ ? std::string_view::npos : input_.find('#', start);
        if (end == std::string_view::npos) end = input_.size();
        // A setter may run this state on a URL whose query is still null.
        if (!url_.query_) url_.query_.emplace();
        append_percent_encoded(*url_.query_, input_.substr(start, end - start),
                               special_ ? EncodeSet::kSpecialQuery : EncodeSet::kQuery);
        pointer = static_cast<std::ptrdiff_t>(end);
        if (at(pointer) == '#') start_fragment(state);
        break;
      }

      case State::kFragment:
        if (!url_.fragment_) url_.fragment_.emplace();
        // The fragment takes everything left in the input.
        append_percent_encoded(*url_.fragment_, from(pointer), EncodeSet::kFragment);
        pointer = size();
        break;
    }
    // Pointer positions at or past the end stop the parse after the state that reached them.
    if (pointer >= size()) break;
  }
  return {};
}

Result<Url> parse_url(std::string_view input, const Url* base) {
  Url url;
  Status status = UrlParser(input, base, url, std::nullopt).run();
  // On failure the partly filled Url is discarded.
  if (!status) return status.error();
  return url;
}

Status parse_with_state_override(std::string_view input, Url& url, StateOverride state) {
  // Setters never resolve against a base.
  return UrlParser(input, nullptr, url, state).run();
}

}  // namespace telv_desktop_lib::web
