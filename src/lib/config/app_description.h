#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "config/access_authority.h"
#include "config/asset_store.h"
#include "config/semver.h"
#include "config/window_icon.h"
#include "support/result.h"

namespace telv_desktop_lib {

inline constexpr std::string_view kAppIdentifier = "io.telv.desktop";

struct PackageDetails {
  std::string name{};
  SemVer version{};  // the running version
  std::string authors{};
  std::string description{};
  std::string package_name{};
};

// Where the shell's local frontend comes from.
struct FrontendSource {
  enum class Kind { kLocalFolder, kWebAddress };
  Kind kind = Kind::kLocalFolder;
  std::string location{};
};

// The compiled-in, read-only description of the application. Movable; the
// access authority is shared, since the shell's call admission holds it too.
struct AppDescription {
  std::optional<std::string> product_name{};
  std::optional<std::string> version{};
  std::string identifier{};
  FrontendSource frontend_folder{};
  std::vector<std::string> bundle_icons{};
  std::map<std::string, nlohmann::json, std::less<>> component_settings{};
  PackageDetails package{};
  std::optional<WindowIcon> default_window_icon{};
  AssetStore assets;
  std::shared_ptr<AccessAuthority> access{};
};

// Builds the description from compiled-in constants; fails only when the
// version text is not a semantic version or the built-in tables do not build.
Result<AppDescription> build_app_context(EmbeddedAssets assets);

}  // namespace telv_desktop_lib
