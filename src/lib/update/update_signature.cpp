/*
 * Checks a downloaded package against the configured minisign key and ties the signature to the
 * version the endpoint announced. Both Base64 texts are decoded and parsed, and the signature is
 * verified over the package file. Only then is the trusted comment searched for a version field to
 * compare with the announced one.
 */
#include "update/update_signature.h"

#include <optional>
#include <string>

#include "config/semver.h"
#include "update/minisign.h"

namespace telv_desktop_lib {
namespace {

constexpr std::string_view kVersionField = "version:";

// The value of the first tab-separated field that starts with "version:".
std::optional<std::string_view> signed_version(std::string_view trusted_comment) {
  // Walks the fields from left to right. For "timestamp:1\tversion:v2.0", the first field fails
  // the prefix test; cutting after the tab leaves "version:v2.0", which yields "v2.0".
  for (;;) {
    const std::size_t tab = trusted_comment.find('\t');
    const std::string_view field = trusted_comment.substr(0, tab);
    if (field.starts_with(kVersionField)) return field.substr(kVersionField.size());
    if (tab == std::string_view::npos) return std::nullopt;
    trusted_comment.remove_prefix(tab + 1);
  }
}

bool same_version(std::string_view signed_text, std::string_view announced) {
  while (signed_text.starts_with('v')) signed_text.remove_prefix(1);
  Result<SemVer> a = parse_semver(signed_text);
  Result<SemVer> b = parse_semver(announced);
  if (a && b) return *a == *b;
  return signed_text == announced;
}

}  // namespace

Status verify_update_signature(std::string_view public_key, std::string_view signature,
                               const std::filesystem::path& package,
                               std::string_view announced_version) {
  std::optional<std::string> key_file = decode_base64(public_key);
  if (!key_file) {
    return make_error("The updater public key cannot be decoded: it must be valid base64");
  }
  std::optional<std::string> signature_file = decode_base64(signature);
  if (!signature_file) {
    return make_error(
        "The update signature cannot be decoded: it must be valid base64, the content of the "
        "signature file made for this release");
  }
  Result<MinisignPublicKey> key = parse_minisign_public_key(*key_file);
  if (!key) return key.error();
  Result<MinisignSignature> parsed = parse_minisign_signature(*signature_file);
  if (!parsed) return parsed.error();
  // The trusted comment is consulted only after verify_minisign_file has succeeded for this
  // package.
  if (Status verified = verify_minisign_file(*key, *parsed, package); !verified) return verified;

  const std::optional<std::string_view> version = signed_version(parsed->trusted_comment);
  // A trusted comment with no version field passes; only a version that is present and differs
  // fails.
  if (version && !same_version(*version, announced_version)) {
    return make_error("The update was signed for version " + std::string(*version) +
                      " but the update endpoint announced version " +
                      std::string(announced_version) +
                      ". The endpoint response may have been tampered with to force installing a "
                      "different release.");
  }
  return {};
}

}  // namespace telv_desktop_lib
