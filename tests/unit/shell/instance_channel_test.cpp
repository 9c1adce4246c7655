/*
 * Tests the single-instance channel. InstanceClaim::claim takes a lock and a Unix socket in a
 * folder; it either becomes the first instance with a listening descriptor or, as a later launch,
 * sends its Handover of working directory and arguments there. HandoverReceiver serves connections
 * only when the caller asks, given the current time. Each test therefore drives it with poll and
 * explicit instants and can check its limits: time per sender, payload size, held connections and
 * a pause after a failed accept. The payload format and the choice and checks of the folder are
 * covered too.
 */
#include "shell/instance_channel.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <future>

#include "support/temp_dir.h"

namespace telv_desktop_lib::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
// The socket, the lock and the fallback folder are all named after this id.
constexpr std::string_view kId = "io.telv.test";

TEST(InstanceChannel, PayloadIsWorkingDirectoryThenNulSeparatedArguments) {
  const Handover cases[] = {
      {"", {}},
      {"/home/u", {"/usr/bin/telv"}},
      {"/tmp/with space", {"/usr/bin/telv", "", "telv://open", "caf\xC3\xA9"}},
  };
  for (const auto& handover : cases) {
    // An empty argument and non-ASCII bytes survive the round trip, because NULs separate fields
    // rather than end them.
    EXPECT_EQ(decode_handover(encode_handover(handover)), handover);
  }
  // Working directory first, then each argument, with no trailing NUL: six bytes here.
  EXPECT_EQ(encode_handover({"/w", {"a", "b"}}), std::string("/w\0a\0b", 6));
  // A lone invalid byte in the directory and a cut-off sequence at the end of an argument each
  // come back as the same three-byte replacement.
  EXPECT_EQ(decode_handover(std::string_view("/w\xFF\0a\xC3", 6)),
            (Handover{"/w\xEF\xBF\xBD", {"a\xEF\xBF\xBD"}}));
}

TEST(InstanceChannel, FolderIsRuntimeDirOrAPrivateTempFolder) {
  testing::TempDir temp;
  const uid_t uid = ::geteuid();
  const std::string own = temp.path().string() + "/" + std::string(kId) + "-" + std::to_string(uid);

  // A non-empty runtime directory is returned as given; the test never creates "/run/user/7".
  EXPECT_EQ(*instance_folder("/run/user/7", temp.path().string(), kId, uid), "/run/user/7");
  // Null and empty both count as unset. They fall back to a folder under the base named after the
  // id and uid, created with owner-only permissions.
  for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
    auto folder = instance_folder(unset, temp.path().string(), kId, uid);
    ASSERT_TRUE(folder) << folder.error().message;
    EXPECT_EQ(*folder, own);
    EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);
  }

  struct Refused {
    const char* name;
    void (*make)(const std::string& path);
    uid_t uid;
  };
  // Each entry plants something at the fallback path that must be refused: a folder others can
  // read, a symbolic link, a plain file, and a folder the test owns while another uid is asked
  // for.
  const Refused refused[] = {
      {"open to others",
       [](const std::string& p) { fs::create_directory(p), ::chmod(p.c_str(), 0755); }, uid},
      {"a symbolic link", [](const std::string& p) { fs::create_directory_symlink("/tmp", p); },
       uid},
      {"a file",
       [](const std::string& p) {
         std::FILE* f = std::fopen(p.c_str(), "w");
         std::fclose(f);
       },
       uid},
      {"another owner",
       [](const std::string& p) { fs::create_directory(p), ::chmod(p.c_str(), 0700); }, uid + 1},
  };
  for (const auto& c : refused) {
    testing::TempDir base;
    // The path uses the row's uid, so in the last row the folder exists but belongs to a different
    // user than the one asked for.
    c.make(base.path().string() + "/" + std::string(kId) + "-" + std::to_string(c.uid));
    auto folder = instance_folder(nullptr, base.path().string(), kId, c.uid);
    ASSERT_FALSE(folder) << c.name;
    EXPECT_NE(folder.error().message.find("is not a private folder of this user"),
              std::string::npos)
        << c.name;
  }
}

