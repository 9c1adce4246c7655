/*
 * Parses minisign public-key and signature files and checks a file against them with libsodium's
 * Ed25519 routines. Both parsers split the text into lines, require fixed line counts and
 * prefixes, and Base64-decode fixed-size blobs whose first two bytes name the algorithm, followed
 * by an 8-byte key id. Verification first matches key ids, then checks the file in one of two
 * ways. Pre-hashed signatures are checked over a BLAKE2b-512 digest streamed from disk; legacy
 * ones are checked over the memory-mapped bytes. Last comes the global signature over the file
 * signature plus the trusted comment.
 */
#include "update/minisign.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace telv_desktop_lib {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::size_t kReadChunk = 1 << 16;

// Every parse failure that is not an algorithm mismatch shares this one message, so callers cannot
// tell which line was bad.
Error invalid_encoding() { return make_error("Invalid encoding in minisign data"); }

// Lines split at "\n", a trailing "\r" dropped; a final empty line is no line.
std::vector<std::string_view> lines_of(std::string_view text) {
  // Example: "a\r\nb\n" gives {"a", "b"} and "a\n\nb" gives {"a", "", "b"}, because only the text
  // after the last newline being empty ends the loop.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

template <std::size_t N>
bool decode_exact(std::string_view text, std::array<std::uint8_t, N>& out) {
  // Requires the decoded length to equal N exactly, so a blob that is too short or too long is
  // refused rather than copied partially.
  std::optional<std::string> bytes = decode_base64(text);
  if (!bytes || bytes->size() != N) return false;
  std::memcpy(out.data(), bytes->data(), N);
  return true;
}

Status os_error(const std::filesystem::path& file) {
  // Reads errno, so it must be called directly after the failing system call, before anything else
  // can overwrite it.
  return make_error(std::string(std::strerror(errno)) + ": " + file.string());
}

// BLAKE2b-512 of the file, read in chunks so a large package stays on disk.
Status digest_file(int fd, const std::filesystem::path& file, std::array<std::uint8_t, 64>& out) {
  crypto_generichash_state state;
  // A null key makes this an unkeyed hash; the output length of out.size(), 64 bytes, selects the
  // 512-bit digest.
  crypto_generichash_init(&state, nullptr, 0, out.size());
  std::vector<unsigned char> chunk(kReadChunk);
  for (;;) {
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    // A read interrupted by a signal is retried rather than reported as an error.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_error(file);
    if (n == 0) break;
    crypto_generichash_update(&state, chunk.data(), static_cast<std::size_t>(n));
  }
  crypto_generichash_final(&state, out.data(), out.size());
  return {};
}

// Legacy signatures cover the bytes themselves: map the file instead of reading it.
Status verify_mapped(int fd, const std::filesystem::path& file, const MinisignPublicKey& key,
                     const MinisignSignature& signature, bool& valid) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return os_error(file);
  // An empty file cannot be mapped, because mmap refuses length zero. In that case the
  // verification gets a pointer to a local byte together with length 0.
  const auto size = static_cast<std::size_t>(info.st_size);
  const unsigned char empty = 0;
  const unsigned char* bytes = &empty;
  void* mapped = MAP_FAILED;
  if (size > 0) {
    mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) return os_error(file);
    bytes = static_cast<const unsigned char*>(mapped);
  }
  valid = crypto_sign_verify_detached(signature.signature.data(), bytes, size, key.key.data()) == 0;
  // Only a successful mapping is unmapped; the stack byte used for an empty file is not.
  if (mapped != MAP_FAILED) ::munmap(mapped, size);
  return {};
}

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
  // Decoding needs libsodium initialised; a failed start-up is reported as "not Base64".
  if (sodium_init() < 0) return std::nullopt;
  // An upper bound on the decoded size with slack; for 8 characters that is 8/4*3+3 = 9 bytes,
  // later shrunk to the real length.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  // The padded variant is tried first and the unpadded one second. Each attempt counts only if the
  // whole input was consumed, so trailing characters fail both.
  for (int variant : {sodium_base64_VARIANT_ORIGINAL, sodium_base64_VARIANT_ORIGINAL_NO_PADDING}) {
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &length, &end, variant) == 0 &&
        end == text.data() + text.size()) {
      out.resize(length);
      return out;
    }
  }
  return std::nullopt;
}

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text) {
  const std::vector<std::string_view> lines = lines_of(file_text);
  // Exactly two lines are accepted, so an extra blank line after a trailing newline (three lines)
  // is refused.
  if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) return invalid_encoding();
  // The 42 bytes are 2 algorithm bytes, an 8-byte key id at offset 2 and the 32-byte key at offset
  // 10.
  std::array<std::uint8_t, 42> raw{};
  if (!decode_exact(lines[1], raw)) return invalid_encoding();
  if (raw[0] != 'E' || raw[1] != 'd') return make_error("Unexpected signature algorithm");
  MinisignPublicKey key;
  std::copy_n(raw.begin() + 2, key.key_id.size(), key.key_id.begin());
  std::copy_n(raw.begin() + 10, key.key.size(), key.key.begin());
  return key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view file_text) {
  const std::vector<std::string_view> lines = lines_of(file_text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) ||
      !lines[2].starts_with(kTrustedPrefix)) {
    return invalid_encoding();
  }
  // The 74 bytes are 2 algorithm bytes, the 8-byte key id at offset 2 and the 64-byte signature at
  // offset 10.
  std::array<std::uint8_t, 74> raw{};
  MinisignSignature signature;
  if (!decode_exact(lines[1], raw) || !decode_exact(lines[3], signature.global_signature)) {
    return invalid_encoding();
  }
  if (raw[0] != 'E' || (raw[1] != 'd' && raw[1] != 'D')) {
    return make_error("Unexpected signature algorithm");
  }
  // The second algorithm byte 'D' marks a signature over the digest, and 'd' marks one over the
  // raw bytes.
  signature.prehashed = raw[1] == 'D';
  std::copy_n(raw.begin() + 2, signature.key_id.size(), signature.key_id.begin());
  std::copy_n(raw.begin() + 10, signature.signature.size(), signature.signature.begin());
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  return signature;
}

Status verify_minisign_file(const MinisignPublicKey& key, const MinisignSignature& signature,
                            const std::filesystem::path& file) {
  if (sodium_init() < 0) return make_error("the signature library could not start");
  // A key id mismatch is rejected before the file is opened or read.
  if (signature.key_id != key.key_id) {
    return make_error("The signature was created with a different key than the one provided");
  }
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return os_error(file);
  bool valid = false;
  Status read;
  if (signature.prehashed) {
    std::array<std::uint8_t, 64> digest{};
    read = digest_file(fd, file, digest);
    // A read error leaves valid false and is returned after the descriptor is closed.
    valid = read && crypto_sign_verify_detached(signature.signature.data(), digest.data(),
                                                digest.size(), key.key.data()) == 0;
  } else {
    read = verify_mapped(fd, file, key, signature, valid);
  }
  ::close(fd);
  if (!read) return read;

  // The global signature covers the 64 signature bytes directly followed by the trusted comment
  // text, without its prefix.
  std::vector<unsigned char> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  // Short-circuit: when the file signature already failed, the global check is skipped, but the
  // message is the same either way.
  if (!valid || crypto_sign_verify_detached(signature.global_signature.data(), global.data(),
                                            global.size(), key.key.data()) != 0) {
    return make_error("The signature verification failed");
  }
  return {};
}

}  // namespace telv_desktop_lib
