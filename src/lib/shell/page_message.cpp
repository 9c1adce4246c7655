/*
 * Reads the relay's envelope into a page call or an unreadable message, and writes the reply text
 * that the page reads. The envelope and the call text inside it each pass through
 * replace_lone_surrogate_escapes before read_page_json, so an escaped lone surrogate becomes
 * U+FFFD instead of spoiling the read. The envelope must be an object with a string "call", a
 * boolean "top" and a string "href". The call must be an object with an integer id, a string name,
 * and args that are absent, null or an object. Each failure found after the id is read is answered
 * under that id.
 */
#include "shell/page_message.h"

#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "shell/page_json.h"

namespace telv_desktop_lib::shell {
namespace {

using json = nlohmann::json;

// Reads four hex digits of either case starting at `at`. It gives nullopt when fewer than four
// characters remain or any one of them is not hex; "d83d" gives 0xD83D.
std::optional<unsigned> hex4(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = text[i];
    value <<= 4;
    if (c >= '0' && c <= '9') {
      value |= static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value |= static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      value |= static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return value;
}

bool is_high_surrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code unit of a "\uXXXX" escape starting at `at`, if there is one.
std::optional<unsigned> unit_escape_at(std::string_view text, std::size_t at) {
  if (at + 1 >= text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  return hex4(text, at + 2);
}

// Null when the key is absent; the pointer points into `object`. Callers check is_object before
// calling.
const json* member(const json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

}  // namespace

std::string replace_lone_surrogate_escapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // A single backslash at the very end of the text is copied as it stands.
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out.push_back(text[i++]);
      continue;
    }
    const std::optional<unsigned> unit = unit_escape_at(text, i);
    if (!unit || !(is_high_surrogate(*unit) || is_low_surrogate(*unit))) {
      // Any other escape, taken whole so an escaped backslash is not read
      // as the start of another.
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    if (is_high_surrogate(*unit)) {
      const std::optional<unsigned> next = unit_escape_at(text, i + 6);
      if (next && is_low_surrogate(*next)) {
        out.append(text.substr(i, 12));
        i += 12;
        continue;
      }
    }
    out.append("\\ufffd");
    i += 6;
  }
  return out;
}

std::variant<PageMessage, UnreadableMessage> read_page_message(std::string_view text) {
  // The relay's JSON.stringify writes a lone surrogate of a call text that
  // the page made itself as an escape in the envelope, too.
  const json outer = read_page_json(replace_lone_surrogate_escapes(text)).value;
  // When read_page_json could not read the envelope, its value is not an object, so all three
  // pointers stay null.
  const json* call_text = outer.is_object() ? member(outer, "call") : nullptr;
  const json* top = outer.is_object() ? member(outer, "top") : nullptr;
  const json* href = outer.is_object() ? member(outer, "href") : nullptr;
  if (call_text == nullptr || !call_text->is_string() || top == nullptr || !top->is_boolean() ||
      href == nullptr || !href->is_string()) {
    // No call has been read yet, so the answer goes under a null id.
    return UnreadableMessage{nullptr, "the page call could not be read"};
  }
  // The call text, now unescaped from the envelope, can carry escaped lone surrogates of its own,
  // and these are replaced in the same way.
  PageJson call = read_page_json(replace_lone_surrogate_escapes(call_text->get<std::string>()));
  if (!call.value.is_object()) return UnreadableMessage{nullptr, "the page call could not be read"};
  const json* id = member(call.value, "id");
  const json* name = member(call.value, "name");
  // The id is taken whatever its type, or null when it is absent, so each error below reaches the
  // caller under the id it sent.
  const json reply_id = id != nullptr ? *id : json(nullptr);
  // The depth check comes after the id is taken, so a call that nests too deep is still answered
  // under its id.
  if (call.too_deep) {
    return UnreadableMessage{reply_id, "the page call nests deeper than " +
                                           std::to_string(kMaxPageJsonDepth) + " levels"};
  }
  if (id == nullptr || !id->is_number_integer()) {
    return UnreadableMessage{reply_id, "the page call's id is not an integer"};
  }
  if (name == nullptr || !name->is_string()) {
    return UnreadableMessage{reply_id, "the page call's name is not a text"};
  }
  PageMessage out;
  out.id = *id;
  out.name = name->get<std::string>();
  // When args is absent it stays null, which the check below accepts.
  if (auto args = call.value.find("args"); args != call.value.end()) out.args = std::move(*args);
  if (!out.args.is_null() && !out.args.is_object()) {
    return UnreadableMessage{reply_id, "page call arguments must be an object"};
  }
  out.top = top->get<bool>();
  out.href = href->get<std::string>();
  return out;
}

std::string page_reply_text(const json& id, const Result<json>& result) {
  json reply = {{"ok", result.ok()}};
  if (result.ok()) {
    reply["value"] = result.value();
  } else {
    reply["error"] = result.error().message;
  }
  // JSON has no infinity; a number beyond a double's range is one in the page.
  std::string id_text = id.is_number_float() && std::isinf(id.get<double>())
                            ? (id.get<double>() < 0 ? "-1e999" : "1e999")
                            : id.dump(-1, ' ', false, json::error_handler_t::replace);
  // substr(1) drops the reply's opening brace so that the id comes first: id 7 with
  // {"ok":true,"value":1} gives {"id":7,"ok":true,"value":1}. The replace handler writes invalid
  // UTF-8 as U+FFFD instead of throwing.
  return "{\"id\":" + id_text + "," +
         reply.dump(-1, ' ', false, json::error_handler_t::replace).substr(1);
}

}  // namespace telv_desktop_lib::shell
