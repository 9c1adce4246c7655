// Reads the input as a release manifest; an accepted manifest must hold a
// version that writes back in normal form and parses again to itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "update/update_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  auto manifest = telv_desktop_lib::parse_update_manifest(input);
  if (!manifest.ok()) return 0;
  const std::string normal = manifest->version.to_string();
  auto again = telv_desktop_lib::parse_semver(normal);
  if (!again.ok() || !(*again == manifest->version)) {
    std::fprintf(stderr, "version %s does not read back\n", normal.c_str());
    std::abort();
  }
  if (!manifest->platforms && (!manifest->url || !manifest->signature)) std::abort();
  return 0;
}
