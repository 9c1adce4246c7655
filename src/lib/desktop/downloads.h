#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "shell/application.h"
#include "shell/window_options.h"

// Downloads of the main window go straight into the Downloads folder under a
// name no file there has yet: "report.pdf", else "report (2).pdf", ...
namespace telv_desktop_lib {

// The file name of a proposed destination: its last component when that is
// a normal name, as UTF-8 text; "download" otherwise.
std::string download_name(const std::filesystem::path& proposed);

// A name split at its last "." (not a leading one): "archive.tar.gz" gives
// "archive.tar" and ".gz"; "README" and ".env" have no extension.
struct NameParts {
  std::string stem;
  std::string extension;  // with its ".", or empty
};
NameParts split_name(std::string_view name);

// What a candidate path holds, as far as a query can tell.
enum class Entry { kFree, kTaken, kUnknown };
// Looks at the entry itself, not where a symbolic link points: only "no such
// entry" is free.
Entry query_entry(const std::filesystem::path& path);

// The first of `name`, "stem (2).ext", "stem (3).ext", ... in `folder` that
// `query` finds free and `reserved` does not hold. Each is shortened in the
// stem, at a character boundary, to at most `max_bytes` bytes (16 at least).
std::filesystem::path free_path(const std::filesystem::path& folder, std::string_view name,
                                std::size_t max_bytes,
                                const std::set<std::filesystem::path>& reserved,
                                const std::function<Entry(const std::filesystem::path&)>& query);

// The main window's download hook. A requested download gets a free path in
// the Downloads folder, made when missing (or, without one, beside the
// proposed destination), under a name the engine can write there; paths
// handed out count as taken until their download has finished. A download
// that fails is told on standard error. Every download is allowed. UI thread.
class DownloadSaver {
 public:
  explicit DownloadSaver(shell::Application& app) : app_(app) {}
  bool operator()(shell::DownloadEvent& event);

 private:
  shell::Application& app_;
  std::set<std::filesystem::path> in_flight_;
};

shell::DownloadHook download_hook(shell::Application& app);

}  // namespace telv_desktop_lib
