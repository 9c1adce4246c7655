#pragma once

#include <filesystem>
#include <string_view>

#include "support/result.h"

namespace telv_desktop_lib {

// A new program file made beside the running one: the download streams into
// it, the signature is checked on it, and it then replaces the program in one
// rename. Removed again unless it replaced the program.
class StagedExecutable {
 public:
  static Result<StagedExecutable> create(const std::filesystem::path& executable);
  StagedExecutable(StagedExecutable&& other) noexcept;
  StagedExecutable& operator=(StagedExecutable&&) = delete;
  ~StagedExecutable();

  const std::filesystem::path& path() const { return path_; }
  Status append(std::string_view bytes);
  // Refuses a file that is not an ELF program; otherwise flushes it to disk,
  // gives it the program's mode, renames it over the program and flushes the folder.
  Status replace_executable();

 private:
  StagedExecutable(std::filesystem::path executable, std::filesystem::path path, int fd);

  std::filesystem::path executable_;
  std::filesystem::path path_;
  int fd_ = -1;
  bool replaced_ = false;
};

}  // namespace telv_desktop_lib
