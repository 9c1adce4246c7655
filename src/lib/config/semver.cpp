/*
 * Parses, prints and orders semantic versions. `parse_semver` strips the build part at the first
 * "+", then the pre-release part at the first "-" of what remains, and requires three numeric
 * parts. `to_string` reassembles the parsed pieces, and `operator<=>` orders versions, with
 * `operator==` defined through it.
 */
#include "config/semver.h"

#include <algorithm>
#include <charconv>

namespace telv_desktop_lib {
namespace {

// Empty text is not digits, so an empty part such as the middle of "1..2" fails.
bool is_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

Error invalid(std::string_view text, std::string_view why) {
  return make_error("invalid semantic version \"" + std::string(text) + "\": " + std::string(why));
}

// A numeric part: digits without a leading zero, within 64 bits.
bool parse_number(std::string_view part, std::uint64_t& out) {
  // Leading zeros are rejected before conversion; `from_chars` then fails on values above 2^64-1.
  if (!is_digits(part) || (part.size() > 1 && part[0] == '0')) return false;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), out);
  return ec == std::errc() && end == part.data() + part.size();
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    // Empty text still yields one empty part, and a trailing separator yields a final empty part,
    // which callers reject.
    std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// Identifiers of a pre-release or build part; pre-release numbers may not
// have a leading zero.
bool parse_identifiers(std::string_view part, bool numeric_without_zero,
                       std::vector<std::string>& out) {
  for (std::string_view id : split(part, '.')) {
    if (id.empty() || !std::all_of(id.begin(), id.end(), is_identifier_char)) return false;
    // "rc.01" fails as a pre-release, but "+build.01" is accepted since build parts pass false
    // here.
    if (numeric_without_zero && is_digits(id) && id.size() > 1 && id[0] == '0') return false;
    out.emplace_back(id);
  }
  return true;
}

// Numeric identifiers rank numerically and below alphanumeric ones, which
// rank in ASCII order.
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  bool a_numeric = is_digits(a);
  bool b_numeric = is_digits(b);
  if (a_numeric && b_numeric) {
    // With no leading zeros, a longer digit string is the larger number, and strings of equal
    // length compare numerically as text.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  if (a_numeric != b_numeric)
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

// A longer list ranks above its own prefix.
std::strong_ordering compare_identifiers(const std::vector<std::string>& a,
                                         const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (auto order = compare_identifier(a[i], b[i]); order != 0) return order;
  }
  // If all shared positions are equal, a longer list ranks above its own prefix, so "rc.1.1" >
  // "rc.1".
  return a.size() <=> b.size();
}

std::string join(const std::vector<std::string>& ids) {
  std::string out;
  for (const std::string& id : ids) {
    if (!out.empty()) out += '.';
    out += id;
  }
  return out;
}

}  // namespace

std::string SemVer::to_string() const {
  std::string out =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) out += "-" + join(pre_release);
  if (!build.empty()) out += "+" + join(build);
  return out;
}

std::strong_ordering operator<=>(const SemVer& a, const SemVer& b) {
  if (auto order = a.major <=> b.major; order != 0) return order;
  if (auto order = a.minor <=> b.minor; order != 0) return order;
  if (auto order = a.patch <=> b.patch; order != 0) return order;
  if (a.pre_release.empty() != b.pre_release.empty()) {
    // 1.0.0 > 1.0.0-rc.1: a missing pre-release ranks higher.
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (auto order = compare_identifiers(a.pre_release, b.pre_release); order != 0) return order;
  // Build metadata breaks ties, so `==` treats "1.0.0+a" and "1.0.0+b" as different.
  return compare_identifiers(a.build, b.build);
}

bool operator==(const SemVer& a, const SemVer& b) { return (a <=> b) == 0; }

Result<SemVer> parse_semver(std::string_view text) {
  SemVer version;
  std::string_view core = text;
  // "+" is split off first, so "1.0.0-rc+b-2" has pre-release "rc" and build "b-2", and the "-"
  // inside the build part never starts a pre-release.
  if (std::size_t plus = core.find('+'); plus != std::string_view::npos) {
    if (!parse_identifiers(core.substr(plus + 1), false, version.build)) {
      return invalid(text, "bad build metadata");
    }
    core = core.substr(0, plus);
  }
  if (std::size_t dash = core.find('-'); dash != std::string_view::npos) {
    if (!parse_identifiers(core.substr(dash + 1), true, version.pre_release)) {
      return invalid(text, "bad pre-release part");
    }
    core = core.substr(0, dash);
  }
  std::vector<std::string_view> numbers = split(core, '.');
  if (numbers.size() != 3 || !parse_number(numbers[0], version.major) ||
      !parse_number(numbers[1], version.minor) || !parse_number(numbers[2], version.patch)) {
    return invalid(text, "expected major.minor.patch");
  }
  return version;
}

Result<SemVer> parse_release_version(std::string_view text) {
  // "vv1.2.3" parses as "1.2.3"; text of only "v" characters becomes empty and fails.
  std::size_t start = text.find_first_not_of('v');
  return parse_semver(start == std::string_view::npos ? std::string_view() : text.substr(start));
}

}  // namespace telv_desktop_lib