// Serves `receiver` as the main loop does until one hand-over is complete.
Handover receive_one(HandoverReceiver& receiver, int listen_fd) {
  // New connections show on the listening descriptor and data on held ones on connections_fd, so
  // both are watched.
  pollfd watched[] = {{listen_fd, POLLIN, 0}, {receiver.connections_fd(), POLLIN, 0}};
  for (;;) {
    // After 30 seconds without activity a marker hand-over is returned, which fails the comparison
    // instead of hanging.
    if (::poll(watched, 2, 30'000) <= 0) return {"poll gave up", {}};
    // A turn may accept or read without completing a message, so the loop goes on until a
    // hand-over arrives.
    auto turn = receiver.serve(HandoverReceiver::Clock::now());
    if (!turn.handovers.empty()) return turn.handovers.front();
  }
}

TEST(InstanceChannel, LaterLaunchHandsOverToTheFirst) {
  testing::TempDir temp;
  auto first = InstanceClaim::claim(temp.path().string(), kId, {});
  ASSERT_TRUE(first) << first.error().message;
  ASSERT_TRUE(first->is_first());
  HandoverReceiver receiver(first->listen_fd());

  const Handover sent{"/home/u", {"/usr/bin/telv", "telv://open"}};
  // The later launch runs on another thread, so this thread can serve the receiver while the claim
  // is still in progress.
  auto later = std::async(std::launch::async,
                          [&] { return InstanceClaim::claim(temp.path().string(), kId, sent); });
  EXPECT_EQ(receive_one(receiver, first->listen_fd()), sent);
  auto claim = later.get();
  ASSERT_TRUE(claim) << claim.error().message;
  EXPECT_FALSE(claim->is_first());
  EXPECT_TRUE(claim->handed_over());
}

TEST(InstanceChannel, StaleSocketOfAGoneInstanceIsReplaced) {
  testing::TempDir temp;
  { ASSERT_TRUE(InstanceClaim::claim(temp.path().string(), kId, {})->is_first()); }
  // The socket file is left behind; the free lock says it is stale.
  ASSERT_TRUE(fs::exists(temp.path().string() + "/" + std::string(kId) + ".sock"));
  // The lock is free, so the leftover socket is taken for stale and the new claim becomes first.
  auto again = InstanceClaim::claim(temp.path().string(), kId, {});
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_TRUE(again->is_first());
}

TEST(InstanceChannel, LaterLaunchGivesUpWhenNoOneListens) {
  testing::TempDir temp;
  const std::string lock = temp.path().string() + "/" + std::string(kId) + ".lock";
  const int held = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
  // The test holds the lock, so claim finds an instance, but nothing listens on the socket.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  auto claim = InstanceClaim::claim(temp.path().string(), kId, {}, {3, 0ms, 10s});
  ::close(held);
  ASSERT_TRUE(claim) << claim.error().message;
  EXPECT_FALSE(claim->is_first());
  // Without a listener the later launch ends neither first nor handed over.
  EXPECT_FALSE(claim->handed_over());
}

int connect_to(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address is zeroed first, so the copy keeps its terminating NUL even at the size limit.
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    // Returns -1 when nothing accepts at that path, closing the socket it made.
    return -1;
  }
  return fd;
}

std::string socket_of(const testing::TempDir& temp) {
  return temp.path().string() + "/" + std::string(kId) + ".sock";
}

bool sees_the_end(int client) {
  pollfd entry{client, POLLIN, 0};
  char byte;
  // True when the receiver closed its side: the socket becomes readable and the read returns end
  // of stream or an error.
  return ::poll(&entry, 1, 30'000) == 1 && ::recv(client, &byte, 1, MSG_DONTWAIT) <= 0;
}

// Senders that never finish are cut off, whatever they send meanwhile.
TEST(InstanceChannel, SenderIsDroppedAtItsLimitOrPastThePayloadCap) {
  struct Case {
    const char* name;
    std::size_t sent;  // bytes sent, never ending the message
    // Time after start at which the sender must still be held.
    std::chrono::seconds kept;
    // Time after start at which it must be gone; the limit counts from the turn that accepted it.
    std::chrono::seconds dropped;
  };
  const Case cases[] = {
      {"silent", 0, 9s, 10s},
      {"sending, but never ending", 8, 9s, 10s},
      {"over the payload cap", 17, 0s, 0s},
  };
  for (const Case& c : cases) {
    testing::TempDir temp;
    auto first = InstanceClaim::claim(temp.path().string(), kId, {});
    ASSERT_TRUE(first->is_first());
    // With a ten-second limit a sender is still held at nine seconds and dropped at ten. Seventeen
    // bytes exceed the 16-byte cap and are dropped on the first turn that reads them, at start
    // itself.
    HandoverReceiver receiver(first->listen_fd(), {.receive_limit = 10s, .max_payload = 16});
    const int client = connect_to(socket_of(temp));
    ASSERT_GE(client, 0);
    const auto start = HandoverReceiver::Clock::now();
    (void)receiver.serve(start);
    ASSERT_EQ(receiver.held(), 1u) << c.name;

    ASSERT_EQ(::send(client, std::string(c.sent, 'x').data(), c.sent, 0),
              static_cast<ssize_t>(c.sent));
    if (c.sent > 0) {
      // Waits until the bytes are readable so the next turn actually reads them.
      pollfd entry{receiver.connections_fd(), POLLIN, 0};
      ASSERT_EQ(::poll(&entry, 1, 30'000), 1) << c.name;
    }
    if (c.kept > 0s) {
      EXPECT_TRUE(receiver.serve(start + c.kept).handovers.empty());
      EXPECT_EQ(receiver.held(), 1u) << c.name;
    }
    EXPECT_TRUE(receiver.serve(start + c.dropped).handovers.empty());
    EXPECT_EQ(receiver.held(), 0u) << c.name;
    EXPECT_TRUE(sees_the_end(client)) << c.name;
    ::close(client);
  }
}

TEST(InstanceChannel, FloodOfSilentSendersNeitherGrowsNorHidesARealHandover) {
  testing::TempDir temp;
  auto first = InstanceClaim::claim(temp.path().string(), kId, {});
  ASSERT_TRUE(first->is_first());
  // With at most four held, the forty silent clients do not block the later launch: held stays at
  // or below four on every turn and the real hand-over still arrives.
  HandoverReceiver receiver(first->listen_fd(), {.max_connections = 4});
  std::vector<int> flood;
  for (int i = 0; i < 40; ++i) flood.push_back(connect_to(socket_of(temp)));

  const Handover sent{"/home/u", {"/usr/bin/telv"}};
  auto later = std::async(std::launch::async,
                          [&] { return InstanceClaim::claim(temp.path().string(), kId, sent); });
  pollfd watched[] = {{first->listen_fd(), POLLIN, 0}, {receiver.connections_fd(), POLLIN, 0}};
  std::vector<Handover> received;
  while (received.empty() && ::poll(watched, 2, 30'000) > 0) {
    received = receiver.serve(HandoverReceiver::Clock::now()).handovers;
    ASSERT_LE(receiver.held(), 4u);
  }
  EXPECT_EQ(received, std::vector<Handover>{sent});
  EXPECT_TRUE(later.get()->handed_over());
  for (int fd : flood) ::close(fd);
}

TEST(InstanceChannel, AcceptingPausesWhileTheProcessIsOutOfDescriptors) {
  testing::TempDir temp;
  auto first = InstanceClaim::claim(temp.path().string(), kId, {});
  ASSERT_TRUE(first->is_first());
  HandoverReceiver receiver(first->listen_fd(), {.accept_pause = 100ms});
  const int client = connect_to(socket_of(temp));
  ASSERT_GE(client, 0);

  // No descriptor above the lowest free one may be opened.
  const int probe = ::dup(0);
  ::close(probe);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit exhausted = saved;
  // Descriptors must be numbered below the soft limit, and probe is the lowest free one, so with
  // this limit the accept finds no number to use.
  exhausted.rlim_cur = static_cast<rlim_t>(probe);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &exhausted), 0);
  const auto start = HandoverReceiver::Clock::now();
  // Accept fails for lack of descriptors, so the turn holds nothing and reports a pause of
  // accept_pause from now.
  auto turn = receiver.serve(start);
  ::setrlimit(RLIMIT_NOFILE, &saved);

  EXPECT_EQ(turn.accept_paused_until, start + 100ms);
  EXPECT_EQ(receiver.held(), 0u);
  // One millisecond early the pause still stands with the same deadline, and the client keeps
  // waiting.
  EXPECT_EQ(receiver.serve(start + 99ms).accept_paused_until, start + 100ms);
  EXPECT_EQ(receiver.held(), 0u);
  // At the deadline the pause ends and the waiting client is accepted.
  EXPECT_FALSE(receiver.serve(start + 100ms).accept_paused_until);
  EXPECT_EQ(receiver.held(), 1u);
  ::close(client);
}

TEST(InstanceChannel, AnotherUserIsNotHeard) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  testing::TempDir temp;
  ::chmod(temp.path().string().c_str(), 0755);
  auto first = InstanceClaim::claim(temp.path().string(), kId, {});
  ASSERT_TRUE(first->is_first());
  // The folder and the socket are opened to everyone so the other user can connect at all; only
  // the receiver's own check can turn it away.
  const std::string socket_path = temp.path().string() + "/" + std::string(kId) + ".sock";
  ::chmod(socket_path.c_str(), 0777);
  HandoverReceiver receiver(first->listen_fd());

  const std::string payload = encode_handover({"/", {"/usr/bin/telv"}});
  const pid_t child = ::fork();
  if (child == 0) {
    // Exit codes 2 and 3 tell which step of the child failed; _exit skips the exit handlers and
    // buffered output inherited from the test process.
    if (::setuid(65534) != 0) ::_exit(2);
    const int fd = connect_to(socket_path);
    if (fd < 0) ::_exit(3);
    ::send(fd, payload.data(), payload.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    // After sending its payload and shutting its write side, the child exits 0 only if the
    // receiver closes the connection.
    char byte;
    ::_exit(::recv(fd, &byte, 1, 0) <= 0 ? 0 : 4);
  }
  pollfd entry{first->listen_fd(), POLLIN, 0};
  // Waits for the child's connection before serving.
  ASSERT_EQ(::poll(&entry, 1, 30'000), 1);
  (void)receiver.serve(HandoverReceiver::Clock::now());
  // The other user's connection is accepted and dropped at once rather than held.
  EXPECT_EQ(receiver.held(), 0u);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Exit status 0 means the child saw its connection closed.
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace telv_desktop_lib::shell
