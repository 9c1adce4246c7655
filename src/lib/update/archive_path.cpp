#include "update/archive_path.h"

namespace telv_desktop_lib {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_absolute(std::string_view path) {
  if (!path.empty() && is_separator(path.front())) return true;
  return path.size() >= 2 && path[1] == ':';  // "C:" names a drive
}

// Walks `path` from `depth` folders below the top; nothing when it climbs out.
bool walk(std::string_view path, int& depth) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !is_separator(path[end])) ++end;
    std::string_view name = path.substr(start, end - start);
    if (name == "..") {
      if (--depth < 0) return false;
    } else if (!name.empty() && name != ".") {
      ++depth;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

bool entry_stays_inside(std::string_view entry_path) {
  int depth = 0;
  return !is_absolute(entry_path) && walk(entry_path, depth);
}

}  // namespace telv_desktop_lib
