#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/tray_state.h"
#include "support/result.h"

namespace telv_desktop_lib {

// Reads a page command's named arguments. Each error is the whole text the
// page hears: "invalid args `<key>` for command `<command>`: <problem>".
// Arguments that are not an object (null among them) miss every key.
class CommandArgs {
 public:
  CommandArgs(std::string_view command, const nlohmann::json& args)
      : command_(command), args_(args) {}

  // A JSON string.
  Result<std::string> text(std::string_view key) const;
  // A JSON string; none when missing or null.
  Result<std::optional<std::string>> optional_text(std::string_view key) const;
  // A JSON number written as an integer from 0 to 4294967295.
  Result<std::uint32_t> count(std::string_view key) const;
  // JSON true or false.
  Result<bool> flag(std::string_view key) const;
  // An object of up to the six label keys or an array of up to six strings
  // in label order; what is absent takes its default.
  Result<TrayLabels> tray_labels(std::string_view key) const;

 private:
  const nlohmann::json* find(std::string_view key) const;
  Error missing(std::string_view key) const;
  Error invalid(std::string_view key, const std::string& problem) const;

  std::string_view command_;
  const nlohmann::json& args_;
};

}  // namespace telv_desktop_lib
