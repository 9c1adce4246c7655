// Windows build only: Debian has no libarchive for mingw-w64, so this build
// cannot unpack ZIP updates; installers and packages sent as they are still
// work.
#include "update/zip_archive.h"

namespace telv_desktop_lib {

Status extract_zip(std::span<const std::uint8_t>, const std::filesystem::path&) {
  return make_error("ZIP updates cannot be unpacked by this build");
}

}  // namespace telv_desktop_lib
