#include "desktop/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace telv_desktop_lib {

namespace {

Error system_error(const std::string& what, int error) {
  return make_error(what + ": " + std::strerror(error));
}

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

}  // namespace

std::optional<std::filesystem::path> user_config_folder(const char* xdg_config_home,
                                                        const char* home) {
  if (xdg_config_home != nullptr && xdg_config_home[0] == '/') return xdg_config_home;
  if (home != nullptr && home[0] == '/') return std::filesystem::path(home) / ".config";
  return std::nullopt;
}

Result<std::string> read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return system_error("open " + path.string(), errno);
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return make_error("read " + path.string() + " failed");
  return text.str();
}

Status replace_file(const std::filesystem::path& path, std::string_view contents) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return make_error("create " + path.parent_path().string() + ": " + error.message());

  std::string temp = path.string() + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return system_error("create " + temp, errno);
  Status written = write_all(fd, contents);
  if (written && ::fsync(fd) != 0) written = system_error("fsync " + temp, errno);
  if (::close(fd) != 0 && written) written = system_error("close " + temp, errno);
  if (written && ::rename(temp.c_str(), path.c_str()) != 0) {
    written = system_error("rename " + temp, errno);
  }
  if (!written) {
    ::unlink(temp.c_str());
    return written;
  }
  // Make the rename itself durable.
  int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return {};
}

}  // namespace telv_desktop_lib
