#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace telv_desktop_lib {

// A semantic version (semver 2.0.0): major.minor.patch, optional dot-separated
// pre-release and build identifiers.
struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;
  std::vector<std::string> build;

  // Normal form: "1.2.3", then "-" and the pre-release part and "+" and the
  // build part when present.
  std::string to_string() const;

  // Precedence: major, minor, patch, then pre-release (a version without one
  // ranks above the same version with one), then build metadata as the last key.
  friend std::strong_ordering operator<=>(const SemVer& a, const SemVer& b);
  friend bool operator==(const SemVer& a, const SemVer& b);
};

// Parses a strict semantic version such as "0.1.10" or "1.0.0-beta.2+exp.sha".
Result<SemVer> parse_semver(std::string_view text);

// Parses a version as releases announce it: leading "v" characters are
// removed, the rest must be a semantic version ("v0.1.11").
Result<SemVer> parse_release_version(std::string_view text);

}  // namespace telv_desktop_lib
