#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "support/result.h"

namespace telv_desktop_lib {

// Unpacks the ZIP archive `archive` into `folder`: files and folders only.
// An entry that would leave the folder, or of any other kind (a link, a
// device...), fails the whole archive; the archive reader's text for one it
// cannot read.
Status extract_zip(std::span<const std::uint8_t> archive, const std::filesystem::path& folder);

}  // namespace telv_desktop_lib
