#include "update/curl_transport.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <map>
#include <thread>

#include "build_settings.h"
#include "update/release_fixture.h"
#include "update/updater.h"

namespace telv_desktop_lib {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;

// A listening TCP socket on 127.0.0.1 with a port of the system's choosing.
int listen_on_loopback(std::uint16_t& port) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(listener, reinterpret_cast<sockaddr*>(&address), length);
  ::listen(listener, 4);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return listener;
}

// A TCP server on 127.0.0.1 that accepts one connection and then misbehaves.
class BadServer {
 public:
  enum class Behaviour { kSilent, kGarbage, kReset };

  explicit BadServer(Behaviour behaviour) {
    listener_ = listen_on_loopback(port_);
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
    Result<long> status = transport->get({server.url(), "application/json"},
                                         [&](std::string_view, std::optional<std::uint64_t>) {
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
  Result<long> status =
      transport->get({"http://127.0.0.1:9/", "application/json"},
                     [](std::string_view, std::optional<std::uint64_t>) { return Status(); });
  ASSERT_FALSE(status);
  EXPECT_NE(status.error().message.find("http"), std::string::npos) << status.error().message;
}

// A throw-away certificate authority and three server certificates, made once
// with Debian's openssl: one it signed for 127.0.0.1, one it signed for
// another host, and a self-signed one for 127.0.0.1 that nobody trusts.
class Certificates {
 public:
  static const Certificates& get() {
    static const Certificates made;
    return made;
  }
  std::filesystem::path ca() const { return folder_.path() / "ca.crt"; }
  std::filesystem::path cert(std::string_view name) const {
    return folder_.path() / (std::string(name) + ".crt");
  }
  std::filesystem::path key(std::string_view name) const {
    return folder_.path() / (std::string(name) + ".key");
  }

 private:
  Certificates() {
    const std::string dir = folder_.path().string();
    const std::string req = std::string(TELV_OPENSSL) +
                            " req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
                            " -days 2 ";
    const std::string signed_by_ca = "-CA '" + dir + "/ca.crt' -CAkey '" + dir +
                                     "/ca.key' -addext basicConstraints=critical,CA:FALSE ";
    const auto make = [&](std::string_view name, const std::string& options) {
      const std::string command = req + options + " -keyout '" + dir + "/" + std::string(name) +
                                  ".key' -out '" + dir + "/" + std::string(name) +
                                  ".crt' >/dev/null 2>&1";
      if (std::system(command.c_str()) != 0) std::abort();
    };
    make("ca", "-subj '/CN=telv test CA'");
    make("trusted", signed_by_ca + "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1");
    make("other-host",
         signed_by_ca +
             "-subj /CN=updates.example.com -addext subjectAltName=DNS:updates.example.com");
    make("untrusted", "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1");
  }
  testing::TempDir folder_;
};

// An HTTPS server on 127.0.0.1 with one of those certificates. It takes one
// connection at a time, reads the request head and hands it and the
// connection to `respond`, which writes the answer.
class TlsServer {
 public:
  // Writes bytes to the client; false once the client has gone.
  using Send = std::function<bool(std::string_view)>;
  using Respond = std::function<void(std::string_view head, const Send& send)>;

  TlsServer(std::string_view certificate, Respond respond) : respond_(std::move(respond)) {
    // A client that hangs up must not end the test binary.
    std::signal(SIGPIPE, SIG_IGN);
    const Certificates& certificates = Certificates::get();
    context_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_chain_file(context_, certificates.cert(certificate).c_str());
    SSL_CTX_use_PrivateKey_file(context_, certificates.key(certificate).c_str(), SSL_FILETYPE_PEM);
    listener_ = listen_on_loopback(port_);
    serving_ = std::thread([this] {
      for (int client; (client = ::accept(listener_, nullptr, nullptr)) >= 0;) {
        serve(client);
        ::close(client);
      }
    });
  }
  ~TlsServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    serving_.join();
    ::close(listener_);
    SSL_CTX_free(context_);
  }

  std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_); }

