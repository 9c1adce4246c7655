/*
 * Turns the update endpoint's JSON text into an UpdateManifest, checking each field's type as it
 * is read. parse_without_duplicates first parses the text with a callback that records the keys of
 * each open object, so a key given twice fails before any field is looked at. The version comes
 * from "version" or else "name". notes and pub_date are optional strings, and pub_date must pass
 * the RFC 3339 test. Each "platforms" entry needs both url and signature; without "platforms", the
 * top-level url and signature are both required. Each failure returns at once with a message
 * naming the key.
 */
#include "update/update_manifest.h"

#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "update/rfc3339.h"

namespace telv_desktop_lib {
namespace {

using nlohmann::json;

Error wrong_type(std::string_view key, std::string_view expected) {
  return make_error("invalid type for `" + std::string(key) + "`: expected " +
                    std::string(expected));
}

// The member `key` when it is present and not null.
const json* member(const json& object, std::string_view key) {
  // A key whose value is JSON null is treated like a missing key, so every optional field also
  // accepts null.
  const auto found = object.find(key);
  return found == object.end() || found->is_null() ? nullptr : &*found;
}

Result<std::optional<std::string>> optional_string(const json& object, std::string_view key) {
  const json* value = member(object, key);
  if (!value) return std::optional<std::string>();
  if (!value->is_string()) return wrong_type(key, "a string");
  return std::optional<std::string>(value->get<std::string>());
}

Result<std::optional<web::Url>> optional_url(const json& object, std::string_view key) {
  Result<std::optional<std::string>> text = optional_string(object, key);
  if (!text) return text.error();
  if (!*text) return std::optional<web::Url>();
  Result<web::Url> url = web::parse_url(**text);
  // The URL parser's own message is kept after the key name, so the error says which field held
  // the bad URL.
  if (!url) return make_error("invalid URL in `" + std::string(key) + "`: " + url.error().message);
  return std::optional<web::Url>(std::move(*url));
}

Result<PlatformEntry> platform_entry(const std::string& platform, const json& value) {
  if (!value.is_object()) return wrong_type("platforms." + platform, "an object");
  Result<std::optional<web::Url>> url = optional_url(value, "url");
  if (!url) return url.error();
  Result<std::optional<std::string>> signature = optional_string(value, "signature");
  if (!signature) return signature.error();
  // Type errors are reported before missing fields: a url of 5 fails as a wrong type even when
  // signature is also absent.
  if (!*url) return make_error("missing field `url` in platform `" + platform + "`");
  if (!*signature) return make_error("missing field `signature` in platform `" + platform + "`");
  return PlatformEntry{std::move(**url), std::move(**signature)};
}

// Parses `text`, failing on the first object key that appears twice.
Result<json> parse_without_duplicates(std::string_view text) {
  // Holds one set of seen keys per object still open. A nested object gets a fresh set, so the
  // same key in a parent and a child is not a duplicate.
  std::vector<std::set<std::string, std::less<>>> open_objects;
  std::optional<std::string> duplicate;
  const json::parser_callback_t watch = [&](int, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::object_start) open_objects.emplace_back();
    if (event == json::parse_event_t::object_end && !open_objects.empty()) open_objects.pop_back();
    if (event == json::parse_event_t::key && !open_objects.empty() && !duplicate &&
        !open_objects.back().insert(parsed.get<std::string>()).second) {
      duplicate = parsed.get<std::string>();
    }
    // Returning true keeps every value, so the callback only watches and never filters the
    // document.
    return true;
  };
  try {
    json document = json::parse(text, watch);
    // Only the first duplicate is recorded; parsing still runs to the end, and the error is raised
    // here afterwards.
    if (duplicate) return make_error("duplicate field `" + *duplicate + "`");
    return document;
  } catch (const json::exception& error) {
    // Syntax errors become the error text exactly as the JSON library phrases them.
    return make_error(error.what());
  }
}

Result<SemVer> manifest_version(const json& document) {
  const json* version = member(document, "version");
  const json* name = member(document, "name");
  // "name" is accepted as another spelling of the version key, so giving both counts as the same
  // key twice.
  if (version && name) return make_error("duplicate field `version`");
  if (!version) version = name;
  if (!version) return make_error("missing field `version`");
  if (!version->is_string()) return wrong_type("version", "a string");
  return parse_release_version(version->get<std::string>());
}

}  // namespace

Result<UpdateManifest> parse_update_manifest(std::string_view json_text) {
  Result<json> parsed = parse_without_duplicates(json_text);
  if (!parsed) return parsed.error();
  const json& document = *parsed;
  // A top-level array or scalar is rejected here, before any field lookup.
  if (!document.is_object()) return wrong_type("the release JSON", "an object");

  UpdateManifest manifest;
  Result<SemVer> version = manifest_version(document);
  if (!version) return version.error();
  manifest.version = std::move(*version);

  Result<std::optional<std::string>> notes = optional_string(document, "notes");
  if (!notes) return notes.error();
  manifest.notes = std::move(*notes);

  Result<std::optional<std::string>> pub_date = optional_string(document, "pub_date");
  if (!pub_date) return pub_date.error();
  if (*pub_date && !is_rfc3339_date_time(**pub_date)) {
    return make_error("`pub_date` is not an RFC 3339 date-time");
  }
  manifest.pub_date = std::move(*pub_date);

  if (const json* platforms = member(document, "platforms")) {
    if (!platforms->is_object()) return wrong_type("platforms", "an object");
    // platforms becomes present even for an empty object, so {} still makes the top-level url and
    // signature optional.
    manifest.platforms.emplace();
    for (const auto& [key, value] : platforms->items()) {
      Result<PlatformEntry> entry = platform_entry(key, value);
      if (!entry) return entry.error();
      manifest.platforms->emplace(key, std::move(*entry));
    }
  }

  // The top-level url and signature are read and type-checked even when platforms exists, so a
  // malformed one fails the manifest either way.
  Result<std::optional<web::Url>> url = optional_url(document, "url");
  if (!url) return url.error();
  manifest.url = std::move(*url);
  Result<std::optional<std::string>> signature = optional_string(document, "signature");
  if (!signature) return signature.error();
  manifest.signature = std::move(*signature);
  if (!manifest.platforms) {
    if (!manifest.url) return make_error("the `url` field was not set on the updater response");
    if (!manifest.signature) {
      return make_error("the `signature` field was not set on the updater response");
    }
  }
  return manifest;
}

}  // namespace telv_desktop_lib
