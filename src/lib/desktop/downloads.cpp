#include "desktop/downloads.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "web/url.h"
#include "web/utf8.h"

namespace telv_desktop_lib {
namespace {

namespace fs = std::filesystem;

// Below this a numbered name would not fit, and a cut name could become
// "." or ".."; no file system that holds a Downloads folder is so narrow.
constexpr std::size_t kShortestNameMax = 16;

// `text` cut to at most `limit` bytes without splitting a character.
std::string_view clip_bytes(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// Enough to tell a download by its address, far short of a data: URL.
constexpr std::size_t kLoggedAddressMax = 200;

// Text for a log line: a control character (C0 or C1), a line break above
// all, shows as U+FFFD so that a file name cannot break the line or steer
// the terminal.
std::string one_line(std::string_view text) {
  std::u32string characters = web::decode_utf8(text);
  for (char32_t& c : characters) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = web::kReplacementCharacter;
  }
  return web::encode_utf8(characters);
}

// The address of a download for a log line: scheme, host and path, cut
// short; never the credentials or the query, which may carry a signature.
std::string logged_address(const web::Url& url) {
  std::string address = url.scheme() + ":";
  if (const std::optional<std::string> host = url.host()) {
    address += "//" + *host;
    if (url.port()) address += ":" + std::to_string(*url.port());
  }
  address += url.path();
  if (address.size() <= kLoggedAddressMax) return address;
  const std::string_view ellipsis = "\u2026";
  return std::string(clip_bytes(address, kLoggedAddressMax - ellipsis.size())) +
         std::string(ellipsis);
}

std::string fitted_name(const NameParts& parts, const std::string& suffix, std::size_t max_bytes) {
  if (suffix.size() + parts.extension.size() < max_bytes) {
    const std::size_t room = max_bytes - suffix.size() - parts.extension.size();
    const std::string_view stem = clip_bytes(parts.stem, room);
    // A stem cut to nothing would leave a hidden file named by its extension.
    if (!stem.empty()) return std::string(stem) + suffix + parts.extension;
  }
  // An extension that leaves no room for the stem is cut as part of it.
  return std::string(clip_bytes(parts.stem + parts.extension, max_bytes - suffix.size())) + suffix;
}

}  // namespace

std::string download_name(const fs::path& proposed) {
  const fs::path last = proposed.filename();
  if (last.empty() || last == "." || last == "..") return "download";
  return web::to_valid_utf8(last.string());
}

NameParts split_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {std::string(name), {}};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

Entry query_entry(const fs::path& path) {
  std::error_code error;
  (void)fs::symlink_status(path, error);
  if (!error) return Entry::kTaken;
  if (error == std::errc::no_such_file_or_directory) return Entry::kFree;
  return Entry::kUnknown;
}

fs::path free_path(const fs::path& folder, std::string_view name, std::size_t max_bytes,
                   const std::set<fs::path>& reserved,
                   const std::function<Entry(const fs::path&)>& query) {
  max_bytes = std::max(max_bytes, kShortestNameMax);
  const NameParts parts = split_name(name);
  for (unsigned long n = 1;; ++n) {
    const fs::path candidate =
        folder /
        (n == 1 && name.size() <= max_bytes
             ? std::string(name)
             : fitted_name(parts, n == 1 ? "" : " (" + std::to_string(n) + ")", max_bytes));
    if (reserved.count(candidate) != 0) continue;
    // An error other than "no such entry" comes from the folder, so every
    // candidate would give it, and the webview cannot create a file there
    // either: nothing can be overwritten.
    if (query(candidate) != Entry::kTaken) return candidate;
  }
}

bool DownloadSaver::operator()(shell::DownloadEvent& event) {
  if (auto* finished = std::get_if<shell::DownloadFinished>(&event)) {
    in_flight_.erase(finished->destination);
    if (!finished->success) {
      // Before a destination was chosen, only the address names the download.
      const std::string name = finished->destination.has_filename()
                                   ? finished->destination.filename().string()
                               : finished->url ? logged_address(*finished->url)
                                               : "download";
      std::fprintf(stderr, "could not save download %s: %s\n", one_line(name).c_str(),
                   one_line(finished->error).c_str());
    }
    return true;
  }
  auto& requested = std::get<shell::DownloadRequested>(event);
  Result<fs::path> downloads = app_.download_dir();
  fs::path folder;
  if (downloads) {
    folder = *downloads;
    // The engine does not make a missing folder. One that cannot be made
    // fails the download, which is then told with the reason.
    std::error_code ignored;
    fs::create_directories(folder, ignored);
  } else {
    std::fprintf(stderr, "no Downloads folder: %s\n", downloads.error().message.c_str());
    folder = requested.destination.parent_path();
  }
  requested.destination = free_path(folder, download_name(requested.destination),
                                    app_.download_name_max(folder), in_flight_, query_entry);
  in_flight_.insert(requested.destination);
  return true;
}

shell::DownloadHook download_hook(shell::Application& app) {
  return [saver = std::make_shared<DownloadSaver>(app)](shell::DownloadEvent& event) {
    return (*saver)(event);
  };
}

}  // namespace telv_desktop_lib