 private:
  void serve(int client) {
    const timeval wait{5, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    SSL* ssl = SSL_new(context_);
    SSL_set_fd(ssl, client);
    std::string head;
    char buffer[1024];
    bool ok = SSL_accept(ssl) == 1;
    while (ok && head.find("\r\n\r\n") == std::string::npos) {
      const int n = SSL_read(ssl, buffer, sizeof buffer);
      ok = n > 0;
      if (ok) head.append(buffer, static_cast<std::size_t>(n));
    }
    if (ok) {
      respond_(head, [&](std::string_view bytes) {
        return !stopping_ && SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) > 0;
      });
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
  }

  Respond respond_;
  SSL_CTX* context_ = nullptr;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread serving_;
};

std::string ok_response(std::string_view body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + std::string(body);
}

std::shared_ptr<HttpTransport> trusting_test_ca(CurlSettings settings = {}) {
  settings.user_agent = "test";
  settings.ca_file = Certificates::get().ca().string();
  return curl_transport(std::move(settings));
}

Result<long> get_discarding(HttpTransport& transport, const HttpRequest& request) {
  return transport.get(request,
                       [](std::string_view, std::optional<std::uint64_t>) { return Status(); });
}

// The updater of a 0.1.10 program at `program`, made here, that asks `server`.
Updater old_program_asking(const TlsServer& server, std::shared_ptr<HttpTransport> transport,
                           const std::filesystem::path& program, UpdateLimits limits = {}) {
  testing::write_file(program, testing::elf_bytes("old program"));
  Result<Updater> updater = build_updater(UpdaterSettings{
      .endpoints = {*web::parse_url(server.origin() + "/latest.json")},
      .public_key = std::string(build_settings::kUpdaterPubkey),
      .running_version = *parse_semver("0.1.10"),
      .transport = std::move(transport),
      .executable = program,
      .limits = limits,
  });
  return std::move(updater).value();
}

// The manifest request and the download both refuse what TLS does not vouch for.
TEST(CurlTransport, TrustsOnlyACertifiedHostOverHttpsToTheEnd) {
  const std::string package = testing::elf_bytes("new program");
  testing::TempDir folder;
  const std::filesystem::path signed_file = folder.path() / "package";
  testing::write_file(signed_file, package);
  const std::string signature = testing::base64(testing::minisign_sign(signed_file, ""));

  struct Case {
    const char* certificate;
    bool redirect_to_http;
    std::string error;  // the client's text; empty: answered
  };
  const Case cases[] = {
      {"trusted", false, ""},
      {"untrusted", false, "SSL certificate problem: self-signed certificate"},
      {"other-host", false,
       "SSL: no alternative certificate subject name matches target host name '127.0.0.1'"},
      {"trusted", true, "Protocol \"http\" not supported or disabled in libcurl"},
  };
  for (const Case& c : cases) {
    const std::string label = std::string(c.certificate) + (c.redirect_to_http ? ", redirect" : "");
    TlsServer server(c.certificate, [&](std::string_view, const TlsServer::Send& send) {
      send(c.redirect_to_http ? "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:9/telv-0.2.0\r\n"
                                "Content-Length: 0\r\nConnection: close\r\n\r\n"
                              : ok_response(package));
    });
    const std::shared_ptr<HttpTransport> transport = trusting_test_ca();

    Result<long> status =
        get_discarding(*transport, {server.origin() + "/latest.json", "application/json"});
    if (c.error.empty()) {
      ASSERT_TRUE(status) << label << ": " << status.error().message;
      EXPECT_EQ(*status, 200) << label;
    } else {
      ASSERT_FALSE(status) << label;
      EXPECT_THAT(status.error().message, HasSubstr(c.error)) << label;
    }

    const std::filesystem::path program = folder.path() / "telv";
    const Updater updater = old_program_asking(server, transport, program);
    Status installed = updater.download_and_install(ReleaseUpdate{
        *parse_semver("0.2.0"), *web::parse_url(server.origin() + "/telv-0.2.0"), signature});
    if (c.error.empty()) {
      ASSERT_TRUE(installed) << label << ": " << installed.error().message;
      EXPECT_EQ(testing::read_file(program), package) << label;
    } else {
      ASSERT_FALSE(installed) << label;
      EXPECT_THAT(installed.error().message, HasSubstr(c.error)) << label;
    }
  }
}

// A server that announces a megabyte and then sends two bytes a tenth of a
// second: the request's time limit or the low-speed floor ends it.
TEST(CurlTransport, EndsARequestThatIsServedTooSlowly) {
  struct Case {
    CurlSettings settings;
    std::chrono::seconds time_limit;
    std::string error;
  };
  const Case cases[] = {
      {{.slow_rate = 1}, std::chrono::seconds(1), "Operation timed out after"},
      {{.stall_time = std::chrono::seconds(1)},
       std::chrono::seconds(0),
       "Operation too slow. Less than 1024 bytes/sec transferred the last 1 seconds"},
  };
  for (const Case& c : cases) {
    TlsServer server("trusted", [](std::string_view, const TlsServer::Send& send) {
      if (!send("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n")) return;
      while (send("{ ")) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    Result<long> status =
        get_discarding(*trusting_test_ca(c.settings),
                       {server.origin() + "/latest.json", "application/json", c.time_limit});
    ASSERT_FALSE(status) << c.error;
    EXPECT_THAT(status.error().message, HasSubstr(c.error));
  }
}

// What the sockets and TLS layers between server and client hold at most:
// a client that hangs up has taken no more than this past what it read.
constexpr std::uint64_t kInFlight = std::uint64_t{32} << 20;

// Ends the request, should the client read on, so that a fault fails the test.
constexpr std::chrono::seconds kBound{20};

// Sends a body that never ends, as long as the client takes it, and counts it;
// in chunks of the chunked coding when `chunked`.
void send_until_hung_up(const TlsServer::Send& send, std::atomic<std::uint64_t>& sent,
                        bool chunked = false) {
  const std::string zeros(64 << 10, '\0');
  const std::string piece = chunked ? "10000\r\n" + zeros + "\r\n" : zeros;
  while (send(piece)) sent += piece.size();
}

// The sink sees the announced length, and its refusal ends an endless body at once.
TEST(CurlTransport, AnEndlessBodyEndsWhenTheSinkRefusesIt) {
  for (const bool announced : {false, true}) {
    std::atomic<std::uint64_t> sent{0};
    TlsServer server("trusted", [&](std::string_view, const TlsServer::Send& send) {
      if (send(announced ? "HTTP/1.1 200 OK\r\nContent-Length: 10000000000\r\n\r\n"
                         : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) {
        send_until_hung_up(send, sent);
      }
    });
    std::uint64_t taken = 0;
    std::optional<std::uint64_t> length;
    Result<long> status = trusting_test_ca()->get(
        {server.origin() + "/telv-0.2.0", "application/octet-stream"},
        [&](std::string_view chunk, std::optional<std::uint64_t> announced_length) -> Status {
          length = announced_length;
          taken += chunk.size();
          if (taken > (1u << 20)) return make_error("too much");
          return {};
        });
    ASSERT_FALSE(status) << announced;
    EXPECT_EQ(status.error().message, "too much") << announced;
    EXPECT_EQ(length, announced ? std::optional<std::uint64_t>(10'000'000'000) : std::nullopt);
    EXPECT_LT(sent, (1u << 20) + kInFlight) << announced;
  }
}

// A final answer outside 2xx ends the transfer there: its body, endless here,
// is not read, and the updater goes on as that status asks.
TEST(CurlTransport, StopsAtAFinalStatusOutside2xx) {
  struct Case {
    const char* name;
    std::string interim;  // sent before the final answer
    bool redirected;      // the final answer comes from /elsewhere, after a 302
    std::string head;     // of the final answer, sent before endless zeros
    std::string status;   // as the download failure names it
  };
  const Case cases[] = {
      {"500", "", false, "HTTP/1.1 500 Internal Server Error\r\nConnection: close\r\n\r\n",
       "500 Internal Server Error"},
      {"404 announcing its length", "", false,
       "HTTP/1.1 404 Not Found\r\nContent-Length: 10000000000\r\n\r\n", "404 Not Found"},
      // The zeros extend a chunk's size line: no byte of body ever comes.
      {"500 whose body never starts", "", false,
       "HTTP/1.1 500 Internal Server Error\r\nTransfer-Encoding: chunked\r\n\r\n1;",
       "500 Internal Server Error"},
      {"300 naming no place", "", false, "HTTP/1.1 300 Multiple Choices\r\n\r\n",
       "300 Multiple Choices"},
      {"after an interim answer", "HTTP/1.1 103 Early Hints\r\nLink: </a.js>\r\n\r\n", false,
       "HTTP/1.1 500 Internal Server Error\r\n\r\n", "500 Internal Server Error"},
      {"after a redirect", "", true, "HTTP/1.1 503 Service Unavailable\r\n\r\n",
       "503 Service Unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<std::uint64_t> sent{0};
    TlsServer server("trusted", [&](std::string_view head, const TlsServer::Send& send) {
      if (c.redirected && !head.starts_with("GET /elsewhere ")) {
        send(
            "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n"
            "Connection: close\r\n\r\n");
      } else if (send(c.interim + c.head)) {
        send_until_hung_up(send, sent);
      }
    });
    const std::shared_ptr<HttpTransport> transport = trusting_test_ca();
    bool body_seen = false;
    Result<long> status =
        transport->get({server.origin() + "/latest.json", "application/json", kBound},
                       [&](std::string_view, std::optional<std::uint64_t>) {
                         body_seen = true;
                         return Status();
                       });
    ASSERT_TRUE(status) << status.error().message;
    EXPECT_EQ(std::to_string(*status), c.status.substr(0, 3));
    EXPECT_FALSE(body_seen);

    testing::TempDir folder;
    const Updater updater = old_program_asking(server, transport, folder.path() / "telv",
                                               {.manifest_time = kBound, .package_time = kBound});
    Result<std::optional<ReleaseUpdate>> release = updater.check_release();
    ASSERT_FALSE(release);
    EXPECT_EQ(release.error().message, "Could not fetch a valid release JSON from the remote");
    Status installed = updater.download_and_install(ReleaseUpdate{
        *parse_semver("0.2.0"), *web::parse_url(server.origin() + "/telv-0.2.0"), "c2ln"});
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().message, "`Download request failed with status: " + c.status + "`");
    EXPECT_LT(sent, 3 * kInFlight);
  }
}

// A redirect's body is not read either, endless as it may be: the place it
// names is asked at once.
TEST(CurlTransport, LeavesARedirectsBodyUnreadAndGoesOn) {
  struct Case {
    const char* name;
    std::string head;  // of the redirect, sent before endless zeros
    bool chunked;
  };
  const Case cases[] = {
      {"announcing its length",
       "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 10000000000\r\n\r\n", false},
      {"chunked, to a name beside it",
       "HTTP/1.1 307 Temporary Redirect\r\nLocation: elsewhere\r\n"
       "Transfer-Encoding: chunked\r\n\r\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<std::uint64_t> sent{0};
    TlsServer server("trusted", [&](std::string_view head, const TlsServer::Send& send) {
      if (head.starts_with("GET /elsewhere ")) {
        send(ok_response("the manifest"));
      } else if (send(c.head)) {
        send_until_hung_up(send, sent, c.chunked);
      }
    });
    std::string body;
    Result<long> status =
        trusting_test_ca()->get({server.origin() + "/latest.json", "application/json", kBound},
                                [&](std::string_view chunk, std::optional<std::uint64_t>) {
                                  body.append(chunk);
                                  return Status();
                                });
    ASSERT_TRUE(status) << status.error().message;
    EXPECT_EQ(*status, 200);
    EXPECT_EQ(body, "the manifest");
    EXPECT_LT(sent, kInFlight);
  }
}

// Ten redirects are followed and no more, all within the request's time limit.
TEST(CurlTransport, FollowsTenRedirectsWithinTheRequestsTimeLimit) {
  struct Case {
    int hops;                         // redirects before the answer
    std::chrono::milliseconds pause;  // before each redirect
    std::chrono::seconds time_limit;
    std::string error;  // a pattern of the client's text; empty: answered
  };
  const Case cases[] = {
      {10, std::chrono::milliseconds(0), kBound, ""},
      {11, std::chrono::milliseconds(0), kBound, "Maximum \\(10\\) redirects followed"},
      // One redirect comes within the second, the second one after it: the
      // time runs out in that one's wait, or in its connection on a busy machine.
      {10, std::chrono::milliseconds(700), std::chrono::seconds(1), "[Tt]ime(d out|out) after"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.hops << " hops, " << c.pause.count() << " ms apart");
    TlsServer server("trusted", [&](std::string_view head, const TlsServer::Send& send) {
      // "GET /hop/N HTTP/1.1"
      const int hop = std::stoi(std::string(head.substr(std::string_view("GET /hop/").size())));
      if (hop == c.hops) {
        send(ok_response("the manifest"));
        return;
      }
      std::this_thread::sleep_for(c.pause);
      send("HTTP/1.1 302 Found\r\nLocation: /hop/" + std::to_string(hop + 1) +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    Result<long> status = get_discarding(
        *trusting_test_ca(), {server.origin() + "/hop/0", "application/json", c.time_limit});
    if (c.error.empty()) {
      ASSERT_TRUE(status) << status.error().message;
      EXPECT_EQ(*status, 200);
    } else {
      ASSERT_FALSE(status);
      EXPECT_THAT(status.error().message, ContainsRegex(c.error));
    }
  }
}

// Each hop is asked where the one before it sent it: a relative name is
// resolved against the address of the hop that gave it, and a later hop's
// failure is told as that failure, not as the status of a redirect before it
// whose body was left unread.
TEST(CurlTransport, FollowsEachRedirectFromTheHopThatGaveIt) {
  // Nobody trusts this server's certificate: a redirect to it fails in TLS.
  TlsServer untrusted("untrusted", [](std::string_view, const TlsServer::Send& send) {
    send(ok_response("never to be read"));
  });
  const auto redirect = [](std::string_view location, std::string_view body = "") {
    return "HTTP/1.1 302 Found\r\nLocation: " + std::string(location) +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           std::string(body);
  };
  struct Case {
    const char* name;
    std::string start;                                        // the path first asked
    std::map<std::string, std::string, std::less<>> answers;  // by path; others are 404
    std::string body;                                         // of the final answer
    std::string error;                                        // the client's text; empty: answered
  };
  const Case cases[] = {
      {"relative names through a subfolder",
       "/a",
       {{"/a", redirect("sub/b")}, {"/sub/b", redirect("c")}, {"/sub/c", ok_response("at /sub/c")}},
       "at /sub/c",
       ""},
      {"a redirect with a body, then a hop TLS refuses",
       "/latest.json",
       {{"/latest.json", redirect(untrusted.origin() + "/latest.json", "Found. Redirecting")}},
       "",
       "SSL certificate problem: self-signed certificate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TlsServer server("trusted", [&](std::string_view head, const TlsServer::Send& send) {
      // "GET /path HTTP/1.1"
      const std::string_view path = head.substr(4, head.find(' ', 4) - 4);
      const auto answer = c.answers.find(path);
      send(answer != c.answers.end()
               ? answer->second
               : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    std::string body;
    Result<long> status =
        trusting_test_ca()->get({server.origin() + c.start, "application/json", kBound},
                                [&](std::string_view chunk, std::optional<std::uint64_t>) {
                                  body.append(chunk);
                                  return Status();
                                });
    if (c.error.empty()) {
      ASSERT_TRUE(status) << status.error().message;
      EXPECT_EQ(*status, 200);
      EXPECT_EQ(body, c.body);
    } else {
      ASSERT_FALSE(status) << *status;
      EXPECT_THAT(status.error().message, HasSubstr(c.error));
    }
  }
}

}  // namespace
}  // namespace telv_desktop_lib
