/*
 * Implements the URL host parser. Bracketed input goes to the IPv6 parser and is reserialized in
 * compressed form. Hosts of non-special URLs are only checked for forbidden code points and
 * percent-encoded. Other hosts are percent-decoded, mapped to ASCII through ICU's UTS #46
 * processing (or plain lower-casing when that gives the same result), checked for forbidden domain
 * code points, and reparsed as IPv4 when the last label is numeric. Every result is a Host whose
 * text is already serialized, and the ICU handle is created once and shared by all calls.
 */
#include "web/host.h"

#include <unicode/uidna.h>

#include <array>
#include <cstdint>
#include <optional>

#include "web/percent_encode.h"
#include "web/utf8.h"

namespace telv_desktop_lib::web {
namespace {

constexpr std::string_view kInvalidHost = "invalid URL: invalid host";
constexpr std::string_view kInvalidIpv4 = "invalid URL: invalid IPv4 address";
constexpr std::string_view kInvalidIpv6 = "invalid URL: invalid IPv6 address";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The explicit length of 17 is needed because the list starts with a NUL byte; constructing from
// the literal alone would stop there and leave the view empty.
constexpr std::string_view kForbiddenHostCodePoints{"\0\t\n\r #/:<>?@[\\]^|", 17};

bool is_forbidden_host_code_point(char c) {
  return kForbiddenHostCodePoints.find(c) != std::string_view::npos;
}

// Also every C0 control, "%" and DEL; looked up once per byte of every host.
constexpr std::array<bool, 256> kForbiddenDomainCodePoints = [] {
  // Built at compile time, so each lookup is one array index instead of a search of the string.
  std::array<bool, 256> table{};
  for (int b = 0; b < 0x20; ++b) table[b] = true;
  for (char c : kForbiddenHostCodePoints) table[static_cast<unsigned char>(c)] = true;
  table['%'] = true;
  table[0x7F] = true;
  return table;
}();

bool is_forbidden_domain_code_point(char c) {
  return kForbiddenDomainCodePoints[static_cast<unsigned char>(c)];
}

// An IPv4 number in decimal, octal ("0" prefix) or hex ("0x" prefix); an
// empty number after the prefix is 0. Values above 2^32 saturate, which every
// caller rejects anyway.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  // An empty piece fails here, which makes "1..2" an invalid IPv4 address; a bare "0x" is not
  // empty and yields 0.
  if (input.empty()) return std::nullopt;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  // Capping at 2^33 keeps value * 16 + 15 far from uint64 overflow, and any capped value is still
  // above every limit parse_ipv4 accepts, since no number there may reach 2^32.
  constexpr std::uint64_t kSaturated = std::uint64_t{1} << 33;
  std::uint64_t value = 0;
  for (char c : input) {
    const int digit = hex_digit_value(c);
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = value * radix + digit;
    if (value > kSaturated) value = kSaturated;
  }
  return value;
}

// Splits on "." without dropping empty pieces; at most N pieces are
// kept, and `overflow` reports that there were more.
template <std::size_t N>
std::size_t split_on_dots(std::string_view input, std::array<std::string_view, N>& parts,
                          bool& overflow) {
  std::size_t count = 0;
  overflow = false;
  while (true) {
    const std::size_t dot = input.find('.');
    // The limit is checked before storing, so with N = 5 the sixth piece sets `overflow` while
    // "1.2.3.4.5" still fits.
    if (count == N) {
      overflow = true;
      return count;
    }
    parts[count++] = input.substr(0, dot);
    if (dot == std::string_view::npos) return count;
    input.remove_prefix(dot + 1);
  }
}

bool ends_in_a_number(std::string_view input) {
  // One trailing dot is ignored, so "a.1." counts as ending in a number; "." alone does not.
  if (!input.empty() && input.back() == '.') {
    input.remove_suffix(1);
    if (input.empty()) return false;
  }
  const std::size_t dot = input.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
  if (last.empty()) return false;
  bool all_digits = true;
  for (char c : last) all_digits = all_digits && is_digit(c);
  if (all_digits) return true;
  // A hex label counts only when the whole label parses: "foo.0x1f" ends in a number, "foo.0xg"
  // does not. When it does, parse_host hands the host to parse_ipv4, so "foo.1" is an invalid IPv4
  // address rather than a domain.
  return last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') &&
         parse_ipv4_number(last).has_value();
}

Result<Host> parse_ipv4(std::string_view input) {
  std::array<std::string_view, 5> parts;
  bool overflow = false;
  std::size_t count = split_on_dots(input, parts, overflow);
  // A trailing dot is allowed: drop its empty piece.
  if (!overflow && count > 1 && parts[count - 1].empty()) --count;
  if (overflow || count > 4) return make_error(std::string(kInvalidIpv4));
  std::array<std::uint64_t, 4> numbers{};
  for (std::size_t i = 0; i < count; ++i) {
    const auto number = parse_ipv4_number(parts[i]);
    if (!number) return make_error(std::string(kInvalidIpv4));
    numbers[i] = *number;
  }
  // Every piece but the last must fit in one byte.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return make_error(std::string(kInvalidIpv4));
  }
  // The last piece fills all bytes the earlier pieces left: with 3 pieces it must be below 2^16,
  // with 1 piece below 2^32. "1.65536" passes because 65536 < 2^24.
  if (numbers[count - 1] >= (std::uint64_t{1} << (8 * (5 - count)))) {
    return make_error(std::string(kInvalidIpv4));
  }
  std::uint64_t address = numbers[count - 1];
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));

  Host host{HostKind::kIpv4, {}};
  for (int shift = 24; shift >= 0; shift -= 8) {
    host.text += std::to_string((address >> shift) & 0xFF);
    if (shift > 0) host.text.push_back('.');
  }
  return host;
}

