/*
 * Cleans text coming from the page: clip_chars bounds notification text, and clean_tray_label
 * makes a tray menu label or returns the fallback.
 */
#include "desktop/page_text.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <string_view>

#include "web/utf8.h"

namespace telv_desktop_lib {

namespace {

constexpr std::size_t kNotificationTextLength = 300;
constexpr std::size_t kTrayLabelLength = 60;

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

bool is_white_space(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0;
}

}  // namespace

std::string clip_chars(std::string text) {
  text.resize(web::clip_to_scalar_values(text, kNotificationTextLength).size());
  return text;
}

std::string clean_tray_label(std::string label, std::string fallback) {
  std::u32string kept = web::decode_utf8(label);
  // Controls are removed before the cut to 60 code points, so they do not count; e.g. "  \tNew\n
  // chat " loses its tab and newline, then trims to "New chat".
  std::erase_if(kept, is_control);
  if (kept.size() > kTrayLabelLength) kept.resize(kTrayLabelLength);
  std::u32string_view trimmed = kept;
  while (!trimmed.empty() && is_white_space(trimmed.front())) trimmed.remove_prefix(1);
  while (!trimmed.empty() && is_white_space(trimmed.back())) trimmed.remove_suffix(1);
  if (trimmed.empty()) return fallback;
  return web::encode_utf8(trimmed);
}

}  // namespace telv_desktop_lib
