/*
 * Parses one component's pattern text into parts and turns parts back into text. PatternParser
 * consumes strictly tokenized input, gathering consecutive literal characters in
 * pending_fixed_value_. That text is encoded by the component's callback and flushed as one
 * fixed-text part before each group part and at the end. Group parts take an optional prefix,
 * name, regexp or wildcard, suffix and modifier, and unnamed ones get the numeric names 0, 1, 2 in
 * order. generate_regexp builds the anchored ICU regexp from the parts, and
 * generate_pattern_string writes the normalized pattern text, adding braces or escapes where
 * re-parsing the plain form would read differently.
 */
#include "web/url_pattern_parser.h"

#include <algorithm>
#include <cstddef>

#include "web/url_pattern_tokenizer.h"
#include "web/utf8.h"

namespace telv_desktop_lib::web::urlpattern {
namespace {

constexpr std::string_view kFullWildcardRegexp = ".*";

// Works byte by byte; bytes of multibyte UTF-8 sequences are never in the set, so they pass
// unchanged.
std::string escape_regexp_string(std::string_view input) {
  std::string result;
  for (const char c : input) {
    if (std::string_view(".+*?^${}()[]|/\\").find(c) != std::string_view::npos) result += '\\';
    result += c;
  }
  return result;
}

// The standard's text of a segment wildcard, which is how part types are told apart.
std::string segment_wildcard_regexp(const Options& options) {
  const std::string delimiter =
      options.delimiter == '\0' ? "" : escape_regexp_string(std::string(1, options.delimiter));
  // For example, the pathname options give "[^\/]+?", the hostname options "[^\.]+?", and no
  // delimiter "[^]+?".
  return "[^" + delimiter + "]+?";
}

// ICU reads "[^]" as an unclosed class, so with no delimiter say "any code point" its way.
std::string icu_segment_wildcard_regexp(const Options& options) {
  return options.delimiter == '\0' ? "[\\s\\S]+?" : segment_wildcard_regexp(options);
}

std::string_view modifier_text(Modifier modifier) {
  switch (modifier) {
    case Modifier::kZeroOrMore:
      return "*";
    case Modifier::kOptional:
      return "?";
    case Modifier::kOneOrMore:
      return "+";
    case Modifier::kNone:
      break;
  }
  return "";
}

char32_t first_code_point(std::string_view text) {
  const std::u32string decoded = decode_utf8(text);
  return decoded.empty() ? 0 : decoded.front();
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

class PatternParser {
 public:
  PatternParser(std::vector<Token> tokens, const Options& options, EncodingCallback encode)
      : tokens_(std::move(tokens)),
        options_(options),
        encode_(encode),
        segment_wildcard_(segment_wildcard_regexp(options)) {}

  // A leading char token becomes the part's prefix only if it equals options_.prefix. With
  // pathname options, "/:id" gives a part with prefix "/", while "a:id" sends "a" to the fixed
  // text.
  Result<std::vector<Part>> run() {
    while (index_ < tokens_.size()) {
      const Token* char_token = try_consume(TokenType::kChar);
      const Token* name_token = try_consume(TokenType::kName);
      const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
      if (name_token != nullptr || regexp_or_wildcard != nullptr) {
        std::string prefix = char_token != nullptr ? char_token->value : "";
        if (!prefix.empty() && prefix != std::string(1, options_.prefix)) {
          pending_fixed_value_ += prefix;
          prefix.clear();
        }
        if (Status s = maybe_add_pending_fixed_value(); !s) return s.error();
        const Token* modifier = try_consume_modifier();
        if (Status s = add_part(prefix, name_token, regexp_or_wildcard, "", modifier); !s) {
          return s.error();
        }
        continue;
      }
      // A char token that starts no group part is plain text, as is an escaped char.
      const Token* fixed = char_token;
      if (fixed == nullptr) fixed = try_consume(TokenType::kEscapedChar);
      if (fixed != nullptr) {
        pending_fixed_value_ += fixed->value;
        continue;
      }
      // Inside "{...}", all literal text before the name or regexp is the prefix and all literal
      // text after it is the suffix, and a "}" must follow.
      if (try_consume(TokenType::kOpen) != nullptr) {
        const std::string prefix = consume_text();
        name_token = try_consume(TokenType::kName);
        regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
        const std::string suffix = consume_text();
        if (Status s = consume_required(TokenType::kClose); !s) return s.error();
        const Token* modifier = try_consume_modifier();
        if (Status s = add_part(prefix, name_token, regexp_or_wildcard, suffix, modifier); !s) {
          return s.error();
        }
        continue;
      }
      // Anything else must be the end token, so a stray modifier or "}" fails here after the fixed
      // text is flushed.
      if (Status s = maybe_add_pending_fixed_value(); !s) return s.error();
      if (Status s = consume_required(TokenType::kEnd); !s) return s.error();
    }
    return std::move(parts_);
  }

 private:
  const Token* try_consume(TokenType type) {
    if (tokens_[index_].type != type) return nullptr;
    return &tokens_[index_++];
  }
  // A "*" right after a part is read as its modifier, not as a new wildcard.
  const Token* try_consume_modifier() {
    const Token* token = try_consume(TokenType::kOtherModifier);
    return token != nullptr ? token : try_consume(TokenType::kAsterisk);
  }
  const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
    const Token* token = try_consume(TokenType::kRegexp);
    // A wildcard is taken only without a name, so ":id*" is ":id" with a zero-or-more modifier.
    if (name_token == nullptr && token == nullptr) token = try_consume(TokenType::kAsterisk);
    return token;
  }
  Status consume_required(TokenType type) {
    if (try_consume(type) != nullptr) return {};
    const Token& found = tokens_[index_];
    // The position in the error is the token's code point index in the decoded input.
    const std::string at = " at " + std::to_string(found.index);
    if (type == TokenType::kClose) return make_error("expected \"}\"" + at);
    return make_error("unexpected \"" + found.value + "\"" + at);
  }
  std::string consume_text() {
    std::string result;
    for (;;) {
      const Token* token = try_consume(TokenType::kChar);
      if (token == nullptr) token = try_consume(TokenType::kEscapedChar);
      if (token == nullptr) return result;
      result += token->value;
    }
  }

  Status maybe_add_pending_fixed_value() {
    if (pending_fixed_value_.empty()) return {};
    Result<std::string> encoded = encode_(pending_fixed_value_);
    if (!encoded) return encoded.error();
    pending_fixed_value_.clear();
    parts_.push_back({PartType::kFixedText, std::move(*encoded), Modifier::kNone, "", "", ""});
    return {};
  }

  Status add_part(const std::string& prefix, const Token* name_token,
                  const Token* regexp_or_wildcard, const std::string& suffix,
                  const Token* modifier_token) {
    Modifier modifier = Modifier::kNone;
    if (modifier_token != nullptr) {
      if (modifier_token->value == "?") modifier = Modifier::kOptional;
      if (modifier_token->value == "*") modifier = Modifier::kZeroOrMore;
      if (modifier_token->value == "+") modifier = Modifier::kOneOrMore;
    }
    // A group with neither a name, a regexp nor a modifier is plain text, so "{abc}" parses the
    // same as "abc".
    if (name_token == nullptr && regexp_or_wildcard == nullptr && modifier == Modifier::kNone) {
      pending_fixed_value_ += prefix;
      return {};
    }
    if (Status s = maybe_add_pending_fixed_value(); !s) return s;
    if (name_token == nullptr && regexp_or_wildcard == nullptr) {
      // A "{...}" group of plain text with a modifier; it has no suffix.
      if (prefix.empty()) return {};
      Result<std::string> encoded = encode_(prefix);
      if (!encoded) return encoded.error();
      parts_.push_back({PartType::kFixedText, std::move(*encoded), modifier, "", "", ""});
      return {};
    }
    std::string regexp_value;
    if (regexp_or_wildcard == nullptr) {
      regexp_value = segment_wildcard_;
    } else if (regexp_or_wildcard->type == TokenType::kAsterisk) {
      regexp_value = kFullWildcardRegexp;
    } else {
      regexp_value = regexp_or_wildcard->value;
    }
    PartType type = PartType::kRegexp;
    // The regexp is compared as text, so a custom "(.*)" becomes a full wildcard and the segment
    // wildcard's own text a segment wildcard; both keep an empty value.
    if (regexp_value == segment_wildcard_) {
      type = PartType::kSegmentWildcard;
      regexp_value.clear();
    } else if (regexp_value == kFullWildcardRegexp) {
      type = PartType::kFullWildcard;
      regexp_value.clear();
    }
    // The counter advances only for unnamed parts, so "(a):x(b)" names its groups "0", "x" and
    // "1".
    std::string name =
        name_token != nullptr ? name_token->value : std::to_string(next_numeric_name_++);
    if (std::any_of(parts_.begin(), parts_.end(), [&](const Part& p) { return p.name == name; })) {
      return make_error("duplicate group name \"" + name + "\"");
    }
    Result<std::string> encoded_prefix = encode_(prefix);
    if (!encoded_prefix) return encoded_prefix.error();
    Result<std::string> encoded_suffix = encode_(suffix);
    if (!encoded_suffix) return encoded_suffix.error();
    parts_.push_back({type, std::move(regexp_value), modifier, std::move(name),
                      std::move(*encoded_prefix), std::move(*encoded_suffix)});
    return {};
  }

  std::vector<Token> tokens_;
  Options options_;
  EncodingCallback encode_;
  std::string segment_wildcard_;
  std::vector<Part> parts_;
  std::string pending_fixed_value_;
  std::size_t index_ = 0;
  std::size_t next_numeric_name_ = 0;
};

}  // namespace

// "/" and "." are not escaped, since they are not pattern syntax.
std::string escape_pattern_string(std::string_view input) {
  std::string result;
  for (const char c : input) {
    if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos) result += '\\';
    result += c;
  }
  return result;
}

