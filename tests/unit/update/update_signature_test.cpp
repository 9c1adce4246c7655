/*
 * Checks verify_update_signature against signature files made by the minisign program named by
 * TELV_MINISIGN: one key is the build's updater key, the other is generated fresh in SetUp for the
 * wrong-key case. Each test signs a package file in a temporary folder, passes the whole signature
 * file base64-encoded together with the version the endpoint announced, and compares the refusal
 * text exactly. edit_line and with_algorithm damage one line of a signature file to reach specific
 * failure paths.
 */
#include "update/update_signature.h"

#include <gtest/gtest.h>

#include <functional>

#include "build_settings.h"
#include "update/minisign.h"
#include "update/release_fixture.h"

namespace telv_desktop_lib {
namespace {

using testing::base64;
using testing::minisign_sign;

// The signature file's line `index` (0-3) changed by `edit`.
std::string edit_line(const std::string& file, std::size_t index,
                      const std::function<std::string(std::string)>& edit) {
  // A minisign file has four lines: untrusted comment, base64 signature, trusted comment, global
  // signature. Only text ended by '\n' is kept, and each line is written back with its newline.
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = file.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(file.substr(start, end - start));
  }
  lines[index] = edit(lines[index]);
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

// The raw bytes of line 2 with its algorithm bytes replaced.
std::string with_algorithm(const std::string& line, std::string_view algorithm) {
  // The signature line decodes to a blob whose first two bytes name the algorithm ("Ed" plain,
  // "ED" pre-hashed); "Ex" is neither.
  std::string raw = *decode_base64(line);
  raw.replace(0, 2, algorithm);
  return base64(raw);
}

class UpdateSignature : public ::testing::Test {
 protected:
  // Makes a second key pair with no password (-W), overwriting any earlier one (-f); a non-zero
  // exit from std::system fails the setup.
  void SetUp() override {
    package_ = folder_.path() / "telv-0.2.0";
    testing::write_file(package_, testing::elf_bytes(std::string(100'000, 'x')));
    other_key_ = (folder_.path() / "other.key").string();
    const std::string make_key = std::string(TELV_MINISIGN) + " -G -W -f -p '" +
                                 (folder_.path() / "other.pub").string() + "' -s '" + other_key_ +
                                 "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(make_key.c_str()), 0);
  }

  // The verifier takes the signature file's content as base64, so the raw file is encoded here.
  Status verify(const std::string& signature_file, std::string_view announced = "0.2.0") {
    return verify_update_signature(build_settings::kUpdaterPubkey, base64(signature_file), package_,
                                   announced);
  }

  testing::TempDir folder_;
  std::filesystem::path package_;
  std::string other_key_;
};

TEST_F(UpdateSignature, AcceptsWhatTheTestKeySigned) {
  struct Case {
    const char* name;
    std::string options;
    std::string_view announced;
  };
  // "-l" makes a legacy, non-pre-hashed signature and "-t" sets the trusted comment. The
  // "version:v0.2.0" case, among tab-separated fields, passes against "0.2.0", and a comment with
  // no version field passes at all, so the version check applies only when the comment names one.
  const Case cases[] = {
      {"pre-hashed", "", "0.2.0"},
      {"legacy", "-l", "0.2.0"},
      {"signed version", "-t 'version:0.2.0'", "0.2.0"},
      {"signed version among other fields", "-t 'file:telv\tversion:v0.2.0\tx:y'", "0.2.0"},
      {"signed version with build part", "-t 'version:0.2.0+5'", "0.2.0+5"},
      {"no version field", "-t 'file:telv'", "0.2.0"},
  };
  for (const Case& c : cases) {
    // minisign_sign returns the signature file's text, empty when signing failed.
    const std::string signature = minisign_sign(package_, c.options);
    ASSERT_FALSE(signature.empty()) << c.name;
    Status verified = verify(signature, c.announced);
    EXPECT_TRUE(verified) << c.name << ": " << (verified ? "" : verified.error().message);
  }
}

TEST_F(UpdateSignature, RefusesEachFaultWithItsText) {
  const std::string good = minisign_sign(package_, "-t 'version:0.2.0'");
  ASSERT_FALSE(good.empty());
  // The third argument signs with the generated key instead of the test key.
  const std::string other_key = minisign_sign(package_, "", other_key_);
  const std::string wrong_version = minisign_sign(package_, "-t 'version:0.2.1'");
  const std::string legacy = minisign_sign(package_, "-l");
  const std::string package = testing::read_file(package_);

  struct Case {
    const char* name;
    std::string signature_base64;
    std::string package;
    std::string expected;
  };
  const std::string verification_failed = "The signature verification failed";
  std::string flipped = package;
  // Flipping one bit of a byte well inside the 100,000-byte body changes the package without
  // changing its size.
  flipped[5000] ^= 0x01;
  // The trusted comment is covered by the global signature, so appending "x" to it fails
  // verification. In "three lines", rfind from size()-2 skips the final newline and finds the one
  // ending line three, dropping the global signature.
  const Case cases[] = {
      {"flipped package byte", base64(good), flipped, verification_failed},
      {"flipped byte, legacy", base64(legacy), flipped, verification_failed},
      {"another key", base64(other_key), package,
       "The signature was created with a different key than the one provided"},
      {"tampered trusted comment",
       base64(edit_line(good, 2, [](std::string line) { return line + "x"; })), package,
       verification_failed},
      {"wrong signed version", base64(wrong_version), package,
       "The update was signed for version 0.2.1 but the update endpoint announced version "
       "0.2.0. The endpoint response may have been tampered with to force installing a "
       "different release."},
      {"bad base64", "not base64!", package,
       "The update signature cannot be decoded: it must be valid base64, the content of the "
       "signature file made for this release"},
      {"unknown algorithm",
       base64(edit_line(good, 1, [](std::string line) { return with_algorithm(line, "Ex"); })),
       package, "Unexpected signature algorithm"},
      {"three lines", base64(good.substr(0, good.rfind('\n', good.size() - 2) + 1)), package,
       "Invalid encoding in minisign data"},
      {"signature line not base64",
       base64(edit_line(good, 1, [](std::string line) { return "*" + line; })), package,
       "Invalid encoding in minisign data"},
  };
  for (const Case& c : cases) {
    // The package is rewritten before each case because the flipped cases change it and the others
    // need it restored.
    testing::write_file(package_, c.package);
    Status verified = verify_update_signature(build_settings::kUpdaterPubkey, c.signature_base64,
                                              package_, "0.2.0");
    ASSERT_FALSE(verified) << c.name;
    EXPECT_EQ(verified.error().message, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace telv_desktop_lib
