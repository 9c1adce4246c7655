/*
 * Reads page command arguments out of parsed JSON: each getter looks its key up with find, checks
 * the JSON kind and range, and on failure builds the error through invalid, whose problem texts
 * come from found and invalid_type. tray_labels starts from the default labels and overwrites only
 * the entries the page supplied, by key or by position.
 */
#include "desktop/page_command_args.h"

#include <array>
#include <cmath>
#include <limits>

namespace telv_desktop_lib {

namespace {

// Must match the six entries of label_fields; an array longer than this is refused.
constexpr std::size_t kLabelCount = 6;

// What the page sent, for an error text.
std::string found(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::array:
      return "array";
    case nlohmann::json::value_t::object:
      return "object";
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::number_float:
      // A number beyond a double's range, which JSON cannot write.
      if (std::isinf(value.get<double>())) return "number out of range";
      [[fallthrough]];
    default:
      // E.g. the string "x" gives `string "x"`; replace keeps invalid UTF-8 from throwing during
      // dump.
      return std::string(value.type_name()) + " " +
             value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
}

std::string invalid_type(const nlohmann::json& value, std::string_view wanted) {
  return "invalid type: " + found(value) + ", expected " + std::string(wanted);
}

// The label fields in page order, with the key the page names each by.
std::array<std::pair<const char*, std::string*>, kLabelCount> label_fields(TrayLabels& labels) {
  // The pointers aim into `labels`, which must outlive every use of the array.
  return {{{"open", &labels.open},
           {"newChat", &labels.new_chat},
           {"newDecision", &labels.new_decision},
           {"checkUpdates", &labels.check_updates},
           {"restartToUpdate", &labels.restart_to_update},
           {"quit", &labels.quit}}};
}

}  // namespace

const nlohmann::json* CommandArgs::find(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

Error CommandArgs::invalid(std::string_view key, const std::string& problem) const {
  return make_error("invalid args `" + std::string(key) + "` for command `" +
                    std::string(command_) + "`: " + problem);
}

Error CommandArgs::missing(std::string_view key) const {
  // The full text reads, e.g., "invalid args `title` for command `notify`: command notify missing
  // required key title".
  return invalid(key,
                 "command " + std::string(command_) + " missing required key " + std::string(key));
}

Result<std::string> CommandArgs::text(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (value == nullptr) return missing(key);
  if (!value->is_string()) return invalid(key, invalid_type(*value, "a string"));
  return value->get<std::string>();
}

Result<std::optional<std::string>> CommandArgs::optional_text(std::string_view key) const {
  const nlohmann::json* value = find(key);
  // A missing key, an explicit null and arguments that are not an object all give none.
  if (value == nullptr || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return invalid(key, invalid_type(*value, "a string"));
  return std::optional<std::string>(value->get<std::string>());
}

Result<std::uint32_t> CommandArgs::count(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (value == nullptr) return missing(key);
  // The parsed number's kind decides: 3.0 and 1e0 are not integers.
  if (!value->is_number_integer()) return invalid(key, invalid_type(*value, "u32"));
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  // Unsigned and signed integers are read back separately: 4294967296 fails the first test and -1
  // the second, and the message then reads "invalid value: number -1, expected u32".
  const bool in_range =
      value->is_number_unsigned()
          ? value->get<std::uint64_t>() <= kMax
          : value->get<std::int64_t>() >= 0 && value->get<std::int64_t>() <= std::int64_t{kMax};
  // Reading as int64_t is exact here, because the value is known to lie in 0..4294967295.
  if (in_range) return static_cast<std::uint32_t>(value->get<std::int64_t>());
  return invalid(key, "invalid value: " + found(*value) + ", expected u32");
}

Result<bool> CommandArgs::flag(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (value == nullptr) return missing(key);
  if (!value->is_boolean()) return invalid(key, invalid_type(*value, "a boolean"));
  return value->get<bool>();
}

Result<TrayLabels> CommandArgs::tray_labels(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (value == nullptr) return missing(key);
  TrayLabels labels = default_tray_labels();
  auto fields = label_fields(labels);
  // Keys outside the six are ignored; the first label that is not a string stops the read with an
  // error.
  if (value->is_object()) {
    for (auto& [name, field] : fields) {
      auto it = value->find(name);
      if (it == value->end()) continue;
      if (!it->is_string()) return invalid(key, invalid_type(*it, "a string"));
      *field = it->get<std::string>();
    }
    return labels;
  }
  if (value->is_array()) {
    if (value->size() > kLabelCount) {
      return invalid(key, "invalid length " + std::to_string(value->size()) +
                              ", expected fewer elements in array");
    }
    // Position i fills the i-th field in page order: ["A", "B"] sets open and newChat and leaves
    // the other four at their defaults.
    for (std::size_t i = 0; i < value->size(); ++i) {
      const nlohmann::json& entry = (*value)[i];
      if (!entry.is_string()) return invalid(key, invalid_type(entry, "a string"));
      *fields[i].second = entry.get<std::string>();
    }
    return labels;
  }
  // Strings, numbers, booleans and null fall through to here.
  return invalid(key, invalid_type(*value, "struct TrayLabels"));
}

}  // namespace telv_desktop_lib
