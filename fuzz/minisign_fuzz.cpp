// Reads the input as a minisign signature file and as a public-key file, raw
// and Base64-decoded as the updater receives them; a parsed signature is then
// checked against a fixed key over an empty file, which must not pass.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "update/minisign.h"

namespace {

void parse(std::string_view text) {
  using namespace telv_desktop_lib;
  (void)parse_minisign_public_key(text);
  auto signature = parse_minisign_signature(text);
  if (!signature.ok()) return;
  MinisignPublicKey key;
  key.key_id = signature->key_id;
  if (verify_minisign_file(key, *signature, "/dev/null").ok()) {
    std::fprintf(stderr, "a signature verified against an all-zero key\n");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  parse(input);
  if (auto decoded = telv_desktop_lib::decode_base64(input)) parse(*decoded);
  return 0;
}
