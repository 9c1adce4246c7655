/*
 * Decides at launch whether this process is the running instance or a sender. `claim` takes an
 * exclusive `flock` on a lock file. The winner replaces any stale socket file and listens. A loser
 * connects, checks that the peer has the same uid, writes the encoded hand-over, shuts down its
 * writing side and waits for the peer to close. The running instance passes the listening
 * descriptor to `HandoverReceiver`. Each `serve` turn expires old connections, reads once from
 * each ready one and accepts new same-user connections into an epoll set. End of stream from a
 * sender is what marks its hand-over as complete.
 */
#include "shell/instance_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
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

// Builds "<what> <path>: <strerror text>", for example "could not open /run/app.lock: No such file
// or directory" for ENOENT.
Error failure(std::string_view what, const std::string& path, int code) {
  return make_error(std::string(what) + " " + path + ": " + system_error(code));
}

// Resets the descriptor to -1, so a second call, as in a destructor after a move, closes nothing.
void close_fd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

Result<sockaddr_un> socket_address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // `sun_path` must also hold the terminating NUL, so a path as long as the buffer is refused:
  // with the usual 108 bytes, 107 characters is the most that fits.
  if (path.size() >= sizeof(address.sun_path)) {
    return make_error("the instance socket path is too long: " + path);
  }
  // Copies `size() + 1` bytes so the NUL terminator comes along.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// SO_PEERCRED gives the credentials the peer had when it connected. A failing `getsockopt` counts
// as a different user.
bool peer_is_this_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool wait_ready(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  // The remaining time is recomputed on every pass, so a poll interrupted by a signal does not
  // stretch the overall deadline.
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // `duration_cast` truncates, so a remainder under one millisecond counts as expired.
    if (left.count() <= 0) return false;
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    // A poll timeout (0) loops back and then fails on the deadline check. EINTR retries, and any
    // other error fails.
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
    // MSG_NOSIGNAL makes a peer that has gone away return EPIPE instead of raising SIGPIPE in this
    // process.
    const ssize_t n = ::send(fd, payload.data() + sent, payload.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      // The socket is non-blocking, so EAGAIN just means wait for POLLOUT again.
      if (errno == EAGAIN || errno == EINTR) continue;
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  // Shutting down the writing half gives the receiver end of stream (`recv` returns 0), which is
  // how it learns the payload is complete.
  if (::shutdown(fd, SHUT_WR) != 0) return false;
  char byte;
  for (;;) {
    if (!wait_ready(fd, POLLIN, deadline)) return false;
    const ssize_t n = ::recv(fd, &byte, 1, 0);
    // The receiver closing is the acknowledgement. Any bytes it sends before that are read and
    // ignored.
    if (n == 0) return true;
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
  }
}

// The first instance holds the lock a moment before it listens, so connecting is retried. With the
// defaults that is 40 tries with 39 sleeps of 25 ms, about one second. Any nonzero `connect`
// result closes that socket and counts as a try.
int connect_with_tries(const sockaddr_un& address, const ClaimTiming& timing) {
  for (int attempt = 0; attempt < timing.connect_tries; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(timing.connect_interval);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // Failing to create a socket at all gives up at once rather than retrying.
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) return fd;
    ::close(fd);
  }
  return -1;
}

}  // namespace

// For example {"/home", {"app", "-x"}} becomes "/home\0app\0-x". With no arguments the output is
// the bare working directory.
std::string encode_handover(const Handover& handover) {
  std::string out = handover.working_directory;
  for (const auto& argument : handover.arguments) {
    out.push_back('\0');
    out += argument;
  }
  return out;
}

// Everything up to the first NUL is the working directory, and each further NUL starts one more
// argument. Tracing "/home\0app\0-x": the first NUL at 5 gives "/home"; the next at 9 gives "app";
// none remains, so `substr(10, npos)` gives "-x" and the loop ends. A trailing NUL yields a final
// empty argument, and input without any NUL yields no arguments.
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
  // A non-empty runtime directory is returned as given, without the ownership and mode checks
  // below.
  if (runtime_dir != nullptr && *runtime_dir != '\0') return std::string(runtime_dir);
  std::string folder =
      std::string(temp_dir) + "/" + std::string(identifier) + "-" + std::to_string(uid);
  // EEXIST is accepted so that a folder from an earlier run is reused, but only after it passes
  // the checks below.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return failure("could not create", folder, errno);
  }
  struct stat info {};
  // `lstat` does not follow links, so a symlink planted at this path fails `S_ISDIR` and is
  // refused.
  if (::lstat(folder.c_str(), &info) != 0) return failure("could not inspect", folder, errno);
  // Any group or other permission bit refuses the folder: 0755 & 077 is 055, which is refused,
  // while 0700 passes.
  if (!S_ISDIR(info.st_mode) || info.st_uid != uid || (info.st_mode & 077) != 0) {
    return make_error(folder + " is not a private folder of this user");
  }
  return folder;
}