using Ipv6Address = std::array<std::uint16_t, 8>;

// Follows the standard's IPv6 parser: `piece` is the next slot to fill, and `compress` records the
// slot where "::" was seen so that the pieces after it can be moved to the end.
std::optional<Ipv6Address> parse_ipv6_pieces(std::string_view input) {
  Ipv6Address address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  // Returning NUL past the end lets the lookahead read one byte beyond the input without range
  // checks.
  const auto at = [&](std::size_t i) { return i < input.size() ? input[i] : '\0'; };
  const auto eof = [&] { return p >= input.size(); };

  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    // A leading "::" skips slot 0, which stays zero; "::1" stores 1 in slot 1, and the move below
    // carries it to slot 7.
    compress = ++piece;
  }
  while (!eof()) {
    if (piece == 8) return std::nullopt;
    // A colon here is always the second one of a "::", because the colon after a piece is consumed
    // further down.
    if (input[p] == ':') {
      if (compress) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // At most four hex digits are taken; in "12345::" the fifth digit is neither "." nor ":" and
    // fails below.
    while (length < 4 && !eof() && hex_digit_value(input[p]) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_digit_value(input[p]));
      ++p;
      ++length;
    }
    if (!eof() && input[p] == '.') {
      // An embedded IPv4 address fills the last two pieces.
      if (length == 0) return std::nullopt;
      // The digits already read as hex are read again as the first decimal number of an IPv4
      // address.
      p -= length;
      // An embedded IPv4 address needs two free slots, so it cannot start after slot 6.
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (!eof()) {
        std::optional<unsigned> part;
        if (numbers_seen > 0) {
          if (input[p] == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (eof() || !is_digit(input[p])) return std::nullopt;
        while (!eof() && is_digit(input[p])) {
          const unsigned digit = static_cast<unsigned>(input[p] - '0');
          if (!part) {
            part = digit;
          } else if (*part == 0) {
            return std::nullopt;
          } else {
            part = *part * 10 + digit;
          }
          if (*part > 255) return std::nullopt;
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *part);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (!eof() && input[p] == ':') {
      ++p;
      // A single trailing colon, as in "1:", fails.
      if (eof()) return std::nullopt;
    } else if (!eof()) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // For "1::2", slot 0 holds 1, compress is 2 and slot 2 holds 2; one swap moves 2 to slot 7,
    // giving 1:0:0:0:0:0:0:2. Without "::", all eight slots must have been filled.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

// Lower-case hex pieces, the first longest run of two or more zero pieces
// written as "::".
std::string serialize_ipv6(const Ipv6Address& address) {
  std::optional<std::size_t> compress;
  // Starting at 1 means a lone zero piece is never compressed, and the strict comparison keeps the
  // first of two equally long runs.
  std::size_t best = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t run = 0;
    while (i + run < 8 && address[i + run] == 0) ++run;
    if (run > best) {
      best = run;
      compress = i;
    }
    i += run == 0 ? 1 : run;
  }
  constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  for (std::size_t i = 0; i < 8; ++i) {
    if (compress && i == *compress) {
      // At slot 0 both colons of "::" are written; elsewhere the preceding piece already wrote
      // one. [1,0,0,0,0,0,0,0] serializes as "[1::]".
      out += i == 0 ? "::" : ":";
      i += best - 1;
      continue;
    }
    const std::uint16_t piece = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int digit = (piece >> shift) & 0xF;
      // Leading zero digits are dropped, but the last digit is always written, so a zero piece
      // prints as "0".
      if (digit != 0 || started || shift == 0) {
        out.push_back(kHex[digit]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
  return out;
}

Result<Host> parse_opaque_host(std::string_view input) {
  for (char c : input) {
    if (is_forbidden_host_code_point(c)) return make_error(std::string(kInvalidHost));
  }
  // Empty input is a valid empty host here, unlike the domain path, which rejects it.
  Host host{input.empty() ? HostKind::kEmpty : HostKind::kOpaque, {}};
  append_percent_encoded(host.text, input, EncodeSet::kC0Control);
  return host;
}

const UIDNA* uts46() {
  // The handle is created once, on first use, by a function-local static; if ICU fails to open it,
  // nullptr is kept and every later conversion fails.
  static const UIDNA* const idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    const UIDNA* handle =
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                            UIDNA_NONTRANSITIONAL_TO_UNICODE,
                        &status);
    return U_SUCCESS(status) ? handle : nullptr;
  }();
  return idna;
}

// UTS #46 ToASCII with CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength
// off: ICU always checks hyphens and lengths, so those errors are dropped.
std::optional<std::string> uts46_to_ascii(const std::string& domain) {
  const UIDNA* idna = uts46();
  if (idna == nullptr) return std::nullopt;
  constexpr std::uint32_t kIgnoredErrors =
      UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
      UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  // The first attempt guesses the output size; on U_BUFFER_OVERFLOW_ERROR ICU reports the needed
  // length, and the second attempt uses exactly that much.
  std::string out(domain.size() + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                               static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    // Any processing error other than the ignored hyphen and length errors makes the host invalid.
    if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return std::nullopt;
}

// Plain ASCII without any "xn--" label maps to its lower-case form under
// UTS #46, so ICU is only needed for the rest.
bool needs_idna(std::string_view domain) {
  for (std::size_t i = 0; i < domain.size(); ++i) {
    if (static_cast<unsigned char>(domain[i]) >= 0x80) return true;
    // "xn--" is matched case-insensitively on its letters, only at the start of a label, because
    // such a label must be checked as Punycode.
    const bool label_start = i == 0 || domain[i - 1] == '.';
    if (label_start && domain.size() - i >= 4 && to_lower(domain[i]) == 'x' &&
        to_lower(domain[i + 1]) == 'n' && domain[i + 2] == '-' && domain[i + 3] == '-') {
      return true;
    }
  }
  return false;
}

}  // namespace

Result<Host> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    // "[" alone fails the size check.
    if (input.size() < 2 || input.back() != ']') return make_error(std::string(kInvalidIpv6));
    const auto address = parse_ipv6_pieces(input.substr(1, input.size() - 2));
    if (!address) return make_error(std::string(kInvalidIpv6));
    return Host{HostKind::kIpv6, serialize_ipv6(*address)};
  }
  if (is_opaque) return parse_opaque_host(input);

  // "ex%41mple.com" decodes to "exAmple.com" and is then lower-cased to "example.com".
  std::string ascii =
      input.find('%') == std::string_view::npos ? std::string(input) : percent_decode(input);
  // Decoded bytes are repaired before ICU sees them, because ICU requires well-formed UTF-8.
  if (!is_valid_utf8(ascii)) ascii = to_valid_utf8(ascii);
  if (needs_idna(ascii)) {
    auto converted = uts46_to_ascii(ascii);
    if (!converted) return make_error(std::string(kInvalidHost));
    ascii = std::move(*converted);
  } else {
    for (char& c : ascii) c = to_lower(c);
  }
  // An empty host fails here, including one that is empty only after mapping.
  if (ascii.empty()) return make_error(std::string(kInvalidHost));
  for (char c : ascii) {
    // This check runs on the decoded and mapped text: "a%2541" decodes once to "a%41", and its "%"
    // makes the host invalid.
    if (is_forbidden_domain_code_point(c)) return make_error(std::string(kInvalidHost));
  }
  if (ends_in_a_number(ascii)) return parse_ipv4(ascii);
  return Host{HostKind::kDomain, std::move(ascii)};
}

}  // namespace telv_desktop_lib::web
