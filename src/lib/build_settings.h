#pragma once

#include <string_view>

// Build-time settings. Each executable is linked with its own definitions
// (see cmake/build_settings.cmake), so a test build can point at local
// servers and a test key while the release build keeps the defaults.
namespace telv_desktop_lib::build_settings {
extern const std::string_view kAppUrl;
extern const std::string_view kUpdateUrl;
// The updater's minisign public key: the Base64 text of the public-key file.
extern const std::string_view kUpdaterPubkey;
}  // namespace telv_desktop_lib::build_settings
