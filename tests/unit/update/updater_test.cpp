/*
 * Checks the Updater made by build_updater, using a FakeTransport that answers canned responses
 * per URL and records each request. It covers filling endpoint placeholders, refusing bad
 * endpoints, deciding whether a fetched manifest announces a newer release, the one-mebibyte
 * manifest limit, and download_and_install, which must verify the signature and ELF format,
 * respect the package size limit, keep the program's mode and leave no files behind. Each case
 * builds a fresh UpdaterFixture so requests and limits never carry over.
 */
#include "update/updater.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "build_settings.h"
#include "update/release_fixture.h"

namespace telv_desktop_lib {
namespace {

using testing::FakeTransport;

constexpr const char* kManifestUrl = "https://updates.example.com/latest.json";
constexpr const char* kPackageUrl = "https://updates.example.com/telv-0.2.0";

// value() throws on bad input, which fails the test at the call.
web::Url url(std::string_view text) { return web::parse_url(text).value(); }
SemVer version(std::string_view text) { return parse_semver(text).value(); }

// Builds a manifest with only a linux-x86_64 entry pointing at kPackageUrl; check_release accepts
// the signature text as given, and only download_and_install verifies it.
std::string manifest(std::string_view version_text, std::string_view signature = "c2ln") {
  return R"({"version": ")" + std::string(version_text) + R"(", "platforms": {"linux-x86_64": )" +
         R"({"url": ")" + kPackageUrl + R"(", "signature": ")" + std::string(signature) + "\"}}}";
}

// executable is the file an install replaces; limits is copied into the settings each time
// updater() is called, so a case must change it before that call.
struct UpdaterFixture {
  std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
  testing::TempDir folder;
  std::filesystem::path executable = folder.path() / "telv";
  UpdateLimits limits;

