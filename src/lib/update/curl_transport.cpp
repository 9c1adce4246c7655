/*
 * Performs HTTPS GETs with libcurl and follows redirects by hand, so the body of any answer
 * outside 2xx is cut off unread. `get` sets up one easy handle and loops over `curl_easy_perform`,
 * resolving each 3xx Location against the address that gave it. `on_body` passes 2xx chunks to the
 * caller's sink through a `Transfer` that the callback and the loop share. The outcome is ranked:
 * a sink error first, then the redirect limit, then an HTTP status as a value, then curl's own
 * error text.
 */
#include "update/curl_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace telv_desktop_lib {
namespace {

// Redirects followed before the next one fails the request: ten succeed and an eleventh target
// gives the "Maximum (10)" error.
constexpr long kMaxRedirects = 10;

// Shared by `get` and `on_body` through CURLOPT_WRITEDATA; `sink` points at the caller's sink and
// is used only during `get`.
struct Transfer {
  CURL* handle = nullptr;
  const BodySink* sink = nullptr;
  std::optional<Error> sink_error;
  bool status_outside_2xx = false;  // the transfer was ended at such a body
};

// Called by curl for each body chunk; returning anything other than `length` aborts the transfer.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  long status = 0;
  // The status is read on every chunk because one handle serves each hop of the redirect loop.
  curl_easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &status);
  // A body outside 2xx, a redirect's too, is not wanted, however long it
  // would be.
  if (status < 200 || status > 299) {
    transfer->status_outside_2xx = true;
    return CURL_WRITEFUNC_ERROR;
  }
  const std::size_t length = size * count;
  curl_off_t announced = -1;
  // curl reports -1 when no length was announced, and that becomes `nullopt` for the sink.
  curl_easy_getinfo(transfer->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  Status taken = (*transfer->sink)(
      std::string_view(data, length),
      announced >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(announced))
                     : std::nullopt);
  if (taken) return length;
  // Kept so `get` returns the sink's own error in place of curl's write-error text.
  transfer->sink_error = taken.error();
  return CURL_WRITEFUNC_ERROR;
}

// Where a 3xx answer sends the client, resolved against the address that
// gave it, as curl's own following would take it; none for another answer.
std::optional<std::string> redirect_target(CURL* handle, long status) {
  // Gives nothing unless the status is 3xx, a Location header is present and the current address
  // is known.
  curl_header* location = nullptr;
  char* from = nullptr;
  if (status < 300 || status > 399 ||
      curl_easy_header(handle, "Location", 0, CURLH_HEADER, -1, &location) != CURLHE_OK ||
      curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &from) != CURLE_OK || from == nullptr) {
    return std::nullopt;
  }
  CURLU* url = curl_url();
  char* resolved = nullptr;
  std::optional<std::string> target;
  if (curl_url_set(url, CURLUPART_URL, from, 0) == CURLUE_OK &&
      curl_url_set(url, CURLUPART_URL, location->value, 0) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_URL, &resolved, 0) == CURLUE_OK) {
    target = resolved;
  }
  curl_free(resolved);
  curl_url_cleanup(url);
  return target;
}

class CurlTransport : public HttpTransport {
 public:
  explicit CurlTransport(CurlSettings settings) : settings_(std::move(settings)) {
    // `curl_global_init` runs once per process, on the first transport built.
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  }

  // The handle, header list and error buffer all live only within this call; all three are
  // released or go out of scope before it returns.
  Result<long> get(const HttpRequest& request, const BodySink& sink) override {
    CURL* handle = curl_easy_init();
    if (!handle) return make_error("the HTTP client could not start");
    Transfer transfer{handle, &sink, std::nullopt, false};
    char error_text[CURL_ERROR_SIZE] = {};
    const std::string accept = "Accept: " + request.accept;
    curl_slist* headers = curl_slist_append(nullptr, accept.c_str());

    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    // HTTPS for every address asked, a redirect's too.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings_.ca_file.empty())
      curl_easy_setopt(handle, CURLOPT_CAINFO, settings_.ca_file.c_str());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, settings_.user_agent.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT,
                     static_cast<long>(settings_.connect_timeout.count()));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, settings_.slow_rate);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(settings_.stall_time.count()));
    // Keeps curl from using signals for its timeouts, so any thread may call `get`.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // A final answer of 400 or more ends the transfer once its head is in.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);

    // Redirects are followed here: curl reads the body of one it follows to
    // the end, however long, where on_body ends it at once.
    const auto deadline = std::chrono::steady_clock::now() + request.time_limit;
    CURLcode code = CURLE_OK;
    long status = 0;
    std::optional<Error> too_many;
    // `redirects` counts hops already followed; the same handle is reused with only its URL
    // changed.
    for (long redirects = 0;; ++redirects) {
      if (request.time_limit.count() > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Zero would be no limit at all.
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, std::max<long>(1, left.count()));
      }
      // Reset so each hop's flag reflects only that hop's body.
      transfer.status_outside_2xx = false;
      code = curl_easy_perform(handle);
      curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
      // A failure that `on_body` did not cause (connect, TLS, timeout, or a 400+ under
      // FAILONERROR) ends the loop; a write error from a cut-off 3xx body still goes on to the
      // redirect check.
      if (code != CURLE_OK && !transfer.status_outside_2xx) break;
      const std::optional<std::string> target = redirect_target(handle, status);
      // No target means a final answer: 2xx, or a status outside 2xx whose body was cut off.
      if (!target) break;
      if (redirects == kMaxRedirects) {
        too_many = make_error("Maximum (" + std::to_string(kMaxRedirects) + ") redirects followed");
        break;
      }
      curl_easy_setopt(handle, CURLOPT_URL, target->c_str());
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(handle);
    if (transfer.sink_error) return *transfer.sink_error;
    if (too_many) return *too_many;
    // A 404, for example, comes back as the value 404, not as an error.
    if (code == CURLE_HTTP_RETURNED_ERROR || transfer.status_outside_2xx) return status;
    if (code != CURLE_OK) {
      // curl's detailed buffer text is preferred; the generic code text is used only when the
      // buffer stayed empty.
      return make_error(error_text[0] != '\0' ? error_text : curl_easy_strerror(code));
    }
    return status;
  }

 private:
  CurlSettings settings_;
};

}  // namespace

// Each call builds an independent transport with its own settings.
std::shared_ptr<HttpTransport> curl_transport(CurlSettings settings) {
  return std::make_shared<CurlTransport>(std::move(settings));
}

}  // namespace telv_desktop_lib
