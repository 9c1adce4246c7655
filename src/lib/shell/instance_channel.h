#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

// The single-instance transport: a lock file and a Unix-domain socket in a
// folder only the user can reach. The first process holds the lock and
// listens; a later one connects, hands over its working directory and
// arguments, and ends. Plain POSIX: the UI backend watches the descriptors.
namespace telv_desktop_lib::shell {

// What a second launch hands to the running instance.
struct Handover {
  std::string working_directory;
  std::vector<std::string> arguments;  // argv, the program's path first
  friend bool operator==(const Handover&, const Handover&) = default;
};

// The working directory, then each argument after one NUL.
std::string encode_handover(const Handover& handover);
// The reverse; ill-formed UTF-8 becomes U+FFFD. Takes any bytes.
Handover decode_handover(std::string_view bytes);

// The folder holding the lock and the socket: `runtime_dir` ($XDG_RUNTIME_DIR)
// when it is set and not empty, else `temp_dir`/`identifier`-`uid`, created with
// mode 0700. The latter must be a real folder owned by `uid` that no one else
// may enter; anything else is refused rather than used.
Result<std::string> instance_folder(const char* runtime_dir, std::string_view temp_dir,
                                    std::string_view identifier, uid_t uid);

struct ClaimTiming {
  int connect_tries = 40;
  std::chrono::milliseconds connect_interval{25};
  std::chrono::milliseconds handover_limit{10'000};
};

// The outcome of claiming the instance: either this process is the first
// (it holds the lock and a listening, non-blocking socket for its life), or
// another one runs and has been handed the command line, as far as it could.
class InstanceClaim {
 public:
  static Result<InstanceClaim> claim(const std::string& folder, std::string_view identifier,
                                     const Handover& handover, const ClaimTiming& timing = {});

  InstanceClaim(InstanceClaim&& other) noexcept;
  InstanceClaim& operator=(InstanceClaim&& other) noexcept;
  InstanceClaim(const InstanceClaim&) = delete;
  InstanceClaim& operator=(const InstanceClaim&) = delete;
  ~InstanceClaim();

  bool is_first() const { return listen_fd_ >= 0; }
  // For a later launch: whether the running instance took the hand-over.
  bool handed_over() const { return handed_over_; }
  int listen_fd() const { return listen_fd_; }

 private:
  InstanceClaim() = default;

  int lock_fd_ = -1;
  int listen_fd_ = -1;
  bool handed_over_ = false;
};

// What the running instance holds on to for senders it cannot trust to
// behave: every bound here is far above what a real second launch needs.
struct ReceiveLimits {
  // A connection's whole life, whatever it sends meanwhile.
  std::chrono::milliseconds receive_limit{10'000};
  // Working directory plus arguments.
  std::size_t max_payload = 1024 * 1024;
  // Connections held at once; a new one pushes out the oldest.
  std::size_t max_connections = 32;
  // How long accepting pauses when the process is out of descriptors.
  std::chrono::milliseconds accept_pause{100};
};

// The running instance's side: accepts connections of the same user only
// and reads them without blocking, each in bounded steps, until its sender
// has finished. Owns every connection it holds; one descriptor
// (`connections_fd`) tells the caller when any of them has something.
class HandoverReceiver {
 public:
  using Clock = std::chrono::steady_clock;

  explicit HandoverReceiver(int listen_fd, ReceiveLimits limits = {});
  HandoverReceiver(const HandoverReceiver&) = delete;
  HandoverReceiver& operator=(const HandoverReceiver&) = delete;
  ~HandoverReceiver();

  // Readable when a held connection has data or has ended.
  int connections_fd() const { return poll_fd_; }

  struct Turn {
    std::vector<Handover> handovers;
    // Accepting is paused until this moment: the listening socket stays
    // readable meanwhile, so the caller should stop watching it till then.
    std::optional<Clock::time_point> accept_paused_until;
  };
  // One bounded step: drops the connections past their limit, reads once
  // from each that has something, then accepts what is pending, at most
  // `max_connections` at a time. Completed hand-overs close their
  // connection, which tells the sender it was taken.
  Turn serve(Clock::time_point now);

  // When the next held connection reaches its limit; none when none is held.
  std::optional<Clock::time_point> next_deadline() const;
  std::size_t held() const { return connections_.size(); }

 private:
  struct Connection {
    std::string data;
    Clock::time_point deadline;
  };

  void read_ready(Clock::time_point now, Turn& turn);
  void accept_pending(Clock::time_point now);
  void expire(Clock::time_point now);
  void drop(int fd);
  void drop_oldest();

  int listen_fd_;
  int poll_fd_;
  ReceiveLimits limits_;
  std::map<int, Connection> connections_;
  Clock::time_point accept_paused_until_{};
};

}  // namespace telv_desktop_lib::shell
