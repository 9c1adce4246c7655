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
  // A transfer slower than one byte a second for this long is given up.
  std::chrono::seconds stall_time{60};
};

// HTTPS only (redirects too), with certificate and host checks on.
std::shared_ptr<HttpTransport> curl_transport(CurlSettings settings);

}  // namespace telv_desktop_lib
