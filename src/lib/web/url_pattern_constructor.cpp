/*
 * Splits a constructor string into its component pattern texts by decoding it to code points,
 * tokenizing leniently, and walking the tokens through a state machine that runs from init through
 * protocol, authority, identity, host, port, pathname and search to hash. Each component's text
 * runs from the token at component_start_ up to the current token, and change_state stores it in
 * the field of the state being left. When a later token settles what came before, such as ":"
 * after a scheme, rewind returns to the component's start and walks it again in the new state.
 * Tokens inside "{...}" groups are passed over, so delimiters in a group never split a component.
 */
#include "web/url_pattern_constructor.h"

#include <cstddef>
#include <string>
#include <vector>

#include "web/url_pattern_canonicalize.h"
#include "web/url_pattern_component.h"
#include "web/url_pattern_tokenizer.h"
#include "web/utf8.h"

namespace telv_desktop_lib::web::urlpattern {
namespace {

enum class State {
  kInit,
  kProtocol,
  kAuthority,
  kUsername,
  kPassword,
  kHostname,
  kPort,
  kPathname,
  kSearch,
  kHash,
  kDone,
};

class ConstructorStringParser {
 public:
  ConstructorStringParser(std::u32string input, std::vector<Token> tokens)
      : input_(std::move(input)), tokens_(std::move(tokens)) {}

  // Each pass resets token_increment_ to 1; change_state and rewind set it to 0, so the token they
  // leave at token_index_ is examined on the next pass instead of skipped.
  Result<UrlPatternInit> run() {
    while (token_index_ < tokens_.size()) {
      token_increment_ = 1;
      if (tokens_[token_index_].type == TokenType::kEnd) {
        if (state_ == State::kInit) {
          // No scheme: the whole text is a relative pathname, search or hash.
          rewind();
          if (is_hash_prefix()) {
            change_state(State::kHash, 1);
          } else if (is_search_prefix()) {
            change_state(State::kSearch, 1);
          } else {
            change_state(State::kPathname, 0);
          }
          token_index_ += token_increment_;
          continue;
        }
        if (state_ == State::kAuthority) {
          rewind_and_set_state(State::kHostname);
          token_index_ += token_increment_;
          continue;
        }
        // Records the last component's text, which ends at the end token's index.
        change_state(State::kDone, 0);
        break;
      }
      if (tokens_[token_index_].type == TokenType::kOpen) {
        ++group_depth_;
        token_index_ += token_increment_;
        continue;
      }
      // The closing token of a group is not skipped: it falls through to step after the depth
      // drops.
      if (group_depth_ > 0) {
        if (tokens_[token_index_].type == TokenType::kClose) {
          --group_depth_;
        } else {
          token_index_ += token_increment_;
          continue;
        }
      }
      if (Status s = step(); !s) return s.error();
      token_index_ += token_increment_;
    }
    if (result_.hostname && !result_.port) result_.port = "";
    return std::move(result_);
  }

 private:
  Status step() {
    switch (state_) {
      case State::kInit:
        // The whole scheme is walked again in the protocol state from the first token, up to this
        // same ":".
        if (is_protocol_suffix()) rewind_and_set_state(State::kProtocol);
        break;
      case State::kProtocol:
        if (is_protocol_suffix()) {
          Result<Component> protocol =
              Component::compile(make_component_string(), canonicalize_protocol, kDefaultOptions);
          if (!protocol) {
            return make_error("invalid protocol pattern \"" + make_component_string() +
                              "\": " + protocol.error().message);
          }
          protocol_is_special_ = protocol->matches_special_scheme();
          State next = State::kPathname;
          std::size_t skip = 1;
          // "//" after ":" leads to the authority and skips all three tokens. A special scheme
          // without slashes, as in "https:a.com", still goes to the authority, skipping only the
          // ":". Any other scheme, as in "data:text", goes straight to the pathname.
          if (next_is_authority_slashes()) {
            next = State::kAuthority;
            skip = 3;
          } else if (protocol_is_special_) {
            next = State::kAuthority;
          }
          change_state(next, skip);
        }
        break;
      case State::kAuthority:
        // The authority state only looks ahead. An "@" means the text from its start holds a
        // username, and a path, search or hash start first means it is all host; either way it is
        // walked again from the start.
        if (is_identity_terminator()) {
          rewind_and_set_state(State::kUsername);
        } else if (is_pathname_start() || is_search_prefix() || is_hash_prefix()) {
          rewind_and_set_state(State::kHostname);
        }
        break;
      case State::kUsername:
        if (is_password_prefix()) {
          change_state(State::kPassword, 1);
        } else if (is_identity_terminator()) {
          change_state(State::kHostname, 1);
        }
        break;
      case State::kPassword:
        if (is_identity_terminator()) change_state(State::kHostname, 1);
        break;
      case State::kHostname:
        // Brackets are counted so the ":" inside "[::1]" is not read as the port prefix.
        if (is_char(token_index_, "[")) {
          ++ipv6_bracket_depth_;
        } else if (is_char(token_index_, "]")) {
          --ipv6_bracket_depth_;
        } else if (is_port_prefix() && ipv6_bracket_depth_ == 0) {
          change_state(State::kPort, 1);
        } else if (is_pathname_start()) {
          // The skip is 0 so the "/" stays the first character of the pathname.
          change_state(State::kPathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::kSearch, 1);
        } else if (is_hash_prefix()) {
          change_state(State::kHash, 1);
        }
        break;
      case State::kPort:
        if (is_pathname_start()) {
          change_state(State::kPathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::kSearch, 1);
        } else if (is_hash_prefix()) {
          change_state(State::kHash, 1);
        }
        break;
      case State::kPathname:
        if (is_search_prefix()) {
          change_state(State::kSearch, 1);
        } else if (is_hash_prefix()) {
          change_state(State::kHash, 1);
        }
        break;
      case State::kSearch:
        if (is_hash_prefix()) change_state(State::kHash, 1);
        break;
      case State::kHash:
      case State::kDone:
        break;
    }
    return {};
  }