Result<std::vector<Part>> parse_pattern_string(std::string_view input, const Options& options,
                                               EncodingCallback encode) {
  Result<std::vector<Token>> tokens = tokenize(decode_utf8(input), TokenizePolicy::kStrict);
  if (!tokens) return tokens.error();
  return PatternParser(std::move(*tokens), options, encode).run();
}

std::string generate_regexp(const std::vector<Part>& parts, const Options& options) {
  std::string result = "^";
  for (const Part& part : parts) {
    const std::string_view modifier = modifier_text(part.modifier);
    if (part.type == PartType::kFixedText) {
      if (part.modifier == Modifier::kNone) {
        // Fixed "a.b" becomes "a\.b", and fixed "ab" with "?" becomes "(?:ab)?".
        result += escape_regexp_string(part.value);
      } else {
        result += "(?:" + escape_regexp_string(part.value) + ")";
        result += modifier;
      }
      continue;
    }
    std::string regexp = part.value;
    if (part.type == PartType::kSegmentWildcard) regexp = icu_segment_wildcard_regexp(options);
    if (part.type == PartType::kFullWildcard) regexp = kFullWildcardRegexp;
    // With an empty modifier or "?", the group captures one match. With "+" or "*" the capture
    // wraps all repetitions, as in "((?:x)+)".
    const bool single = part.modifier == Modifier::kNone || part.modifier == Modifier::kOptional;
    if (part.prefix.empty() && part.suffix.empty()) {
      if (single) {
        result += "(" + regexp + ")";
        result += modifier;
      } else {
        result += "((?:" + regexp + ")";
        result += modifier;
        result += ")";
      }
      continue;
    }
    const std::string prefix = escape_regexp_string(part.prefix);
    const std::string suffix = escape_regexp_string(part.suffix);
    if (single) {
      // With pathname options, ":id?" after "/" becomes "(?:\/([^\/]+?))?".
      result += "(?:" + prefix + "(" + regexp + ")" + suffix + ")";
      result += modifier;
      continue;
    }
    // Repeated with a prefix or suffix: the separators sit between the repetitions.
    result += "(?:" + prefix + "((?:" + regexp + ")(?:" + suffix + prefix + "(?:" + regexp +
              "))*)" + suffix + ")";
    // The "+" case needs no modifier because the inner group already repeats; "*" only makes the
    // whole match optional.
    if (part.modifier == Modifier::kZeroOrMore) result += "?";
  }
  return result + "$";
}

