#include "update/curl_transport.h"

#include <curl/curl.h>

#include <cstdint>
#include <mutex>
#include <optional>

namespace telv_desktop_lib {
namespace {

constexpr long kMaxRedirects = 10;

struct Transfer {
  CURL* handle = nullptr;
  const BodySink* sink = nullptr;
  std::optional<Error> sink_error;
  bool status_outside_2xx = false;  // the transfer was ended at such a body
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  long status = 0;
  curl_easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &status);
  // Only a final answer's body comes here, not that of a redirect that is
  // followed; one outside 2xx is not wanted, however long it would be.
  if (status < 200 || status > 299) {
    transfer->status_outside_2xx = true;
    return CURL_WRITEFUNC_ERROR;
  }
  const std::size_t length = size * count;
  curl_off_t announced = -1;
  curl_easy_getinfo(transfer->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  Status taken = (*transfer->sink)(
      std::string_view(data, length),
      announced >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(announced))
                     : std::nullopt);
  if (taken) return length;
  transfer->sink_error = taken.error();
  return CURL_WRITEFUNC_ERROR;
}

class CurlTransport : public HttpTransport {
 public:
  explicit CurlTransport(CurlSettings settings) : settings_(std::move(settings)) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  }

  Result<long> get(const HttpRequest& request, const BodySink& sink) override {
    CURL* handle = curl_easy_init();
    if (!handle) return make_error("the HTTP client could not start");
    Transfer transfer{handle, &sink, std::nullopt, false};
    char error_text[CURL_ERROR_SIZE] = {};
    const std::string accept = "Accept: " + request.accept;
    curl_slist* headers = curl_slist_append(nullptr, accept.c_str());

    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings_.ca_file.empty())
      curl_easy_setopt(handle, CURLOPT_CAINFO, settings_.ca_file.c_str());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, settings_.user_agent.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT,
                     static_cast<long>(settings_.connect_timeout.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(request.time_limit.count()));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, settings_.slow_rate);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(settings_.stall_time.count()));
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // A final answer of 400 or more ends the transfer once its head is in.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);

    const CURLcode code = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(handle);
    if (transfer.sink_error) return *transfer.sink_error;
    if (code == CURLE_HTTP_RETURNED_ERROR || transfer.status_outside_2xx) return status;
    if (code != CURLE_OK) {
      return make_error(error_text[0] != '\0' ? error_text : curl_easy_strerror(code));
    }
    return status;
  }

 private:
  CurlSettings settings_;
};

}  // namespace

std::shared_ptr<HttpTransport> curl_transport(CurlSettings settings) {
  return std::make_shared<CurlTransport>(std::move(settings));
}

}  // namespace telv_desktop_lib
