#pragma once

#include <filesystem>
#include <string_view>

#include "support/result.h"

namespace telv_desktop_lib {

// The release rule: `public_key` and `signature` are the Base64 texts of a
// minisign public-key file and signature file; the signature must hold over
// `package`, and a "version:" field in its trusted comment must name
// `announced_version`.
Status verify_update_signature(std::string_view public_key, std::string_view signature,
                               const std::filesystem::path& package,
                               std::string_view announced_version);

}  // namespace telv_desktop_lib
