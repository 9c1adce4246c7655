#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "update/http_transport.h"

namespace telv_desktop_lib {

struct CurlSettings {
  std::string user_agent{};
  // Certificates to trust in place of the system's; empty for the system's.
  std::string ca_file{};
  std::chrono::seconds connect_timeout{30};
  // A transfer slower than `slow_rate` bytes a second for `stall_time` is
  // given up. A kilobyte a second is slower than any real line, and ends a
  // server that drips its answer long before the request's time limit does.
  long slow_rate = 1024;
  std::chrono::seconds stall_time{60};
};

// HTTPS only (redirects too), with certificate and host checks on.
std::shared_ptr<HttpTransport> curl_transport(CurlSettings settings);

}  // namespace telv_desktop_lib
