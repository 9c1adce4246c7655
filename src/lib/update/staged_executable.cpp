#include "update/staged_executable.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace telv_desktop_lib {
namespace {

constexpr unsigned char kElfMagic[] = {0x7F, 'E', 'L', 'F'};
// mkostemp puts six letters or digits in place of the X's.
constexpr std::string_view kStagedSuffix = "XXXXXX";
// Each new file that another run's sweep takes before it is locked costs a try.
constexpr int kCreateAttempts = 3;

// ".telv.update-" for the program "telv": no other file starts so.
std::string staged_prefix(const std::filesystem::path& executable) {
  return "." + executable.filename().string() + ".update-";
}

bool is_staged_name(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kStagedSuffix.size() || !name.starts_with(prefix)) {
    return false;
  }
  for (const char c : name.substr(prefix.size())) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
      return false;
    }
  }
  return true;
}

Error os_error(std::string_view what, const std::filesystem::path& path, int error = errno) {
  return make_error(std::string(what) + " " + path.string() + ": " + std::strerror(error));
}

// What flock gives where the file system keeps no locks.
bool without_locks(int error) { return error == ENOLCK || error == EOPNOTSUPP; }

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `path` still names the file open as `fd`.
bool still_named(int fd, const char* path) {
  struct stat open {};
  struct stat named {};
  return ::fstat(fd, &open) == 0 && ::stat(path, &named) == 0 && same_file(open, named);
}

// The regular file of this user named `name` in the folder, never through a link.
bool is_own_file(int folder_fd, const char* name, struct stat& info) {
  return ::fstatat(folder_fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
         info.st_uid == ::geteuid();
}

// Fills `out` from the start of the file; false when it is shorter.
bool read_head(int fd, unsigned char* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void StagedFiles::remove_all() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  for (const std::filesystem::path& path : paths_) ::unlink(path.c_str());
  paths_.clear();
}

Result<int> StagedFiles::create(std::string& pattern) {
  std::lock_guard lock(mutex_);
  if (closed_) return make_error("the program is ending");
  // The lock, held until the descriptor closes, keeps other runs' sweeps
  // away. One may take the new file before it is locked: it then holds the
  // lock, or the name has gone, and another file is made. Where no file can
  // be locked, no sweep takes one either.
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string path = pattern;
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return os_error("could not create", path);
    const int refused = lock_(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    if (refused != 0 && refused != EWOULDBLOCK && !without_locks(refused)) {
      const Error error = os_error("could not lock", path, refused);
      ::unlink(path.c_str());
      ::close(fd);
      return error;
    }
    if (refused != EWOULDBLOCK && still_named(fd, path.c_str())) {
      pattern = path;
      paths_.insert(pattern);
      return fd;
    }
    ::close(fd);
  }
  return make_error("could not create " + pattern + ": other runs removed it at once");
}

void StagedFiles::release(const std::filesystem::path& path, bool replaced) {
  std::lock_guard lock(mutex_);
  // Not listed: remove_all has taken it already.
  if (paths_.erase(path) != 0 && !replaced) ::unlink(path.c_str());
}

Result<StagedExecutable> StagedExecutable::create(const std::filesystem::path& executable,
                                                  std::shared_ptr<StagedFiles> files) {
  if (executable.empty()) return make_error("the program's own file is unknown");
  std::string pattern =
      (executable.parent_path() / (staged_prefix(executable) + std::string(kStagedSuffix)))
          .string();
  Result<int> fd = files->create(pattern);
  if (!fd) return fd.error();
  return StagedExecutable(executable, pattern, *fd, std::move(files));
}

StagedExecutable::StagedExecutable(std::filesystem::path executable, std::filesystem::path path,
                                   int fd, std::shared_ptr<StagedFiles> files)
    : executable_(std::move(executable)),
      path_(std::move(path)),
      fd_(fd),
      files_(std::move(files)) {}

StagedExecutable::StagedExecutable(StagedExecutable&& other) noexcept
    : executable_(std::move(other.executable_)),
      path_(std::move(other.path_)),
      fd_(other.fd_),
      files_(std::move(other.files_)),
      replaced_(other.replaced_) {
  other.fd_ = -1;
}

StagedExecutable::~StagedExecutable() {
  if (fd_ >= 0) ::close(fd_);
  if (files_) files_->release(path_, replaced_);
}

Status StagedExecutable::append(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_error("could not write", path_);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Status StagedExecutable::replace_executable() {
  unsigned char head[sizeof kElfMagic] = {};
  if (!read_head(fd_, head, sizeof head) || std::memcmp(head, kElfMagic, sizeof head) != 0) {
    return make_error("invalid updater binary format");
  }
  struct stat program {};
  if (::stat(executable_.c_str(), &program) != 0) return os_error("could not read", executable_);
  if (::fchmod(fd_, program.st_mode & 07777) != 0)
    return os_error("could not set the mode of", path_);
  if (::fsync(fd_) != 0) return os_error("could not flush", path_);
  if (::rename(path_.c_str(), executable_.c_str()) != 0) {
    return os_error("could not replace", executable_);
  }
  replaced_ = true;
  const std::filesystem::path folder = executable_.parent_path();
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd < 0) return os_error("could not open", folder);
  const int flushed = ::fsync(folder_fd);
  ::close(folder_fd);
  if (flushed != 0) return os_error("could not flush", folder);
  return {};
}

void remove_staged_leftovers(const std::filesystem::path& executable, FileLock lock) {
  if (executable.empty()) return;
  DIR* folder = ::opendir(executable.parent_path().c_str());
  if (folder == nullptr) return;
  const std::string prefix = staged_prefix(executable);
  const int folder_fd = ::dirfd(folder);
  while (const dirent* entry = ::readdir(folder)) {
    const char* name = entry->d_name;
    struct stat named {};
    if (!is_staged_name(name, prefix) || !is_own_file(folder_fd, name, named)) continue;
    // Opened for writing, which NFS needs for the lock; a run killed after
    // the file took the program's mode may have left it without its owner's
    // write bit, and a local file system locks it through reading as well. A
    // run that still writes the file holds that lock; once the sweep holds it,
    // the name must still be the locked file. unlinkat never follows a link.
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::openat(folder_fd, name, O_WRONLY | kFlags);
    if (fd < 0 && errno == EACCES) fd = ::openat(folder_fd, name, O_RDONLY | kFlags);
    if (fd < 0) continue;
    struct stat locked {};
    if (lock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &locked) == 0 &&
        is_own_file(folder_fd, name, named) && same_file(locked, named)) {
      ::unlinkat(folder_fd, name, 0);
    }
    ::close(fd);
  }
  ::closedir(folder);
}

}  // namespace telv_desktop_lib
