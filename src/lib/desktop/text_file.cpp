/*
 * Reads and writes small configuration files with POSIX calls. user_config_folder picks the
 * folder. read_text_file opens a path without blocking and hands the descriptor to
 * read_regular_file. replace_file writes through a temporary file that write_all fills and rename
 * moves into place. Every failure comes back as an error message built from the failing call's
 * name and strerror.
 */
#include "desktop/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace telv_desktop_lib {

namespace {

Error system_error(const std::string& what, int error) {
  return make_error(what + ": " + std::strerror(error));
}

// ::write may take only part of the buffer, so the loop drops what was written and sends the rest;
// after EINTR it retries, so an error is returned only when the call itself fails.
Status write_all(int fd, std::string_view contents) {
  while (!contents.empty()) {
    ssize_t written = ::write(fd, contents.data(), contents.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return system_error("write", errno);
    }
    contents.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Error too_large(const std::filesystem::path& path, std::size_t limit) {
  return make_error(path.string() + " is larger than " + std::to_string(limit) + " bytes");
}

Result<std::string> read_regular_file(int fd, const std::filesystem::path& path,
                                      std::size_t limit) {
  struct stat info {};
  // fstat checks the descriptor already opened, so the file tested is the very one that is read.
  if (::fstat(fd, &info) != 0) return system_error("stat " + path.string(), errno);
  if (!S_ISREG(info.st_mode)) return make_error(path.string() + " is not a regular file");
  // A size above the limit is refused before any read; e.g. with the default of 1048576 bytes, a
  // file of 1048577 bytes fails here.
  if (static_cast<std::uintmax_t>(info.st_size) > limit) return too_large(path, limit);
  // The file may grow while it is read, so the limit holds for what is read.
  std::string text;
  char buffer[16 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return system_error("read " + path.string(), errno);
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > limit) return too_large(path, limit);
  }
}

// Names mkostemp gives next to `path`: its name, a dot and six letters or digits.
bool is_temporary_of(const std::string& name, const std::string& target) {
  // The dot and mkostemp's six characters make seven; for a target "state.json", only names like
  // "state.json.a1B2c3" of exactly that length pass.
  if (name.size() != target.size() + 7 || !name.starts_with(target) || name[target.size()] != '.') {
    return false;
  }
  for (std::size_t i = target.size() + 1; i < name.size(); ++i) {
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

// A process killed between creating its temporary file and renaming it
// leaves the file behind; the next write clears them away.
void remove_leftover_temporaries(const std::filesystem::path& path) {
  const std::string target = path.filename().string();
  std::error_code error;
  // A folder that cannot be listed, or a listing error midway, ends the scan silently, and the
  // write goes on regardless.
  std::filesystem::directory_iterator entry(path.parent_path(), error);
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    std::error_code ignored;
    // Links and entries that are not regular files are left alone.
    if (entry->is_symlink(ignored) || !entry->is_regular_file(ignored)) continue;
    if (is_temporary_of(entry->path().filename().string(), target)) {
      std::filesystem::remove(entry->path(), ignored);
    }
  }
}

}  // namespace

std::optional<std::filesystem::path> user_config_folder(const char* xdg_config_home,
                                                        const char* home) {
  // A relative XDG_CONFIG_HOME is ignored and HOME is tried next.
  if (xdg_config_home != nullptr && xdg_config_home[0] == '/') return xdg_config_home;
  if (home != nullptr && home[0] == '/') return std::filesystem::path(home) / ".config";
  return std::nullopt;
}

Result<std::string> read_text_file(const std::filesystem::path& path, std::size_t limit) {
  // Non-blocking, so a FIFO or a device put there cannot hold up the caller
  // before it is told apart from a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return system_error("open " + path.string(), errno);
  Result<std::string> text = read_regular_file(fd, path, limit);
  ::close(fd);
  return text;
}

Status replace_file(const std::filesystem::path& path, std::string_view contents) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return make_error("create " + path.parent_path().string() + ": " + error.message());

  remove_leftover_temporaries(path);
  std::string temp = path.string() + ".XXXXXX";
  // mkostemp overwrites the six X characters in place, so `temp` then holds the created file's
  // real name for every later call.
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return system_error("create " + temp, errno);
  Status written = write_all(fd, contents);
  if (written && ::fsync(fd) != 0) written = system_error("fsync " + temp, errno);
  // The descriptor is always closed, but a close error is kept only when no earlier step failed,
  // so the first failure is the one returned.
  if (::close(fd) != 0 && written) written = system_error("close " + temp, errno);
  if (written && ::rename(temp.c_str(), path.c_str()) != 0) {
    written = system_error("rename " + temp, errno);
  }
  // On any failure the temporary file is unlinked; the file at `path` is replaced only by a rename
  // that succeeded.
  if (!written) {
    ::unlink(temp.c_str());
    return written;
  }
  // Make the rename itself durable.
  int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failing to open or sync the folder is ignored, since the new content is already in place.
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return {};
}

}  // namespace telv_desktop_lib
