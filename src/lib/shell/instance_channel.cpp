#include "shell/instance_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "web/utf8.h"

namespace telv_desktop_lib::shell {
namespace {

std::string system_error(int code) { return std::strerror(code); }

Error failure(std::string_view what, const std::string& path, int code) {
  return make_error(std::string(what) + " " + path + ": " + system_error(code));
}

void close_fd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

Result<sockaddr_un> socket_address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) {
    return make_error("the instance socket path is too long: " + path);
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

bool peer_is_this_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool wait_ready(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// Sends the payload, then waits for the receiver to close: that is when it
// has taken the whole message.
bool send_handover(int fd, const std::string& payload,
                   std::chrono::steady_clock::time_point deadline) {
  std::size_t sent = 0;
  while (sent < payload.size()) {
    if (!wait_ready(fd, POLLOUT, deadline)) return false;
    const ssize_t n = ::send(fd, payload.data() + sent, payload.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  if (::shutdown(fd, SHUT_WR) != 0) return false;
  char byte;
  for (;;) {
    if (!wait_ready(fd, POLLIN, deadline)) return false;
    const ssize_t n = ::recv(fd, &byte, 1, 0);
    if (n == 0) return true;
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
  }
}

int connect_with_tries(const sockaddr_un& address, const ClaimTiming& timing) {
  for (int attempt = 0; attempt < timing.connect_tries; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(timing.connect_interval);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) return fd;
    ::close(fd);
  }
  return -1;
}

}  // namespace

std::string encode_handover(const Handover& handover) {
  std::string out = handover.working_directory;
  for (const auto& argument : handover.arguments) {
    out.push_back('\0');
    out += argument;
  }
  return out;
}

Handover decode_handover(std::string_view bytes) {
  const std::string text = web::to_valid_utf8(bytes);
  Handover out;
  std::size_t start = 0;
  std::size_t nul = text.find('\0');
  out.working_directory = text.substr(0, nul);
  while (nul != std::string::npos) {
    start = nul + 1;
    nul = text.find('\0', start);
    out.arguments.push_back(text.substr(start, nul == std::string::npos ? nul : nul - start));
  }
  return out;
}

Result<std::string> instance_folder(const char* runtime_dir, std::string_view temp_dir,
                                    std::string_view identifier, uid_t uid) {
  if (runtime_dir != nullptr && *runtime_dir != '\0') return std::string(runtime_dir);
  std::string folder =
      std::string(temp_dir) + "/" + std::string(identifier) + "-" + std::to_string(uid);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return failure("could not create", folder, errno);
  }
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return failure("could not inspect", folder, errno);
  if (!S_ISDIR(info.st_mode) || info.st_uid != uid || (info.st_mode & 077) != 0) {
    return make_error(folder + " is not a private folder of this user");
  }
  return folder;
}

Result<InstanceClaim> InstanceClaim::claim(const std::string& folder, std::string_view identifier,
                                           const Handover& handover, const ClaimTiming& timing) {
  const std::string base = folder + "/" + std::string(identifier);
  auto address = socket_address(base + ".sock");
  if (!address) return address.error();

  InstanceClaim claim;
  const std::string lock_path = base + ".lock";
  claim.lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (claim.lock_fd_ < 0) return failure("could not open", lock_path, errno);

  if (::flock(claim.lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return failure("could not lock", lock_path, errno);
    close_fd(claim.lock_fd_);
    const auto deadline = std::chrono::steady_clock::now() + timing.handover_limit;
    int fd = connect_with_tries(*address, timing);
    if (fd >= 0 && peer_is_this_user(fd)) {
      claim.handed_over_ = send_handover(fd, encode_handover(handover), deadline);
    }
    close_fd(fd);
    return claim;
  }

  // The lock is ours, so a socket file left there belongs to an instance that is gone.
  const char* socket_path = address->sun_path;
  if (::unlink(socket_path) != 0 && errno != ENOENT) {
    return failure("could not remove", socket_path, errno);
  }
  claim.listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (claim.listen_fd_ < 0) return failure("could not create", socket_path, errno);
  if (::bind(claim.listen_fd_, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) !=
          0 ||
      ::listen(claim.listen_fd_, SOMAXCONN) != 0) {
    return failure("could not listen on", socket_path, errno);
  }
  return claim;
}

InstanceClaim::InstanceClaim(InstanceClaim&& other) noexcept
    : lock_fd_(std::exchange(other.lock_fd_, -1)),
      listen_fd_(std::exchange(other.listen_fd_, -1)),
      handed_over_(other.handed_over_) {}

InstanceClaim& InstanceClaim::operator=(InstanceClaim&& other) noexcept {
  if (this != &other) {
    close_fd(listen_fd_);
    close_fd(lock_fd_);
    lock_fd_ = std::exchange(other.lock_fd_, -1);
    listen_fd_ = std::exchange(other.listen_fd_, -1);
    handed_over_ = other.handed_over_;
  }
  return *this;
}

InstanceClaim::~InstanceClaim() {
  close_fd(listen_fd_);
  close_fd(lock_fd_);
}

HandoverReceiver::HandoverReceiver(int listen_fd, std::chrono::milliseconds receive_limit)
    : listen_fd_(listen_fd), receive_limit_(receive_limit) {}

HandoverReceiver::~HandoverReceiver() {
  for (auto& [fd, connection] : connections_) ::close(fd);
}

std::vector<int> HandoverReceiver::accept_pending(Clock::time_point now) {
  std::vector<int> accepted;
  for (;;) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return accepted;
    }
    if (!peer_is_this_user(fd)) {
      ::close(fd);
      continue;
    }
    connections_.emplace(fd, Connection{{}, now + receive_limit_});
    accepted.push_back(fd);
  }
}

HandoverReceiver::Progress HandoverReceiver::read(int fd, Handover& out) {
  const auto found = connections_.find(fd);
  if (found == connections_.end()) return Progress::kDropped;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
    if (n > 0) {
      found->second.data.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return Progress::kPending;
    const bool finished = n == 0;
    if (finished) out = decode_handover(found->second.data);
    ::close(fd);
    connections_.erase(found);
    return finished ? Progress::kDone : Progress::kDropped;
  }
}

std::vector<int> HandoverReceiver::expire(Clock::time_point now) {
  std::vector<int> expired;
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (it->second.deadline <= now) {
      ::close(it->first);
      expired.push_back(it->first);
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
  return expired;
}

}  // namespace telv_desktop_lib::shell