  // Null for states that hold no component, so leaving them records nothing.
  std::optional<std::string>* field(State state) {
    switch (state) {
      case State::kProtocol:
        return &result_.protocol;
      case State::kUsername:
        return &result_.username;
      case State::kPassword:
        return &result_.password;
      case State::kHostname:
        return &result_.hostname;
      case State::kPort:
        return &result_.port;
      case State::kPathname:
        return &result_.pathname;
      case State::kSearch:
        return &result_.search;
      case State::kHash:
        return &result_.hash;
      case State::kInit:
      case State::kAuthority:
      case State::kDone:
        break;
    }
    return nullptr;
  }

  // Relies on the order in which State's enumerators are declared.
  static bool before(State state, State limit) {
    return static_cast<int>(state) < static_cast<int>(limit);
  }

  void change_state(State new_state, std::size_t skip) {
    if (std::optional<std::string>* f = field(state_)) *f = make_component_string();
    if (state_ != State::kInit && new_state != State::kDone) {
      // Components skipped over on the way to a later one are empty, not wildcards.
      if (before(state_, State::kHostname) && !before(new_state, State::kPort) &&
          !result_.hostname) {
        result_.hostname = "";
      }
      if (before(state_, State::kPathname) && !before(new_state, State::kSearch) &&
          !result_.pathname) {
        result_.pathname = protocol_is_special_ ? "/" : "";
      }
      if (before(state_, State::kSearch) && new_state == State::kHash && !result_.search) {
        result_.search = "";
      }
    }
    state_ = new_state;
    token_index_ += skip;
    component_start_ = token_index_;
    token_increment_ = 0;
  }

  void rewind() {
    token_index_ = component_start_;
    token_increment_ = 0;
  }
  void rewind_and_set_state(State state) {
    rewind();
    state_ = state;
  }

  // Indexes past the end read as the last token.
  const Token& safe_token(std::size_t index) const {
    return index < tokens_.size() ? tokens_[index] : tokens_.back();
  }

  // A plain character of the given value: not a modifier, name or group.
  bool is_char(std::size_t index, std::string_view value) const {
    const Token& token = safe_token(index);
    if (token.value != value) return false;
    return token.type == TokenType::kChar || token.type == TokenType::kEscapedChar ||
           token.type == TokenType::kInvalidChar;
  }
  bool is_protocol_suffix() const { return is_char(token_index_, ":"); }
  bool next_is_authority_slashes() const {
    return is_char(token_index_ + 1, "/") && is_char(token_index_ + 2, "/");
  }
  bool is_identity_terminator() const { return is_char(token_index_, "@"); }
  bool is_password_prefix() const { return is_char(token_index_, ":"); }
  bool is_port_prefix() const { return is_char(token_index_, ":"); }
  bool is_pathname_start() const { return is_char(token_index_, "/"); }
  bool is_hash_prefix() const { return is_char(token_index_, "#"); }
  bool is_search_prefix() const {
    if (is_char(token_index_, "?")) return true;
    // A "?" of another token type, such as a modifier token, starts the search unless it follows
    // something it can modify.
    if (tokens_[token_index_].value != "?") return false;
    // A "?" modifier after a name, group or wildcard is that one's modifier.
    if (token_index_ == 0) return true;
    const TokenType previous = safe_token(token_index_ - 1).type;
    return previous != TokenType::kName && previous != TokenType::kRegexp &&
           previous != TokenType::kClose && previous != TokenType::kAsterisk;
  }

  // Token indexes are positions in input_'s code points, so the slice is cut from the decoded text
  // and then encoded back to UTF-8.
  std::string make_component_string() const {
    const std::size_t end = tokens_[token_index_].index;
    const std::size_t start = safe_token(component_start_).index;
    return encode_utf8(std::u32string_view(input_).substr(start, end - start));
  }

  std::u32string input_;
  std::vector<Token> tokens_;
  UrlPatternInit result_;
  // The token index where the current component's text begins.
  std::size_t component_start_ = 0;
  std::size_t token_index_ = 0;
  std::size_t token_increment_ = 1;
  // How many "{" groups are open; while it is above 0, tokens do not change the state.
  std::size_t group_depth_ = 0;
  int ipv6_bracket_depth_ = 0;  // goes below 0 on a stray "]"
  bool protocol_is_special_ = false;
  State state_ = State::kInit;
};

}  // namespace

// Only the protocol compile in run can fail; the other components stay uncompiled text.
Result<UrlPatternInit> parse_constructor_string(std::string_view input) {
  std::u32string code_points = decode_utf8(input);
  Result<std::vector<Token>> tokens = tokenize(code_points, TokenizePolicy::kLenient);
  return ConstructorStringParser(std::move(code_points), std::move(*tokens)).run();
}

}  // namespace telv_desktop_lib::web::urlpattern
