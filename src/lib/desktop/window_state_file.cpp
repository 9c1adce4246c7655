/*
 * Converts the window table to and from JSON. parse_window_state feeds the text to StrictReader, a
 * SAX handler that builds records event by event and refuses any shape but the file's own.
 * serialize_window_state writes each record with its ten keys in field order. A refused event
 * aborts the whole parse, so a single bad record yields no table at all.
 */
#include "desktop/window_state_file.h"

#include <array>
#include <limits>
#include <nlohmann/json.hpp>

namespace telv_desktop_lib {

namespace {

using json = nlohmann::json;

// The order is binding: a key's index is its bit in seen_, its place in the array form and,
// through field_type, its type.
constexpr std::array<std::string_view, 10> kKeys = {
    "width",  "height",    "x",       "y",         "prev_x",
    "prev_y", "maximized", "visible", "decorated", "fullscreen"};
constexpr int kFieldCount = static_cast<int>(kKeys.size());
// One bit per key: with ten keys, 1023 means every key was seen.
constexpr unsigned kAllFields = (1u << kFieldCount) - 1;

enum class FieldType { kUnsigned32, kSigned32, kBoolean };

FieldType field_type(int field) {
  // Indices 0 and 1 are width and height, 2 to 5 the positions, and 6 to 9 the flags.
  if (field < 2) return FieldType::kUnsigned32;
  if (field < 6) return FieldType::kSigned32;
  return FieldType::kBoolean;
}

int field_of(std::string_view key) {
  for (int i = 0; i < kFieldCount; ++i) {
    if (kKeys[i] == key) return i;
  }
  return -1;
}

// Walks the SAX events of the whole text and accepts only the file's shape:
// an object of records, each an object of the ten keys (unknown keys
// skipped, none twice, none missing) or an array of the ten values in order;
// numbers only as integers within their field's range.
class StrictReader final : public nlohmann::json_sax<json> {
 public:
  WindowStateTable take() { return std::move(table_); }

  bool null() override { return scalar_of_other_type(); }
  bool boolean(bool value) override {
    return scalar([&](int field) {
      if (field_type(field) != FieldType::kBoolean) return false;
      set_bool(field, value);
      return true;
    });
  }
  bool number_integer(number_integer_t value) override {
    return scalar([&](int field) { return set_integer(field, value); });
  }
  bool number_unsigned(number_unsigned_t value) override {
    return scalar([&](int field) {
      // Unsigned values above the int64 range are refused before the conversion; set_integer then
      // checks the field's own range.
      return value <= static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max()) &&
             set_integer(field, static_cast<std::int64_t>(value));
    });
  }
  bool number_float(number_float_t, const string_t&) override { return scalar_of_other_type(); }
  bool string(string_t&) override { return scalar_of_other_type(); }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override { return start_container(State::kRecordObject); }
  bool start_array(std::size_t) override { return start_container(State::kRecordArray); }

  bool key(string_t& key) override {
    switch (state_) {
      case State::kTable:
        // At table level a key is a window label, kept until its record ends.
        label_ = key;
        return true;
      case State::kRecordObject: {
        pending_ = field_of(key);
        // An unknown key gives -1 and is accepted so that its value can be skipped; a known key
        // that already has a value is refused.
        if (pending_ >= 0 && (seen_ & (1u << pending_))) return false;
        return true;
      }
      case State::kSkipping:
        return true;
      default:
        return false;
    }
  }