std::string generate_pattern_string(const std::vector<Part>& parts, const Options& options) {
  const std::string options_prefix = options.prefix == '\0' ? "" : std::string(1, options.prefix);
  std::string result;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    const Part* previous = i > 0 ? &parts[i - 1] : nullptr;
    const Part* next = i + 1 < parts.size() ? &parts[i + 1] : nullptr;
    const std::string_view modifier = modifier_text(part.modifier);
    if (part.type == PartType::kFixedText) {
      if (part.modifier == Modifier::kNone) {
        result += escape_pattern_string(part.value);
      } else {
        result += "{" + escape_pattern_string(part.value) + "}";
        result += modifier;
      }
      continue;
    }
    // Generated names start with a digit, so they are not written back as ":name".
    const bool custom_name = !is_ascii_digit(part.name.front());
    bool needs_grouping =
        !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options_prefix);
    // Writing ":id" directly before text that starts with a name character would lengthen the
    // name, as ":id" then "x" would read as ":idx". Writing it before an unnamed group would make
    // that group's regexp belong to ":id". Either case gets braces.
    if (!needs_grouping && custom_name && part.type == PartType::kSegmentWildcard &&
        part.modifier == Modifier::kNone && next != nullptr && next->prefix.empty() &&
        next->suffix.empty()) {
      // ":id" followed by text that could continue the name, or by an unnamed group.
      if (next->type == PartType::kFixedText) {
        needs_grouping = is_valid_name_code_point(first_code_point(next->value), false);
      } else {
        needs_grouping = is_ascii_digit(next->name.front());
      }
    }
    // A part with no prefix after fixed text ending in the prefix character is braced, as in
    // "/{:id}", so re-parsing keeps the "/" in the fixed text instead of the part's prefix.
    if (!needs_grouping && part.prefix.empty() && previous != nullptr &&
        previous->type == PartType::kFixedText && options.prefix != '\0' &&
        !previous->value.empty() && previous->value.back() == options.prefix) {
      needs_grouping = true;
    }
    if (needs_grouping) result += "{";
    result += escape_pattern_string(part.prefix);
    if (custom_name) result += ":" + part.name;
    if (part.type == PartType::kRegexp) {
      result += "(" + part.value + ")";
    } else if (part.type == PartType::kSegmentWildcard && !custom_name) {
      result += "(" + segment_wildcard_regexp(options) + ")";
    } else if (part.type == PartType::kFullWildcard) {
      // "*" is written only where re-parsing cannot take it as the previous part's modifier; after
      // an unmodified group part it becomes "(.*)".
      if (!custom_name &&
          (previous == nullptr || previous->type == PartType::kFixedText ||
           previous->modifier != Modifier::kNone || needs_grouping || !part.prefix.empty())) {
        result += "*";
      } else {
        result += "(" + std::string(kFullWildcardRegexp) + ")";
      }
    }
    // A suffix starting with a name character is escaped with a backslash so it does not extend
    // the name, as in "{:id\x}".
    if (part.type == PartType::kSegmentWildcard && custom_name && !part.suffix.empty() &&
        is_valid_name_code_point(first_code_point(part.suffix), false)) {
      result += "\\";
    }
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) result += "}";
    // The modifier goes after the closing brace, so it applies to the whole group.
    result += modifier;
  }
  return result;
}

}  // namespace telv_desktop_lib::web::urlpattern
