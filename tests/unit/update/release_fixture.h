#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "update/http_transport.h"

namespace telv_desktop_lib::testing {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(value >> 18) & 63];
    out += kAlphabet[(value >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(value >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[value & 63] : '=';
  }
  return out;
}

// Signs `file` with Debian's minisign and the build's test key (or `secret_key`);
// `options` as on minisign's command line ("-l", "-t 'version:0.2.0'").
// Gives back the signature file's text.
inline std::string minisign_sign(const std::filesystem::path& file, const std::string& options,
                                 const std::string& secret_key = TELV_TEST_UPDATER_SECRET_KEY) {
  const std::filesystem::path signature = file.string() + ".minisig";
  const std::string command = std::string(TELV_MINISIGN) + " -S -s '" + secret_key + "' -m '" +
                              file.string() + "' -x '" + signature.string() + "' " + options +
                              " </dev/null >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return {};
  return read_file(signature);
}

// An ELF-looking program body: the four magic bytes, then `rest`.
inline std::string elf_bytes(std::string_view rest) {
  return std::string(
             "\x7F"
             "ELF") +
         std::string(rest);
}

// A network of canned answers by URL. A URL can be held: its request waits
// until `release` is called.
class FakeTransport : public HttpTransport {
 public:
  struct Answer {
    Answer(long status_code = 200, std::string bytes = {})  // NOLINT: tables of answers
        : status(status_code), body(std::move(bytes)) {}
    static Answer failure(std::string text) {
      Answer answer;
      answer.error = make_error(std::move(text));
      return answer;
    }
    long status;
    std::string body;
    std::optional<std::uint64_t> announced;  // the Content-Length sent; none: none sent
    std::optional<Error> error;              // a transport failure in place of a response
  };

  void answer(const std::string& url, Answer answer) {
    std::lock_guard lock(mutex_);
    answers_[url] = std::move(answer);
  }
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  // Waits until `count` requests have arrived.
  void wait_for_requests(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return requests_.size() >= count; });
  }
  std::vector<HttpRequest> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  // Runs on the requesting thread as each request arrives.
  std::function<void()> on_request;

  Result<long> get(const HttpRequest& request, const BodySink& sink) override {
    if (on_request) on_request();
    Answer answer;
    {
      std::unique_lock lock(mutex_);
      requests_.push_back(request);
      changed_.notify_all();
      changed_.wait(lock, [&] { return !held_; });
      const auto found = answers_.find(request.url);
      if (found == answers_.end()) return 404L;
      answer = found->second;
    }
    if (answer.error) return *answer.error;
    if (answer.status >= 200 && answer.status <= 299 && !answer.body.empty()) {
      // Two chunks, as a network would deliver them.
      const std::size_t half = answer.body.size() / 2;
      for (const std::string_view chunk : {std::string_view(answer.body).substr(0, half),
                                           std::string_view(answer.body).substr(half)}) {
        if (Status taken = sink(chunk, answer.announced); !taken) return taken.error();
      }
    }
    return answer.status;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Answer> answers_;
  std::vector<HttpRequest> requests_;
  bool held_ = false;
};

}  // namespace telv_desktop_lib::testing
