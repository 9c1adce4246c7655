/*
 * Checks that parse_update_manifest reads both manifest shapes, the per-platform `platforms` map
 * and the flat form with `url` and `signature` at the top level, and refuses malformed input. Each
 * refusal is matched by the start of its error text, so the exact wording after the prefix may
 * vary.
 */
#include "update/update_manifest.h"

#include <gtest/gtest.h>

namespace telv_desktop_lib {
namespace {

// A JSON member pasted into case strings; pasting it twice into one object yields the duplicate
// `signature` key tested below.
constexpr const char* kSig = R"("signature": "c2ln")";

TEST(UpdateManifest, ReadsTheReleaseItAnnounces) {
  // The nested "extra" object has its own "version", yet the top-level one wins, and its leading
  // "v" is dropped; a null "url" reads as absent, and a pub_date with fractional seconds and an
  // offset is accepted.
  Result<UpdateManifest> manifest = parse_update_manifest(R"({
    "version": "v0.2.0", "notes": "Faster", "pub_date": "2026-03-01T12:00:00.5+01:00",
    "extra": {"version": "9.9.9"}, "url": null,
    "platforms": {
      "linux-x86_64": {"url": "https://dl.example.com/telv-0.2.0", "signature": "c2ln", "size": 1},
      "windows-x86_64": {"url": "https://dl.example.com/telv.exe", "signature": "d2lu"}
    }})");
  ASSERT_TRUE(manifest) << manifest.error().message;
  EXPECT_EQ(manifest->version.to_string(), "0.2.0");
  EXPECT_EQ(manifest->notes, "Faster");
  EXPECT_FALSE(manifest->url);
  // at() throws on a missing key, which fails the test instead of reading past the map.
  const PlatformEntry& linux_entry = manifest->platforms->at("linux-x86_64");
  EXPECT_EQ(linux_entry.url.serialize(), "https://dl.example.com/telv-0.2.0");
  EXPECT_EQ(linux_entry.signature, "c2ln");

  // In the flat form "name" supplies the version, and `platforms` stays unset.
  Result<UpdateManifest> flat = parse_update_manifest(
      R"({"name": "1.0.0-beta.2", "url": "https://dl.example.com/p", "signature": "c2ln"})");
  ASSERT_TRUE(flat) << flat.error().message;
  EXPECT_EQ(flat->version.to_string(), "1.0.0-beta.2");
  EXPECT_EQ(flat->url->serialize(), "https://dl.example.com/p");
  EXPECT_FALSE(flat->platforms);
}

TEST(UpdateManifest, RefusesWhatIsNotAManifest) {
  struct Case {
    std::string json;
    std::string expected;  // the start of the error text
  };
  // The duplicate `version` case shows "version" and "name" count as one field; "2026-02-30" fails
  // although its shape is right, so dates are checked against the calendar; "0.2" lacks the patch
  // part a semantic version needs.
  const Case cases[] = {
      {"not json", "[json.exception.parse_error.101]"},
      {R"({"version": "0.2.0", "url": "https://a/p", )" + std::string(kSig) + ", " + kSig + "}",
       "duplicate field `signature`"},
      {R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"url": "https://a/p", "url": "https://b/p", "signature": "s"}}})",
       "duplicate field `url`"},
      {R"({"version": "0.2.0", "name": "0.2.0", "url": "https://a/p", )" + std::string(kSig) + "}",
       "duplicate field `version`"},
      {R"({"version": "0.2.0", )" + std::string(kSig) + "}",
       "the `url` field was not set on the updater response"},
      {R"({"version": "0.2.0", "url": "https://a/p", "signature": null})",
       "the `signature` field was not set on the updater response"},
      {R"({"version": "0.2.0", "pub_date": "2026-02-30T12:00:00Z", "platforms": {}})",
       "`pub_date` is not an RFC 3339 date-time"},
      {R"({"version": "0.2.0", "pub_date": "2026-03-01 12:00", "platforms": {}})",
       "`pub_date` is not an RFC 3339 date-time"},
      {R"({"version": "0.2", "platforms": {}})", "invalid semantic version"},
      {R"({"version": 2, "platforms": {}})", "invalid type for `version`"},
      {R"({"platforms": {}})", "missing field `version`"},
      {R"({"version": "0.2.0", "url": "no url", )" + std::string(kSig) + "}",
       "invalid URL in `url`"},
      {R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"url": "https://a/p"}}})",
       "missing field `signature` in platform `linux-x86_64`"},
      {R"({"version": "0.2.0", "platforms": []})", "invalid type for `platforms`"},
      {R"(["0.2.0"])", "invalid type for `the release JSON`"},
  };
  // Every case must fail, and its message must start with the expected text.
  for (const Case& c : cases) {
    Result<UpdateManifest> manifest = parse_update_manifest(c.json);
    ASSERT_FALSE(manifest) << c.json;
    EXPECT_TRUE(manifest.error().message.starts_with(c.expected))
        << c.json << "\n  gave: " << manifest.error().message;
  }
}

}  // namespace
}  // namespace telv_desktop_lib
