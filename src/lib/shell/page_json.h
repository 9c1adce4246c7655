#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

// JSON text that a page sent, read without recursion: whatever the page
// writes, reading it takes no more stack than a short text does.
namespace telv_desktop_lib::shell {

// Arrays and objects open at once. Far above any real call: a call, its
// arguments and a labels array are three.
inline constexpr std::size_t kMaxPageJsonDepth = 256;

struct PageJson {
  // Discarded when the text is not JSON. An array or object nested deeper
  // than kMaxPageJsonDepth is left out, with null in its place. A number
  // beyond a double's range is an infinity of its sign, as the page's own
  // JSON.parse reads it.
  nlohmann::json value;
  bool too_deep = false;
};

PageJson read_page_json(std::string_view text);

}  // namespace telv_desktop_lib::shell