Result<InstanceClaim> InstanceClaim::claim(const std::string& folder, std::string_view identifier,
                                           const Handover& handover, const ClaimTiming& timing) {
  const std::string base = folder + "/" + std::string(identifier);
  auto address = socket_address(base + ".sock");
  // An over-long socket path is rejected before any file is created.
  if (!address) return address.error();

  InstanceClaim claim;
  const std::string lock_path = base + ".lock";
  // O_NOFOLLOW refuses a symlink in place of the lock file. O_CLOEXEC keeps child processes from
  // inheriting the lock.
  claim.lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (claim.lock_fd_ < 0) return failure("could not open", lock_path, errno);

  // LOCK_NB makes a second launch fail immediately with EWOULDBLOCK instead of waiting for the
  // running instance to exit.
  if (::flock(claim.lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return failure("could not lock", lock_path, errno);
    // A sender keeps no lock; `listen_fd_` stays -1, so `is_first()` is false.
    close_fd(claim.lock_fd_);
    // The deadline is taken before connecting, so the connect retries also count against
    // `handover_limit`.
    const auto deadline = std::chrono::steady_clock::now() + timing.handover_limit;
    int fd = connect_with_tries(*address, timing);
    // A socket served by another uid is not sent the command line, and `handed_over_` stays false.
    if (fd >= 0 && peer_is_this_user(fd)) {
      claim.handed_over_ = send_handover(fd, encode_handover(handover), deadline);
    }
    close_fd(fd);
    // Returned as a success even when the hand-over failed; the caller learns the outcome from
    // `handed_over()`.
    return claim;
  }

  // The lock is ours, so a socket file left there belongs to an instance that is gone.
  const char* socket_path = address->sun_path;
  // `bind` fails on an existing path, so a socket file left by an earlier instance has to go
  // first.
  if (::unlink(socket_path) != 0 && errno != ENOENT) {
    return failure("could not remove", socket_path, errno);
  }
  // Non-blocking, so the receiver's `accept4` returns EAGAIN instead of blocking when nothing is
  // pending.
  claim.listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (claim.listen_fd_ < 0) return failure("could not create", socket_path, errno);
  if (::bind(claim.listen_fd_, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) !=
          0 ||
      ::listen(claim.listen_fd_, SOMAXCONN) != 0) {
    // On this error path `claim`'s destructor closes both descriptors, which also releases the
    // lock.
    return failure("could not listen on", socket_path, errno);
  }
  return claim;
}

// The moved-from object is left holding -1 in both fields, so its destructor closes nothing.
InstanceClaim::InstanceClaim(InstanceClaim&& other) noexcept
    : lock_fd_(std::exchange(other.lock_fd_, -1)),
      listen_fd_(std::exchange(other.listen_fd_, -1)),
      handed_over_(other.handed_over_) {}

// The current descriptors are closed first, releasing this object's lock before it takes over the
// other's.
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

// Closing the lock descriptor releases the `flock`. The socket file stays on disk and is removed
// by the next first instance.
InstanceClaim::~InstanceClaim() {
  close_fd(listen_fd_);
  close_fd(lock_fd_);
}

// If `epoll_create1` fails, `poll_fd_` is -1. `read_ready` then returns at once, and every
// accepted connection is closed when `epoll_ctl` fails.
HandoverReceiver::HandoverReceiver(int listen_fd, ReceiveLimits limits)
    : listen_fd_(listen_fd), poll_fd_(::epoll_create1(EPOLL_CLOEXEC)), limits_(limits) {}

// `listen_fd_` is not closed here; it belongs to whoever passed it in.
HandoverReceiver::~HandoverReceiver() {
  for (auto& [fd, connection] : connections_) ::close(fd);
  if (poll_fd_ >= 0) ::close(poll_fd_);
}

HandoverReceiver::Turn HandoverReceiver::serve(Clock::time_point now) {
  Turn turn;
  expire(now);
  // Reading first gives a connection accepted in the previous turn its
  // chance before a flood of new ones can push it out.
  read_ready(now, turn);
  // While accepting is paused, pending connections stay queued in the listening socket.
  if (now >= accept_paused_until_) accept_pending(now);
  // The pause is reported only while it is still in the future, so the caller resumes watching the
  // listening socket once it passes.
  if (now < accept_paused_until_) turn.accept_paused_until = accept_paused_until_;
  return turn;
}

// Takes the minimum over every held connection in one linear scan, suitable as the caller's wait
// timeout.
std::optional<HandoverReceiver::Clock::time_point> HandoverReceiver::next_deadline() const {
  std::optional<Clock::time_point> next;
  for (const auto& [fd, connection] : connections_) {
    if (!next || connection.deadline < *next) next = connection.deadline;
  }
  return next;
}

void HandoverReceiver::read_ready(Clock::time_point now, Turn& turn) {
  if (poll_fd_ < 0 || connections_.empty()) return;
  // One slot per held connection, so a single wait can report each descriptor at most once.
  std::vector<epoll_event> events(connections_.size());
  // A zero timeout: the caller has already learned of readiness, so this never blocks.
  const int ready = ::epoll_wait(poll_fd_, events.data(), static_cast<int>(events.size()), 0);
  // 16 KiB per read: a payload at the default 1 MiB limit takes at least 64 turns.
  char buffer[16 * 1024];
  for (int i = 0; i < ready; ++i) {
    const int fd = events[i].data.fd;
    const auto found = connections_.find(fd);
    if (found == connections_.end()) continue;
    Connection& connection = found->second;
    // One read a turn: a sender that keeps sending cannot hold the caller.
    const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
    // Spurious readiness or a signal just leaves the connection for the next turn.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n > 0) {
      connection.data.append(buffer, static_cast<std::size_t>(n));
      // An oversized or overdue connection is dropped without producing a hand-over.
      if (connection.data.size() > limits_.max_payload || connection.deadline <= now) drop(fd);
      continue;
    }
    // End of stream means the sender has shut down writing, so the data is complete. A read error
    // falls through to `drop` without producing a hand-over.
    if (n == 0) turn.handovers.push_back(decode_handover(connection.data));
    // This close is what the sender's `send_handover` waits for.
    drop(fd);
  }
}

