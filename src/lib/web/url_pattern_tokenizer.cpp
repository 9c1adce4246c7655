/*
 * Splits a URL pattern, given as code points, into a flat list of tokens that always ends in an
 * end token. Tokenizer walks the input with two cursors: index_ marks where the current token
 * starts, and next_index_ is the read head that get_next advances, leaving the last code point
 * read in code_point_. run dispatches on the first code point of each token. Every add call
 * records a token at index_, encodes the chosen slice as UTF-8 and moves index_ to where the next
 * token starts. Errors go through tokenizing_error: under the strict policy it stores a message in
 * error_ and run stops; under the lenient policy it emits an invalid-char token and the scan goes
 * on.
 */
#include "web/url_pattern_tokenizer.h"

#include <unicode/uchar.h>

#include "web/utf8.h"

namespace telv_desktop_lib::web::urlpattern {
namespace {

class Tokenizer {
 public:
  // input_ is only a view, so the caller's code points must outlive the Tokenizer; tokenize keeps
  // both within one call.
  Tokenizer(std::u32string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  // Each branch must move index_ past at least one code point or the loop never ends; add does
  // this by setting index_ to next_position.
  Result<std::vector<Token>> run() {
    while (index_ < input_.size()) {
      seek_and_get_next(index_);
      switch (code_point_) {
        case U'*':
          add_default(TokenType::kAsterisk);
          break;
        case U'+':
        case U'?':
          add_default(TokenType::kOtherModifier);
          break;
        case U'\\':
          if (!escaped_char()) return make_error(error_);
          break;
        case U'{':
          add_default(TokenType::kOpen);
          break;
        case U'}':
          add_default(TokenType::kClose);
          break;
        case U':':
          if (!name()) return make_error(error_);
          break;
        case U'(':
          if (!regexp()) return make_error(error_);
          break;
        default:
          add_default(TokenType::kChar);
      }
    }
    // The end token has an empty value and sits at the input length, e.g. input "a" gives kChar
    // "a" at 0 and then kEnd at 1.
    add_default_length(TokenType::kEnd, index_, index_);
    return std::move(tokens_);
  }

 private:
  // There is no bounds check, so callers reach this only while next_index_ is below input_.size().
  void get_next() { code_point_ = input_[next_index_++]; }
  void seek_and_get_next(std::size_t index) {
    next_index_ = index;
    get_next();
  }

  // The token's index is index_ taken before the move, so it is where the token starts (the ":" or
  // "("), while its value may start later.
  void add(TokenType type, std::size_t next_position, std::size_t value_position,
           std::size_t value_length) {
    tokens_.push_back({type, index_, encode_utf8(input_.substr(value_position, value_length))});
    index_ = next_position;
  }
  void add_default_length(TokenType type, std::size_t next_position, std::size_t value_position) {
    add(type, next_position, value_position, next_position - value_position);
  }
  // A one-code-point token runs from index_ up to next_index_, which seek_and_get_next left just
  // past it.
  void add_default(TokenType type) { add_default_length(type, next_index_, index_); }

  // False when the policy is strict: the error is then in error_.
  bool tokenizing_error(std::string_view reason, std::size_t next_position,
                        std::size_t value_position) {
    if (policy_ == TokenizePolicy::kStrict) {
      error_ = std::string(reason) + " at " + std::to_string(index_);
      return false;
    }
    // Under the lenient policy the invalid-char token covers value_position up to next_position,
    // and scanning resumes at next_position.
    add_default_length(TokenType::kInvalidChar, next_position, value_position);
    return true;
  }

  bool escaped_char() {
    // index_ is the backslash; if it is the last code point there is nothing to escape. input_ is
    // non-empty here because run only enters with index_ below the size, so size() - 1 cannot
    // wrap.
    if (index_ == input_.size() - 1) {
      return tokenizing_error("trailing backslash", next_index_, index_);
    }
    // The value is the single code point after the backslash, while the index stays on the
    // backslash: "\a" at 0 gives kEscapedChar "a" at 0, and index_ becomes 2.
    const std::size_t escaped_index = next_index_;
    get_next();
    add_default_length(TokenType::kEscapedChar, next_index_, escaped_index);
    return true;
  }

  bool name() {
    // The scan starts just after the ":"; only the first code point is tested with the start
    // rules, the rest with the continue rules.
    std::size_t position = next_index_;
    const std::size_t start = position;
    while (position < input_.size()) {
      seek_and_get_next(position);
      // On a code point that cannot be part of a name, position stays on it, so that code point
      // starts the next token.
      if (!is_valid_name_code_point(code_point_, position == start)) break;
      position = next_index_;
    }
    // position equal to start means no name code point followed, e.g. ":/" under the lenient
    // policy gives an invalid-char token for the ":" alone, then "/" as a char.
    if (position <= start) return tokenizing_error("missing group name", start, index_);
    add_default_length(TokenType::kName, position, start);
    return true;
  }

  bool regexp() {
    // depth counts the opening "(" already consumed, so it reaches 0 exactly at the matching ")".
    std::size_t depth = 1;
    std::size_t position = next_index_;
    const std::size_t start = position;
    const char* failure = nullptr;
    while (position < input_.size()) {
      seek_and_get_next(position);
      if (code_point_ > 0x7F) {
        failure = "non-ASCII character in regexp group";
        break;
      }
      // Only the code point right after the opening "(" is tested for "?"; nested groups are
      // checked further down.
      if (position == start && code_point_ == U'?') {
        failure = "regexp group starts with \"?\"";
        break;
      }
      if (code_point_ == U'\\') {
        // A backslash as the last code point leaves nothing to escape; otherwise the escaped code
        // point is consumed as it is, so "\)" never closes the group.
        if (position == input_.size() - 1) {
          failure = "trailing backslash in regexp group";
          break;
        }
        get_next();
        if (code_point_ > 0x7F) {
          failure = "non-ASCII character in regexp group";
          break;
        }
        position = next_index_;
        continue;
      }
      if (code_point_ == U')') {
        if (--depth == 0) {
          position = next_index_;
          break;
        }
      } else if (code_point_ == U'(') {
        ++depth;
        // A nested "(" must be followed by "?". The code point after it is peeked and next_index_
        // is restored, so the loop reads that "?" again as an ordinary character.
        if (position == input_.size() - 1) {
          failure = "unbalanced parenthesis";
          break;
        }
        const std::size_t temporary = next_index_;
        get_next();
        if (code_point_ != U'?') {
          failure = "capturing group inside a regexp group";
          break;
        }
        next_index_ = temporary;
      }
      position = next_index_;
    }
    // The input ran out before the matching ")".
    if (failure == nullptr && depth != 0) failure = "unbalanced parenthesis";
    // Here `position` is just past the closing ")".
    if (failure == nullptr && position - start == 1) failure = "empty regexp group";
    // On failure the lenient invalid-char token covers only the opening "(", and scanning resumes
    // right after it.
    if (failure != nullptr) return tokenizing_error(failure, start, index_);
    // The value leaves out the closing ")", hence the length position - start - 1: for "(a+)" at
    // 0, start is 1 and position is 4, giving value "a+" and index_ 4.
    add(TokenType::kRegexp, position, start, position - start - 1);
    return true;
  }

  std::u32string_view input_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  std::size_t index_ = 0;
  std::size_t next_index_ = 0;
  char32_t code_point_ = 0;
  std::string error_;
};

}  // namespace

// "$" and "_" are accepted in any place; a first code point otherwise needs ICU's ID_Start, and
// later ones ID_Continue or ZWNJ/ZWJ (U+200C, U+200D).
bool is_valid_name_code_point(char32_t c, bool first) {
  const auto cp = static_cast<UChar32>(c);
  if (c == U'$' || c == U'_') return true;
  if (first) return u_hasBinaryProperty(cp, UCHAR_ID_START);
  return c == U'\u200C' || c == U'\u200D' || u_hasBinaryProperty(cp, UCHAR_ID_CONTINUE);
}

// A fresh Tokenizer is used for each call, since its cursors and token list are only ever filled
// once.
Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

}  // namespace telv_desktop_lib::web::urlpattern
