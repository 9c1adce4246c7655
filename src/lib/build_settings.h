#pragma once

#include <chrono>
#include <string_view>

// Build-time settings. Each executable is linked with its own definitions
// (see cmake/build_settings.cmake), so a test build can point at local
// servers and a test key while the release build keeps the defaults.
namespace telv_desktop_lib::build_settings {
extern const std::string_view kAppUrl;
extern const std::string_view kUpdateUrl;
// The updater's minisign public key: the Base64 text of the public-key file.
extern const std::string_view kUpdaterPubkey;
// The running version ("0.1.10"); test builds may be built as another.
extern const std::string_view kVersion;
// Certificates the updater trusts in place of the system's; empty for the
// system's. Set only for test builds against a local endpoint.
extern const std::string_view kUpdateCaFile;
// The manifest request's time limit; zero for the updater's own. Set only for
// test builds, which would otherwise wait minutes for a slow endpoint.
extern const std::chrono::seconds kUpdateManifestTimeLimit;
}  // namespace telv_desktop_lib::build_settings