void HandoverReceiver::accept_pending(Clock::time_point now) {
  // Every iteration counts toward the bound, including retries and refused peers, so one turn
  // makes at most `max_connections` accept attempts.
  for (std::size_t accepted = 0; accepted < limits_.max_connections; ++accepted) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Out of descriptors, the pending connection stays queued and the
      // socket readable: accepting again at once would only spin.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // With `accept_pause` at 100 ms, accepting resumes on the first turn at or after now + 100
        // ms.
        accept_paused_until_ = now + limits_.accept_pause;
      }
      // EAGAIN, meaning nothing is pending, ends the turn, and so does any other error.
      return;
    }
    if (!peer_is_this_user(fd)) {
      ::close(fd);
      continue;
    }
    // Every deadline is accept time plus the same `receive_limit`, so the earliest deadline
    // belongs to the connection accepted first.
    if (connections_.size() >= limits_.max_connections) drop_oldest();
    epoll_event event{};
    // EPOLLRDHUP also reports a sender that has shut down writing, so the end of stream is read
    // promptly.
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = fd;
    if (::epoll_ctl(poll_fd_, EPOLL_CTL_ADD, fd, &event) != 0) {
      ::close(fd);
      continue;
    }
    // The deadline is fixed at accept and bounds the connection's whole life, whatever it sends.
    connections_.emplace(fd, Connection{{}, now + limits_.receive_limit});
  }
}

void HandoverReceiver::expire(Clock::time_point now) {
  for (auto it = connections_.begin(); it != connections_.end();) {
    const int fd = it->first;
    const bool expired = it->second.deadline <= now;
    // The iterator is advanced before `drop`, because `drop` erases the element it points to.
    ++it;
    if (expired) drop(fd);
  }
}

void HandoverReceiver::drop(int fd) {
  // Closing the descriptor also takes it out of the poll set.
  ::close(fd);
  connections_.erase(fd);
}

void HandoverReceiver::drop_oldest() {
  auto oldest = connections_.begin();
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    if (it->second.deadline < oldest->second.deadline) oldest = it;
  }
  // On an empty map `begin()` equals `end()`, so nothing is dropped.
  if (oldest != connections_.end()) drop(oldest->first);
}

}  // namespace telv_desktop_lib::shell
