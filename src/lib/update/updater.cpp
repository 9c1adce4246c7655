/*
 * Builds the endpoint request for this program, fetches and reads the release manifest, and
 * downloads, verifies and installs a package. check_release tries each endpoint in order until one
 * answers with a 2xx status, and the transport's chunk callback bounds the body size.
 * download_and_install streams the package into a staged file under its own limit. It then checks
 * the minisign signature against the announced version, and only after that replaces the
 * executable. build_updater is the only way to make an Updater, and it refuses endpoints that are
 * not https.
 */
#include "update/updater.h"

#include <cstdio>

#include "update/http_status.h"
#include "update/update_manifest.h"
#include "update/update_signature.h"

namespace telv_desktop_lib {
namespace {

// The running version as a query value: controls, "+", DEL and non-ASCII bytes escaped.
std::string encode_version(std::string_view version) {
  std::string out;
  for (const char c : version) {
    const auto byte = static_cast<unsigned char>(c);
    // For example, "1.2.3+build" becomes "1.2.3%2Bbuild".
    if (byte < 0x20 || byte == '+' || byte >= 0x7F) {
      char escaped[4];
      // The four bytes hold "%", two hex digits and the terminator.
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

Error download_status_error(long status) {
  const std::optional<std::string_view> phrase = http_reason_phrase(status);
  return make_error("`Download request failed with status: " + std::to_string(status) + " " +
                    std::string(phrase.value_or("<unknown status code>")) + "`");
}

// Fails when `chunk` would take a body of `taken` bytes past `limit`, and at
// the first chunk already when the response announced more.
Status within_limit(std::uint64_t taken, std::string_view chunk,
                    std::optional<std::uint64_t> announced, std::uint64_t limit,
                    std::string_view what) {
  // Compares against limit - taken instead of taking a sum, so the sum cannot overflow; taken
  // stays at or below the limit because only accepted chunks count. With a 1 MiB limit and
  // 1,048,000 bytes taken, 576 remain, so a 1,000-byte chunk fails.
  if ((announced && *announced > limit) || chunk.size() > limit - taken) {
    return make_error(std::string(what) + " is larger than " + std::to_string(limit) + " bytes");
  }
  return {};
}

}  // namespace

Result<web::Url> endpoint_url(const web::Url& endpoint, const SemVer& running_version) {
  const std::string version = encode_version(running_version.to_string());
  const std::pair<std::string_view, std::string_view> values[] = {
      {"current_version", version},
      {"target", "linux"},
      {"arch", "x86_64"},
      {"bundle_type", "unknown"},
  };
  std::string text = endpoint.serialize();
  for (const auto& [name, value] : values) {
    // Each placeholder is matched both percent-encoded and literally, so %7B%7Barch%7D%7D and
    // {{arch}} both become x86_64.
    replace_all(text, "%7B%7B" + std::string(name) + "%7D%7D", value);
  }
  for (const auto& [name, value] : values) {
    replace_all(text, "{{" + std::string(name) + "}}", value);
  }
  // Parsing again checks that the filled-in text is still a valid URL.
  return web::parse_url(text);
}

Result<Updater> build_updater(UpdaterSettings settings) {
  if (settings.endpoints.empty()) return make_error("Updater does not have any endpoints set.");
  for (const web::Url& endpoint : settings.endpoints) {
    if (endpoint.scheme() != "https") {
      return make_error("The configured updater endpoint must use a secure protocol like `https`.");
    }
  }
  return Updater(std::move(settings));
}

Result<std::optional<ReleaseUpdate>> Updater::check_release() const {
  // Only the latest transport failure is kept, and it is reported only when no endpoint gave a
  // manifest.
  std::optional<Error> transport_error;
  std::optional<UpdateManifest> manifest;
  for (const web::Url& endpoint : settings_.endpoints) {
    Result<web::Url> url = endpoint_url(endpoint, settings_.running_version);
    if (!url) return url.error();
    std::string body;
    Result<long> status = settings_.transport->get(
        HttpRequest{url->serialize(), "application/json", settings_.limits.manifest_time},
        [&](std::string_view chunk, std::optional<std::uint64_t> announced) {
          Status bounded = within_limit(body.size(), chunk, announced,
                                        settings_.limits.manifest_bytes, "the release manifest");
          // A refused chunk is not appended, and the failing status goes back to the transport.
          if (bounded) body.append(chunk);
          return bounded;
        });
    if (!status) {
      transport_error = status.error();
      continue;
    }
    // A non-2xx answer moves on to the next endpoint without recording an error.
    if (*status < 200 || *status > 299) continue;
    // 204 means no update and ends the search at once.
    if (*status == 204) return std::optional<ReleaseUpdate>();
    Result<UpdateManifest> parsed = parse_update_manifest(body);
    // A malformed manifest fails the whole check instead of trying later endpoints.
    if (!parsed) return parsed.error();
    manifest = std::move(*parsed);
    break;
  }
  if (!manifest) {
    if (transport_error) return *transport_error;
    return make_error("Could not fetch a valid release JSON from the remote");
  }
  // Equal or older versions are not an update: running 1.10.0 with a manifest of 1.10.0 gives
  // none.
  if (!(manifest->version > settings_.running_version)) return std::optional<ReleaseUpdate>();

  // When platforms is present only the linux-x86_64 entry counts; the top-level url is not a
  // fallback.
  if (manifest->platforms) {
    const auto entry = manifest->platforms->find(kPlatformKey);
    if (entry == manifest->platforms->end()) {
      return make_error("the platform `" + std::string(kPlatformKey) +
                        "` was not found in the response `platforms` object");
    }
    return std::optional<ReleaseUpdate>(
        ReleaseUpdate{manifest->version, entry->second.url, entry->second.signature});
  }
  // The parser requires both url and signature whenever platforms is absent, so both are set here.
  return std::optional<ReleaseUpdate>(
      ReleaseUpdate{manifest->version, *manifest->url, *manifest->signature});
}

Status Updater::download_and_install(const ReleaseUpdate& update) const {
  // The staging file is created before any byte is fetched, so a failure to create it ends the
  // install without a download.
  Result<StagedExecutable> staged =
      StagedExecutable::create(settings_.executable, settings_.staged_files);
  if (!staged) return staged.error();
  std::uint64_t received = 0;
  Result<long> status = settings_.transport->get(
      HttpRequest{update.download_url.serialize(), "application/octet-stream",
                  settings_.limits.package_time},
      [&](std::string_view chunk, std::optional<std::uint64_t> announced) {
        Status bounded = within_limit(received, chunk, announced, settings_.limits.package_bytes,
                                      "the update package");
        if (!bounded) return bounded;
        // received counts accepted bytes, so each next chunk is checked against what remains.
        received += chunk.size();
        return staged->append(chunk);
      });
  if (!status) return status.error();
  // The message carries the reason phrase, or "<unknown status code>" when none is known.
  if (*status < 200 || *status > 299) return download_status_error(*status);
  // The signature is checked over the staged file on disk before the executable is touched, so a
  // package that fails never replaces it.
  if (Status verified = verify_update_signature(settings_.public_key, update.signature,
                                                staged->path(), update.version.to_string());
      !verified) {
    return verified;
  }
  return staged->replace_executable();
}

}  // namespace telv_desktop_lib
