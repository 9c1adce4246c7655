/*
 * Assembles the application description from compiled-in constants and build settings, returning
 * an error before building anything else if the version text does not parse or the access
 * authority cannot be built.
 */
#include "config/app_description.h"

#include "build_settings.h"

namespace telv_desktop_lib {
namespace {

constexpr std::string_view kProductName = "telv";

// Deep links use the "telv" scheme on desktop; the updater gets an empty endpoint list and the
// public key from the build settings.
std::map<std::string, nlohmann::json, std::less<>> component_settings() {
  return {
      {"deep-link", {{"desktop", {{"schemes", nlohmann::json::array({"telv"})}}}}},
      {"updater",
       {{"endpoints", nlohmann::json::array()},
        {"pubkey", std::string(build_settings::kUpdaterPubkey)}}},
  };
}

}  // namespace

Result<AppDescription> build_app_context(EmbeddedAssets assets) {
  auto version = parse_semver(build_settings::kVersion);
  if (!version) return version.error();
  auto access = build_access_authority();
  if (!access) return access.error();
  // The same version text appears twice: raw in version and parsed in package.version.
  return AppDescription{
      .product_name = std::string(kProductName),
      .version = std::string(build_settings::kVersion),
      .identifier = std::string(kAppIdentifier),
      .frontend_folder = {FrontendSource::Kind::kLocalFolder, "../ui"},
      .bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                       "icons/icon.icns", "icons/icon.ico"},
      .component_settings = component_settings(),
      .package = {.name = std::string(kProductName),
                  .version = std::move(*version),
                  .authors = "telv",
                  .description = "telv desktop app",
                  .package_name = "telv-desktop"},
      .default_window_icon = load_default_window_icon(),
      .assets = AssetStore(std::move(assets)),
      .access = std::move(*access),
  };
}

}  // namespace telv_desktop_lib
