#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace telv_desktop_lib {

using MinisignKeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  // Legacy signatures cover the file's bytes; pre-hashed ones its BLAKE2b-512 digest.
  bool prehashed = false;
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // without the "trusted comment: " prefix
  std::array<std::uint8_t, 64> global_signature{};
};

// The text of a minisign public-key file (comment line, key line).
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text);
// The text of a minisign signature file (four lines).
Result<MinisignSignature> parse_minisign_signature(std::string_view file_text);

// Checks the signature over the file's contents and the global signature over
// the signature and its trusted comment.
Status verify_minisign_file(const MinisignPublicKey& key, const MinisignSignature& signature,
                            const std::filesystem::path& file);

// Standard Base64 with or without padding; none when `text` is not Base64.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace telv_desktop_lib
