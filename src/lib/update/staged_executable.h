#pragma once

#include <sys/file.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "support/result.h"

namespace telv_desktop_lib {

// flock(2), or what a test puts in its place to play a file system without locks.
using FileLock = int (*)(int fd, int operation);

// The staged files of one process that have not replaced the program. The
// way out of the process removes them, while a download may still be
// writing one on another thread. Any thread.
class StagedFiles {
 public:
  explicit StagedFiles(FileLock lock = ::flock) : lock_(lock) {}
  // Removes every staged file still listed; none can be made afterwards.
  void remove_all();

 private:
  friend class StagedExecutable;
  // Makes a file from the mkostemp `pattern` and lists it; gives its descriptor.
  Result<int> create(std::string& pattern);
  // Takes the file off the list, removing it unless it replaced the program.
  void release(const std::filesystem::path& path, bool replaced);

  const FileLock lock_;
  std::mutex mutex_;
  std::set<std::filesystem::path> paths_;
  bool closed_ = false;
};

// A new program file made beside the running one: the download streams into
// it, the signature is checked on it, and it then replaces the program in one
// rename. Removed again unless it replaced the program. Locked while open, so
// that other runs' start-up sweeps leave it alone; where the file system has
// no locks, it stays unlocked and the sweeps leave every staged file alone.
class StagedExecutable {
 public:
  static Result<StagedExecutable> create(const std::filesystem::path& executable,
                                         std::shared_ptr<StagedFiles> files);
  StagedExecutable(StagedExecutable&& other) noexcept;
  StagedExecutable& operator=(StagedExecutable&&) = delete;
  ~StagedExecutable();

  const std::filesystem::path& path() const { return path_; }
  Status append(std::string_view bytes);
  // Refuses a file that is not an ELF program; otherwise flushes it to disk,
  // gives it the program's mode, renames it over the program and flushes the folder.
  Status replace_executable();

 private:
  StagedExecutable(std::filesystem::path executable, std::filesystem::path path, int fd,
                   std::shared_ptr<StagedFiles> files);

  std::filesystem::path executable_;
  std::filesystem::path path_;
  int fd_ = -1;
  std::shared_ptr<StagedFiles> files_;  // none once moved from
  bool replaced_ = false;
};

// Removes what earlier runs staged beside `executable` and left behind: the
// regular files of this user named like a staged file. Links, folders, every
// other name, a file that a run still holds locked and one that cannot be
// locked stay.
void remove_staged_leftovers(const std::filesystem::path& executable, FileLock lock = ::flock);

}  // namespace telv_desktop_lib