  // The running version 0.1.10 is the baseline every announced version is compared with.
  Result<Updater> updater(std::vector<web::Url> endpoints = {url(kManifestUrl)}) {
    return build_updater(UpdaterSettings{
        .endpoints = std::move(endpoints),
        .public_key = std::string(build_settings::kUpdaterPubkey),
        .running_version = version("0.1.10"),
        .transport = transport,
        .executable = executable,
        .limits = limits,
    });
  }
};

TEST(Updater, FillsTheEndpointsPlaceholders) {
  const web::Url endpoint =
      url("https://u.example.com/{{target}}/{{arch}}/%7B%7Bbundle_type%7D%7D/latest.json"
          "?v={{current_version}}&k={{bundle_type}}");
  // Placeholders are filled in both path and query, including the percent-encoded braces; "+" in
  // "0.1.10+5" becomes %2B in the query, and bundle_type fills in as "unknown".
  EXPECT_EQ(endpoint_url(endpoint, version("0.1.10+5"))->serialize(),
            "https://u.example.com/linux/x86_64/unknown/latest.json?v=0.1.10%2B5&k=unknown");
  EXPECT_EQ(endpoint_url(endpoint, version("0.1.10"))->query(), "v=0.1.10&k=unknown");
}

TEST(Updater, NeedsOneSecureEndpoint) {
  UpdaterFixture fixture;
  // Both refusals happen at build time, before any request is made.
  EXPECT_EQ(fixture.updater({}).error().message, "Updater does not have any endpoints set.");
  EXPECT_EQ(fixture.updater({url("http://updates.example.com/latest.json")}).error().message,
            "The configured updater endpoint must use a secure protocol like `https`.");
}

TEST(Updater, AnnouncesOnlyAStrictlyNewerRelease) {
  struct Case {
    FakeTransport::Answer answer;
    std::optional<std::string> update;  // the version an update carries
    std::string error;
  };
  // A 204 means no update, not an error; 404 and 500 give the same error even with a valid body;
  // transport and JSON parser texts pass through unchanged. Equal, older and 0.1.10-rc.1 give no
  // update, while 0.2.0-beta.1 does, since a prerelease ranks below only its own version. The last
  // case, 0.1.9 with empty platforms, returns no error, so the version is compared before the
  // platform is looked up.
  const Case cases[] = {
      {{204, manifest("0.2.0")}, std::nullopt, ""},
      {{404, ""}, std::nullopt, "Could not fetch a valid release JSON from the remote"},
      {{500, manifest("0.2.0")},
       std::nullopt,
       "Could not fetch a valid release JSON from the remote"},
      {FakeTransport::Answer::failure("Connection reset by peer"), std::nullopt,
       "Connection reset by peer"},
      {{200, "<html>"},
       std::nullopt,
       "[json.exception.parse_error.101] parse error at line 1, "
       "column 1: syntax error while parsing value - invalid "
       "literal; last read: '<'"},
      {{200, manifest("0.1.10")}, std::nullopt, ""},
      {{200, manifest("0.1.9")}, std::nullopt, ""},
      {{200, manifest("0.1.10-rc.1")}, std::nullopt, ""},
      {{200, manifest("0.1.11")}, "0.1.11", ""},
      {{200, manifest("0.2.0-beta.1")}, "0.2.0-beta.1", ""},
      {{201, manifest("v0.2.0")}, "0.2.0", ""},
      {{200,
        R"({"version": "0.2.0", "platforms": {"windows-x86_64": {"url": "https://a/b", "signature": "s"}}})"},
       std::nullopt,
       "the platform `linux-x86_64` was not found in the response `platforms` object"},
      {{200, R"({"version": "0.1.9", "platforms": {}})"}, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    UpdaterFixture fixture;
    fixture.transport->answer(kManifestUrl, c.answer);
    Result<std::optional<ReleaseUpdate>> release = fixture.updater()->check_release();
    const std::string label = std::to_string(c.answer.status) + " " + c.answer.body;
    if (!c.error.empty()) {
      ASSERT_FALSE(release) << label;
      EXPECT_EQ(release.error().message, c.error) << label;
      continue;
    }
    ASSERT_TRUE(release) << label << ": " << release.error().message;
    ASSERT_EQ(release->has_value(), c.update.has_value()) << label;
    if (c.update) {
      EXPECT_EQ((*release)->version.to_string(), *c.update);
      EXPECT_EQ((*release)->download_url.serialize(), kPackageUrl);
    }
  }
  // With no answer registered the check's result is ignored; only the single recorded request is
  // inspected for its Accept header and 120-second limit.
  UpdaterFixture fixture;
  (void)fixture.updater()->check_release();
  ASSERT_EQ(fixture.transport->requests().size(), 1u);
  EXPECT_EQ(fixture.transport->requests()[0].accept, "application/json");
  EXPECT_EQ(fixture.transport->requests()[0].time_limit, std::chrono::seconds(120));
}

// A mebibyte holds any real manifest; more is refused as it streams in, and
// at its first chunk when the response announces more.
TEST(Updater, RefusesAManifestPastOneMebibyte) {
  const std::string real = manifest("0.2.0");
  // Pads with trailing spaces, still valid JSON, to exactly 1 << 20 = 1048576 bytes.
  const std::string at_limit = real + std::string((1u << 20) - real.size(), ' ');
  FakeTransport::Answer announced{200, real};
  // The body itself is small; the declared length alone, one byte past the limit, must cause the
  // refusal.
  announced.announced = (1u << 20) + 1;
  const std::string too_large = "the release manifest is larger than 1048576 bytes";
  struct Case {
    const char* name;
    FakeTransport::Answer answer;
    std::string error;  // empty: the update is announced
  };
  const Case cases[] = {
      {"at the limit", {200, at_limit}, ""},
      {"one byte past it", {200, at_limit + " "}, too_large},
      {"announced past it", announced, too_large},
  };
  for (const Case& c : cases) {
    UpdaterFixture fixture;
    fixture.transport->answer(kManifestUrl, c.answer);
    Result<std::optional<ReleaseUpdate>> release = fixture.updater()->check_release();
    if (c.error.empty()) {
      ASSERT_TRUE(release) << c.name << ": " << release.error().message;
      EXPECT_TRUE(release->has_value()) << c.name;
    } else {
      ASSERT_FALSE(release) << c.name;
      EXPECT_EQ(release.error().message, c.error) << c.name;
    }
  }
}

TEST(Updater, ReplacesTheProgramOnlyWithASignedElfFile) {
  const std::string old_program = testing::elf_bytes("old");
  const std::string new_program = testing::elf_bytes(std::string(300'000, 'n'));
  // "MZ" starts a Windows executable, so this package passes the signature check but fails the ELF
  // format check.
  const std::string installer = "MZ" + std::string(1000, 'w');

  // With a limit equal to the package size install succeeds; at size - 1 it fails naming size - 1;
  // announcing size + 1 fails at limit size although the body would fit.
  const std::uint64_t size = new_program.size();
  FakeTransport::Answer announced_past{200, new_program};
  announced_past.announced = size + 1;
  struct Case {
    const char* name;
    FakeTransport::Answer download;
    std::string signed_bytes;  // what the signature was made over
    std::string error;         // empty: installed
    std::uint64_t limit = UpdateLimits{}.package_bytes;
  };
  const Case cases[] = {
      {"signed program", {200, new_program}, new_program, ""},
      {"tampered program",
       {200, new_program + "x"},
       new_program,
       "The signature verification failed"},
      {"signed Windows installer", {200, installer}, installer, "invalid updater binary format"},
      {"missing package",
       {404, ""},
       new_program,
       "`Download request failed with status: 404 Not Found`"},
      {"odd status",
       {599, new_program},
       new_program,
       "`Download request failed with status: 599 <unknown status code>`"},
      {"reset", FakeTransport::Answer::failure("Recv failure: Connection reset by peer"),
       new_program, "Recv failure: Connection reset by peer"},
      {"signed program at the size limit", {200, new_program}, new_program, "", size},
      {"signed program past the size limit",
       {200, new_program},
       new_program,
       "the update package is larger than " + std::to_string(size - 1) + " bytes",
       size - 1},
      {"announced past the size limit",
       announced_past,
       new_program,
       "the update package is larger than " + std::to_string(size) + " bytes",
       size},
  };
  for (const Case& c : cases) {
    UpdaterFixture fixture;
    testing::write_file(fixture.executable, old_program);
    ::chmod(fixture.executable.c_str(), 0751);
    // The signature is made over signed_bytes, which can differ from what is downloaded; the
    // signed file and minisign's ".minisig" output are removed so only the program remains for the
    // count below.
    const std::filesystem::path signed_file = fixture.folder.path() / "signed";
    testing::write_file(signed_file, c.signed_bytes);
    const std::string signature = testing::base64(testing::minisign_sign(signed_file, ""));
    std::filesystem::remove(signed_file);
    std::filesystem::remove(signed_file.string() + ".minisig");
    fixture.transport->answer(kPackageUrl, c.download);
    fixture.limits.package_bytes = c.limit;

    // Passing a ReleaseUpdate directly skips check_release, so the only request is the package
    // download.
    Status installed = fixture.updater()->download_and_install(
        ReleaseUpdate{version("0.2.0"), url(kPackageUrl), signature});

    if (c.error.empty()) {
      ASSERT_TRUE(installed) << c.name << ": " << installed.error().message;
      EXPECT_EQ(testing::read_file(fixture.executable), new_program) << c.name;
    } else {
      ASSERT_FALSE(installed) << c.name;
      EXPECT_EQ(installed.error().message, c.error) << c.name;
      // On any refusal the old program stays in place byte for byte.
      EXPECT_EQ(testing::read_file(fixture.executable), old_program) << c.name;
    }
    struct stat info {};
    ::stat(fixture.executable.c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0751u) << c.name;
    // Nothing is left beside the program.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fixture.folder.path()),
                            std::filesystem::directory_iterator()),
              1)
        << c.name;
    ASSERT_EQ(fixture.transport->requests().size(), 1u);
    EXPECT_EQ(fixture.transport->requests()[0].accept, "application/octet-stream");
    EXPECT_EQ(fixture.transport->requests()[0].time_limit, std::chrono::seconds(3600));
  }
}

}  // namespace
}  // namespace telv_desktop_lib
