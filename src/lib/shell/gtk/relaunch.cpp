#include "shell/gtk/relaunch.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "web/url_scheme.h"

namespace telv_desktop_lib::shell::gtk {
std::vector<std::string> running_arguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\0', start);
    out.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

std::string running_executable() {
  std::vector<char> buffer(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
}

Status relaunch_after_exit(const std::string& executable,
                           std::span<const std::string> link_schemes) {
  const std::vector<std::string> started = running_arguments();
  if (executable.empty() || started.empty()) {
    return make_error("cannot tell how this program was started");
  }
  // The program's path stays first; a link it was started with was handled then.
  std::vector<std::string> arguments = {started.front()};
  for (std::string& argument : web::without_links(std::span(started).subspan(1), link_schemes)) {
    arguments.push_back(std::move(argument));
  }
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return make_error(std::strerror(errno));
  const pid_t child = ::fork();
  if (child < 0) {
    const int code = errno;
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return make_error(std::strerror(code));
  }
  if (child == 0) {
    // Only async-signal-safe calls here. Keep the read end as fd 3 and drop
    // every other inherited descriptor, the instance lock among them.
    if (::dup2(pipe_fds[0], 3) < 0) ::_exit(127);
    ::syscall(SYS_close_range, 4U, ~0U, 0U);
    char byte;
    for (;;) {
      const ssize_t n = ::read(3, &byte, 1);
      if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    ::close(3);
    ::execv(executable.c_str(), argv.data());
    ::_exit(127);
  }
  // The write end stays open, close-on-exec, until this process ends.
  ::close(pipe_fds[0]);
  return {};
}

}  // namespace telv_desktop_lib::shell::gtk
