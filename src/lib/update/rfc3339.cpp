/*
 * Validates an RFC 3339 date-time at fixed character positions. The date is at 0–9, the 'T', 't'
 * or space separator at 10, and the time at 11–18, followed by an optional fraction and a 'Z' or
 * ±HH:MM offset that must end the text. Each numeric field is read independently and ranged,
 * including the day against the month's length.
 */
#include "update/rfc3339.h"

namespace telv_desktop_lib {
namespace {

// Reads `count` digits at `at` as a number; -1 when they are not digits.
int digits(std::string_view text, std::size_t at, std::size_t count) {
  // Reading past the end returns -1 like a non-digit, so every field can be read up front even
  // from a short text.
  if (at + count > text.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool at_is(std::string_view text, std::size_t at, char c) {
  return at < text.size() && text[at] == c;
}

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian leap rule: for example 2024 and 2000 are leap years, and 1900 is not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // Only called after month has been checked to be in 1–12, thanks to short-circuiting, so the
  // table index stays in range.
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

bool is_rfc3339_date_time(std::string_view text) {
  const int year = digits(text, 0, 4);
  const int month = digits(text, 5, 2);
  const int day = digits(text, 8, 2);
  const int hour = digits(text, 11, 2);
  const int minute = digits(text, 14, 2);
  const int second = digits(text, 17, 2);
  if (year < 0 || !at_is(text, 4, '-') || month < 1 || month > 12 || !at_is(text, 7, '-') ||
      day < 1 || day > days_in_month(year, month)) {
    return false;
  }
  if (!(at_is(text, 10, 'T') || at_is(text, 10, 't') || at_is(text, 10, ' '))) return false;
  if (hour < 0 || hour > 23 || !at_is(text, 13, ':') || minute < 0 || minute > 59 ||
      !at_is(text, 16, ':') || second < 0 || second > 60) {
    return false;
  }
  std::size_t at = 19;
  if (at_is(text, at, '.')) {
    // The fraction must have at least one digit; "…:00.Z" is rejected.
    const std::size_t first = ++at;
    while (digits(text, at, 1) >= 0) ++at;
    if (at == first) return false;
  }
  // A 'Z' or 'z' must be the last character.
  if (at_is(text, at, 'Z') || at_is(text, at, 'z')) return at + 1 == text.size();
  if (!(at_is(text, at, '+') || at_is(text, at, '-'))) return false;
  const int offset_hour = digits(text, at + 1, 2);
  const int offset_minute = digits(text, at + 4, 2);
  // Example "2026-03-01T12:00:00.5+01:00": the sign is at 21, the hours at 22–23, ':' at 24 and
  // the minutes at 25–26, and 21+6 equals the length 27.
  return offset_hour >= 0 && offset_hour <= 23 && at_is(text, at + 3, ':') && offset_minute >= 0 &&
         offset_minute <= 59 && at + 6 == text.size();
}

}  // namespace telv_desktop_lib
