#include "shell/page_json.h"

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace telv_desktop_lib::shell {
namespace {

using json = nlohmann::json;

// The reader's code for a number that a double cannot hold.
constexpr int kNumberOverflow = 406;

// A number of the text that a double cannot hold: its place among the
// text's numbers, counted from 0, and its sign.
struct Infinity {
  std::size_t number;
  bool negative;
};

// Builds the value from the reader's events on a stack of its own, leaving
// out what lies deeper than the bound while the reader goes on to the end.
class BoundedBuilder {
 public:
  explicit BoundedBuilder(const std::vector<Infinity>& infinities) : infinities_(infinities) {}

  bool null() { return put(nullptr); }
  bool boolean(bool value) { return put(value); }
  bool number_integer(json::number_integer_t value) { return number(value); }
  bool number_unsigned(json::number_unsigned_t value) { return number(value); }
  bool number_float(json::number_float_t value, const json::string_t&) { return number(value); }
  bool string(json::string_t& value) { return put(std::move(value)); }
  // JSON text has no binary values.
  bool binary(json::binary_t&) { return false; }
  bool start_object(std::size_t) { return open(json::object()); }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool end_array() { return close(); }
  bool key(json::string_t& key) {
    // A key given twice keeps its last value, as the library's own reader does.
    if (skipped_ == 0) slot_ = &(*open_.back())[std::move(key)];
    return true;
  }
  bool parse_error(std::size_t, const std::string& token, const json::exception& error) {
    error_ = error.id;
    stopped_at_ = token;
    return false;
  }

  // The reader's error code and the token it stopped at, once it stopped.
  int error() const { return error_; }
  const std::string& stopped_at() const { return stopped_at_; }
  bool too_deep() const { return too_deep_; }
  json take() { return std::move(root_); }

 private:
  json* place(json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    *slot_ = std::move(value);
    return slot_;
  }

  bool put(json value) {
    if (skipped_ == 0) place(std::move(value));
    return true;
  }

  template <typename Number>
  bool number(Number value) {
    const std::size_t index = numbers_++;
    if (next_infinity_ < infinities_.size() && infinities_[next_infinity_].number == index) {
      const bool negative = infinities_[next_infinity_++].negative;
      constexpr double kInfinity = std::numeric_limits<double>::infinity();
      return put(negative ? -kInfinity : kInfinity);
    }
    return put(value);
  }

  bool open(json container) {
    if (skipped_ > 0 || open_.size() == kMaxPageJsonDepth) {
      if (skipped_++ == 0) place(nullptr);
      too_deep_ = true;
      return true;
    }
    open_.push_back(place(std::move(container)));
    return true;
  }

  bool close() {
    if (skipped_ > 0) {
      --skipped_;
    } else {
      open_.pop_back();
    }
    return true;
  }

  const std::vector<Infinity>& infinities_;
  std::size_t next_infinity_ = 0;
  std::size_t numbers_ = 0;
  json root_;
  std::vector<json*> open_;  // pointers stay valid: only the innermost one grows
  json* slot_ = nullptr;     // the place of the open object's last key
  std::size_t skipped_ = 0;  // containers open beyond the bound
  bool too_deep_ = false;
  int error_ = 0;
  std::string stopped_at_;
};

// Whether `token` is one number that the library refuses only because a
// double cannot hold it: the test that its reader applies to the whole text.
bool beyond_double_range(std::string_view token) {
  // Without an exponent, fewer than 309 digits stay below 1e308.
  if (token.size() < 309 && token.find_first_of("eE") == std::string_view::npos) return false;
  const std::vector<Infinity> none;
  BoundedBuilder reader(none);
  json::sax_parse(token, &reader);
  return reader.error() == kNumberOverflow && reader.stopped_at() == token;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The text with every number that a double cannot hold written as 0, and
// those numbers. Strings are copied as they are.
std::string zero_numbers_beyond_double(std::string_view text, std::vector<Infinity>& infinities) {
  std::string out;
  out.reserve(text.size());
  std::size_t numbers = 0;
  bool in_string = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (in_string || (c != '-' && !is_digit(c))) {
      // An escape is taken whole, so an escaped quote does not end the string.
      const std::size_t length = in_string && c == '\\' ? 2 : 1;
      if (c == '"') in_string = !in_string;
      out.append(text.substr(i, length));
      i += length;
      continue;
    }
    // A run the library would not read as one number fails the whole text,
    // here as there: it is copied unchanged.
    const std::string_view token = text.substr(i, text.find_first_not_of("0123456789+-.eE", i) - i);
    if (beyond_double_range(token)) {
      infinities.push_back({numbers, c == '-'});
      out.push_back('0');
    } else {
      out.append(token);
    }
    ++numbers;
    i += token.size();
  }
  return out;
}

PageJson build(std::string_view text, const std::vector<Infinity>& infinities, int& error) {
  BoundedBuilder builder(infinities);
  const bool parsed = json::sax_parse(text, &builder);
  error = builder.error();
  if (!parsed) return {json(json::value_t::discarded), false};
  return {builder.take(), builder.too_deep()};
}

}  // namespace

PageJson read_page_json(std::string_view text) {
  int error = 0;
  PageJson first = build(text, {}, error);
  if (error != kNumberOverflow) return first;
  // Rare: only then is every number looked at alone.
  std::vector<Infinity> infinities;
  const std::string zeroed = zero_numbers_beyond_double(text, infinities);
  return build(zeroed, infinities, error);
}

}  // namespace telv_desktop_lib::shell
