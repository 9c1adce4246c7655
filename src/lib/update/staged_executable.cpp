#include "update/staged_executable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace telv_desktop_lib {
namespace {

constexpr unsigned char kElfMagic[] = {0x7F, 'E', 'L', 'F'};

Error os_error(std::string_view what, const std::filesystem::path& path) {
  return make_error(std::string(what) + " " + path.string() + ": " + std::strerror(errno));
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

Result<StagedExecutable> StagedExecutable::create(const std::filesystem::path& executable) {
  if (executable.empty()) return make_error("the program's own file is unknown");
  std::string pattern =
      (executable.parent_path() / ("." + executable.filename().string() + ".update-XXXXXX"))
          .string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return os_error("could not create", pattern);
  return StagedExecutable(executable, pattern, fd);
}

StagedExecutable::StagedExecutable(std::filesystem::path executable, std::filesystem::path path,
                                   int fd)
    : executable_(std::move(executable)), path_(std::move(path)), fd_(fd) {}

StagedExecutable::StagedExecutable(StagedExecutable&& other) noexcept
    : executable_(std::move(other.executable_)),
      path_(std::move(other.path_)),
      fd_(other.fd_),
      replaced_(other.replaced_) {
  other.fd_ = -1;
  other.replaced_ = true;
}

StagedExecutable::~StagedExecutable() {
  if (fd_ >= 0) ::close(fd_);
  if (!replaced_) ::unlink(path_.c_str());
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

}  // namespace telv_desktop_lib
