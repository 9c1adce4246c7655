#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "support/result.h"

// The text form of page calls and their replies between the page's relay
// and the native side.
namespace telv_desktop_lib::shell {

// What the relay posts: the page's call text, whether it came from the top
// frame, and the page's own idea of its URL.
struct PageMessage {
  nlohmann::json id;  // an integer for calls of the invoke function
  std::string name;
  nlohmann::json args;  // an object or null
  bool top = false;
  std::string href;
};

// A message that cannot be carried out; it is still answered, under the
// call's id when one could be read (else null), with `error`.
struct UnreadableMessage {
  nlohmann::json id;
  std::string error;
};

std::variant<PageMessage, UnreadableMessage> read_page_message(std::string_view text);

// JSON text in which every escaped lone surrogate ("\ud800" without its
// pair) is "\ufffd", as a browser's text encoder turns such text into
// U+FFFD. Leaves everything else as it is.
std::string replace_lone_surrogate_escapes(std::string_view json_text);

// The reply the page's invoke function reads: {"id", "ok", "value" or "error"}.
std::string page_reply_text(const nlohmann::json& id, const Result<nlohmann::json>& result);

}  // namespace telv_desktop_lib::shell