  bool end_object() override {
    switch (state_) {
      case State::kTable:
        // Closing the table ends the document; in kDone every further event reaches a default case
        // and is refused.
        state_ = State::kDone;
        return true;
      case State::kRecordObject:
        return finish_record(seen_ == kAllFields);
      case State::kSkipping:
        return end_skipped();
      default:
        return false;
    }
  }
  bool end_array() override {
    switch (state_) {
      case State::kRecordArray:
        return finish_record(index_ == kFieldCount);
      case State::kSkipping:
        return end_skipped();
      default:
        return false;
    }
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  enum class State { kTop, kTable, kRecordObject, kRecordArray, kSkipping, kDone };

  bool start_container(State record_form) {
    switch (state_) {
      case State::kTop:
        // The document must open with an object; a top-level array is refused.
        if (record_form != State::kRecordObject) return false;
        state_ = State::kTable;
        return true;
      case State::kTable:
        // A record may take either form; its fields, seen bits, array index and pending key start
        // fresh.
        state_ = record_form;
        record_ = WindowRecord{};
        seen_ = 0;
        index_ = 0;
        pending_ = -1;
        return true;
      case State::kRecordObject:
        if (pending_ >= 0) return false;  // a known key holds a container
        // A nested object or array under an unknown key is skipped whole, and the depth count
        // keeps its inner closings from ending the record.
        state_ = State::kSkipping;
        skip_depth_ = 1;
        return true;
      case State::kSkipping:
        ++skip_depth_;
        return true;
      default:
        return false;
    }
  }

  bool end_skipped() {
    if (--skip_depth_ == 0) state_ = State::kRecordObject;
    return true;
  }

  bool finish_record(bool complete) {
    // A record missing a key, or an array with fewer than ten values, refuses the parse.
    if (!complete) return false;
    table_.insert_or_assign(label_, record_);  // a later record of a label wins
    state_ = State::kTable;
    return true;
  }

  // A scalar value: stored in the pending field, skipped under an unknown
  // key or inside a skipped value, refused anywhere else.
  template <class Store>
  bool scalar(Store store) {
    switch (state_) {
      case State::kSkipping:
        return true;
      case State::kRecordObject: {
        const int field = pending_;
        pending_ = -1;
        // A value under an unknown key is dropped; the pending key is cleared either way, so each
        // key takes one value.
        if (field < 0) return true;
        // The bit is set before the store, even for a value of the wrong type, because that
        // refusal ends the parse anyway.
        seen_ |= 1u << field;
        return store(field);
      }
      case State::kRecordArray:
        if (index_ >= kFieldCount) return false;
        return store(index_++);
      default:
        return false;
    }
  }
  bool scalar_of_other_type() {
    return scalar([](int) { return false; });
  }

  bool set_integer(int field, std::int64_t value) {
    switch (field_type(field)) {
      case FieldType::kUnsigned32:
        // E.g. a width of -1 or 4294967296 is refused.
        if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) return false;
        (field == 0 ? record_.width : record_.height) = static_cast<std::uint32_t>(value);
        return true;
      case FieldType::kSigned32: {
        if (value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max()) {
          return false;
        }
        std::int32_t* fields[] = {&record_.x, &record_.y, &record_.prev_x, &record_.prev_y};
        *fields[field - 2] = static_cast<std::int32_t>(value);
        return true;
      }
      case FieldType::kBoolean:
        return false;
    }
    return false;
  }
  void set_bool(int field, bool value) {
    bool* fields[] = {&record_.maximized, &record_.visible, &record_.decorated,
                      &record_.fullscreen};
    *fields[field - 6] = value;
  }

  State state_ = State::kTop;
  WindowStateTable table_;
  std::string label_;
  WindowRecord record_;
  unsigned seen_ = 0;
  int index_ = 0;
  int pending_ = -1;
  int skip_depth_ = 0;
};

}  // namespace

std::optional<WindowStateTable> parse_window_state(std::string_view text) {
  // The JSON reader skips a leading byte order mark and takes a NUL byte for
  // the end of the text; neither belongs to JSON text.
  if (text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  StrictReader reader;
  // The last argument makes sax_parse strict, so any text after the JSON value also refuses the
  // parse.
  if (!json::sax_parse(text, &reader, json::input_format_t::json, true)) return std::nullopt;
  return reader.take();
}

std::string serialize_window_state(const WindowStateTable& table) {
  // An ordered object keeps each record's keys in field order.
  nlohmann::ordered_json file = nlohmann::ordered_json::object();
  for (const auto& [label, r] : table) {
    file[label] = {{"width", r.width},
                   {"height", r.height},
                   {"x", r.x},
                   {"y", r.y},
                   {"prev_x", r.prev_x},
                   {"prev_y", r.prev_y},
                   {"maximized", r.maximized},
                   {"visible", r.visible},
                   {"decorated", r.decorated},
                   {"fullscreen", r.fullscreen}};
  }
  // Two-space indent and non-ASCII kept as UTF-8; invalid UTF-8 in a label is replaced instead of
  // throwing.
  return file.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace telv_desktop_lib
