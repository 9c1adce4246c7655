#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace telv_desktop_lib {

struct HttpRequest {
  std::string url;
  std::string accept;  // the Accept header
  // The whole request, redirects included, is given up after this long; zero
  // for no limit.
  std::chrono::seconds time_limit{0};
};

// Receives the body of a successful (2xx) response as it arrives, each chunk
// with the length the response announced (none when it announced none); an
// error ends the transfer with that error.
using BodySink =
    std::function<Status(std::string_view chunk, std::optional<std::uint64_t> announced)>;

// GET over the network. Any thread.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // The final response's status; the body of a 2xx response goes to `sink`,
  // and any other ends the transfer unread. Fails with the client's text when
  // no response came.
  virtual Result<long> get(const HttpRequest& request, const BodySink& sink) = 0;
};

}  // namespace telv_desktop_lib
