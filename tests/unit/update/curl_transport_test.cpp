#include "update/curl_transport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace telv_desktop_lib {
namespace {

// A TCP server on 127.0.0.1 that accepts one connection and then misbehaves.
class BadServer {
 public:
  enum class Behaviour { kSilent, kGarbage, kReset };

  explicit BadServer(Behaviour behaviour) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(listener_, 1);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    serving_ = std::thread([this, behaviour] {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      if (behaviour == Behaviour::kGarbage) {
        const char garbage[] = "HTTP/1.1 200 OK\r\n\r\nthis is no TLS";
        (void)::write(client, garbage, sizeof garbage);
      }
      if (behaviour == Behaviour::kReset) {
        const linger abort_on_close{1, 0};
        ::setsockopt(client, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
      }
      if (behaviour == Behaviour::kSilent) {
        char byte;
        while (::read(client, &byte, 1) > 0) {
        }
      }
      ::close(client);
    });
  }
  ~BadServer() {
    ::shutdown(listener_, SHUT_RDWR);
    serving_.join();
    ::close(listener_);
  }

  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/latest.json"; }

 private:
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread serving_;
};

TEST(CurlTransport, GivesUpOnServersThatStallResetOrSpeakNoTls) {
  const BadServer::Behaviour behaviours[] = {
      BadServer::Behaviour::kSilent, BadServer::Behaviour::kGarbage, BadServer::Behaviour::kReset};
  for (const BadServer::Behaviour behaviour : behaviours) {
    BadServer server(behaviour);
    std::shared_ptr<HttpTransport> transport =
        curl_transport({.user_agent = "test",
                        .connect_timeout = std::chrono::seconds(1),
                        .stall_time = std::chrono::seconds(1)});
    bool body_seen = false;
    Result<long> status = transport->get({server.url(), "application/json"}, [&](std::string_view) {
      body_seen = true;
      return Status();
    });
    ASSERT_FALSE(status) << static_cast<int>(behaviour);
    EXPECT_FALSE(status.error().message.empty());
    EXPECT_FALSE(body_seen);
  }
}

TEST(CurlTransport, RefusesPlainHttp) {
  std::shared_ptr<HttpTransport> transport = curl_transport({.user_agent = "test"});
  Result<long> status = transport->get({"http://127.0.0.1:9/", "application/json"},
                                       [](std::string_view) { return Status(); });
  ASSERT_FALSE(status);
  EXPECT_NE(status.error().message.find("http"), std::string::npos) << status.error().message;
}

}  // namespace
}  // namespace telv_desktop_lib
