/*
 * Runs one update pass: it builds an updater from the registered UpdaterEnvironment state and the
 * app's "updater" settings, asks for a newer release, and if there is one downloads and installs
 * it. Every failure is turned into a kFailed outcome carrying its message instead of being
 * returned as an error.
 */
#include "update/release_work.h"

#include "update/updater.h"
#include "update/updater_component.h"

namespace telv_desktop_lib {
namespace {

CheckOutcome failed(std::string text) { return {CheckOutcome::Kind::kFailed, std::move(text)}; }

std::string updater_public_key(const AppDescription& description) {
  const auto settings = description.component_settings.find("updater");
  // Without an "updater" section, or when "pubkey" is absent or not a string, the key is empty;
  // build_updater then decides whether that is acceptable.
  if (settings == description.component_settings.end()) return {};
  const auto key = settings->second.find("pubkey");
  return key != settings->second.end() && key->is_string() ? key->get<std::string>() : "";
}

}  // namespace

CheckOutcome run_release_work(shell::Application& app) {
  const UpdaterEnvironment* environment = app.try_state<UpdaterEnvironment>();
  // The environment is looked up with try_state, so an app without the updater component fails
  // softly here.
  if (!environment) return failed("no updater component is registered");
  Result<web::Url> address = web::parse_url(environment->manifest_url);
  if (!address) return failed("bad TELV_UPDATE_URL: " + address.error().message);

  Result<Updater> updater = build_updater(UpdaterSettings{
      .endpoints = {std::move(*address)},
      .public_key = updater_public_key(app.description()),
      .running_version = app.description().package.version,
      .transport = environment->transport,
      .executable = environment->executable,
      .limits = environment->limits,
      .staged_files = environment->staged_files,
  });
  if (!updater) return failed(updater.error().message);
  Result<std::optional<ReleaseUpdate>> release = updater->check_release();
  if (!release) return failed(release.error().message);
  // No newer release: the default outcome is kNoUpdate with empty text.
  if (!*release) return {};
  if (Status installed = updater->download_and_install(**release); !installed) {
    return failed(installed.error().message);
  }
  // The installed release's version becomes the outcome text for the ready event and notification.
  return {CheckOutcome::Kind::kInstalled, (*release)->version.to_string()};
}

}  // namespace telv_desktop_lib
