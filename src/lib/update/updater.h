#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/semver.h"
#include "support/result.h"
#include "update/http_transport.h"
#include "update/staged_executable.h"
#include "web/url.h"

namespace telv_desktop_lib {

inline constexpr std::string_view kUpdaterUserAgent = "telv-desktop-updater/1.10.0";
inline constexpr std::string_view kPlatformKey = "linux-x86_64";

// What one check takes from the network at most, far above any real release,
// so that an endpoint cannot fill memory or disk or keep the check open.
struct UpdateLimits {
  std::uint64_t manifest_bytes = std::uint64_t{1} << 20;
  std::uint64_t package_bytes = std::uint64_t{512} << 20;
  std::chrono::seconds manifest_time{120};
  // The largest package still arrives at 150 KB/s (about 1.2 Mbit/s), this
  // program (under 50 MB) at 14 KB/s.
  std::chrono::seconds package_time{3600};
};

struct UpdaterSettings {
  std::vector<web::Url> endpoints;
  std::string public_key;  // Base64 of the minisign public-key file
  SemVer running_version;
  std::shared_ptr<HttpTransport> transport;
  std::filesystem::path executable;  // the program file an install replaces
  UpdateLimits limits{};
  std::shared_ptr<StagedFiles> staged_files = std::make_shared<StagedFiles>();
};

// A newer release that the endpoint announced.
struct ReleaseUpdate {
  SemVer version;
  web::Url download_url;
  std::string signature;  // Base64 of the minisign signature file
};

class Updater {
 public:
  // No update when the release is not strictly newer than the running version.
  Result<std::optional<ReleaseUpdate>> check_release() const;
  // Streams the package into a new file beside the program, checks its
  // signature and puts it in the program's place.
  Status download_and_install(const ReleaseUpdate& update) const;

 private:
  friend Result<Updater> build_updater(UpdaterSettings settings);
  explicit Updater(UpdaterSettings settings) : settings_(std::move(settings)) {}

  UpdaterSettings settings_;
};

// Fails without an endpoint, or when one is not https.
Result<Updater> build_updater(UpdaterSettings settings);

// The endpoint with its placeholders filled in for this program, parsed again.
Result<web::Url> endpoint_url(const web::Url& endpoint, const SemVer& running_version);

}  // namespace telv_desktop_lib
