// Takes the input as a count of taken names, a name limit and a proposed
// download destination: the chosen path must be a plain entry of the folder,
// within the limit, beginning as the name does, and the search must end.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "desktop/downloads.h"
#include "web/utf8.h"

namespace {

namespace fs = std::filesystem;
namespace lib = telv_desktop_lib;

void fail(const char* what, std::string_view input, const fs::path& chosen) {
  std::fprintf(stderr, "%s: proposed \"%.*s\" gave \"%s\"\n", what, static_cast<int>(input.size()),
               input.data(), chosen.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned taken = data[0] % 16;
  // From a narrow file system's to the usual one's, less what the engine adds.
  const std::size_t max_bytes = 16 + data[1] % 229;
  const std::string_view proposed(reinterpret_cast<const char*>(data) + 2, size - 2);
  const fs::path folder = "/home/someone/Downloads";

  unsigned queries = 0;
  const auto query = [&](const fs::path&) {
    return queries++ < taken ? lib::Entry::kTaken : lib::Entry::kFree;
  };
  const std::string name = lib::download_name(fs::path(std::string(proposed)));
  const fs::path chosen = lib::free_path(folder, name, max_bytes, {}, query);

  const std::string file = chosen.filename().string();
  if (chosen.parent_path() != folder) fail("left the folder", proposed, chosen);
  if (file.empty() || file == "." || file == "..") fail("no plain name", proposed, chosen);
  // A stem cut to nothing would leave " (2).ext", or a hidden ".ext".
  if (file.front() != name.front()) fail("lost the start of its stem", proposed, chosen);
  if (file.size() > max_bytes) fail("name too long", proposed, chosen);
  if (!lib::web::is_valid_utf8(file)) fail("not UTF-8", proposed, chosen);
  if (queries != taken + 1) fail("queried past the first free name", proposed, chosen);
  return 0;
}
