#pragma once

#include <string>
#include <string_view>
#include <vector>

// application/x-www-form-urlencoded: the name/value lists of URL queries.
namespace telv_desktop_lib::web {

struct FormPair {
  std::string name;
  std::string value;
  friend bool operator==(const FormPair&, const FormPair&) = default;
};

using FormPairs = std::vector<FormPair>;

// Splits on "&" (empty pieces skipped) and at each piece's first "=", turns
// "+" into a space, percent-decodes, and reads the bytes as UTF-8 with every
// ill-formed sequence replaced by U+FFFD.
FormPairs parse_form_urlencoded(std::string_view input);

// Writes "name=value" pairs joined by "&": ASCII letters, digits and "*-._"
// stay, a space becomes "+", every other byte becomes "%" and two upper-case
// hex digits.
std::string serialize_form_urlencoded(const FormPairs& pairs);

}  // namespace telv_desktop_lib::web
