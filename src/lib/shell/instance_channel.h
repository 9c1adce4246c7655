#pragma once

#include <sys/types.h>

#include <chrono>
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
// The reverse; ill-formed UTF-8 becomes U+FFFD.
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

// The running instance's side: accepts connections of the same user only
// and reads each without blocking until its sender has finished. A sender
// that takes longer than the receive limit is dropped, so a silent client
// holds nothing for long.
class HandoverReceiver {
 public:
  using Clock = std::chrono::steady_clock;

  HandoverReceiver(int listen_fd, std::chrono::milliseconds receive_limit);
  HandoverReceiver(const HandoverReceiver&) = delete;
  HandoverReceiver& operator=(const HandoverReceiver&) = delete;
  ~HandoverReceiver();

  // Accepts what is pending; gives the connections to watch for reading.
  std::vector<int> accept_pending(Clock::time_point now);

  enum class Progress { kPending, kDone, kDropped };
  // Reads what connection `fd` has. kDone fills `out` and closes the
  // connection, which tells the sender it was taken; kDropped closes it.
  Progress read(int fd, Handover& out);

  // Closes the connections past their limit; gives them so their watches go.
  std::vector<int> expire(Clock::time_point now);
  std::chrono::milliseconds receive_limit() const { return receive_limit_; }

 private:
  struct Connection {
    std::string data;
    Clock::time_point deadline;
  };

  int listen_fd_;
  std::chrono::milliseconds receive_limit_;
  std::map<int, Connection> connections_;
};

}  // namespace telv_desktop_lib::shell
