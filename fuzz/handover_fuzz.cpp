// Reads the input as a second launch's hand-over payload: the pieces must be
// valid UTF-8 and, joined again, give the payload with U+FFFD for what was
// not UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "shell/instance_channel.h"
#include "web/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace lib = telv_desktop_lib;
  const std::string_view payload(reinterpret_cast<const char*>(data), size);
  const lib::shell::Handover handover = lib::shell::decode_handover(payload);
  bool valid = lib::web::is_valid_utf8(handover.working_directory);
  for (const auto& argument : handover.arguments) valid = valid && lib::web::is_valid_utf8(argument);
  if (!valid || lib::shell::encode_handover(handover) != lib::web::to_valid_utf8(payload)) {
    std::fprintf(stderr, "hand-over payload of %zu bytes did not read back\n", size);
    std::abort();
  }
  return 0;
}
