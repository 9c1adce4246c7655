/*
 * Tests the application description built from the embedded assets: its product and package
 * values, frontend folder, bundle and window icons, access authority, and the per-component
 * settings. It also checks the shape of the compiled-in updater public key and the release key.
 * build() produces the description and decode_base64 turns each key's text into bytes for
 * inspection.
 */
#include "config/app_description.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "build_settings.h"

namespace telv_desktop_lib {
namespace {

// build() moves the description out of the result, so AppDescription must be movable.
static_assert(std::is_move_constructible_v<AppDescription>);
static_assert(std::is_move_assignable_v<AppDescription>);

AppDescription build() {
  auto description = build_app_context(embedded_assets());
  EXPECT_TRUE(description.ok());
  return std::move(*description);
}

// Adds 6 bits per character and emits a byte whenever 8 or more are pending. "TWFu" traces to
// "Man". Leftover bits under 8 are dropped, and '=' padding is outside the alphabet, so it yields
// "<not base64>". bits keeps shifting left, but only its low bits are ever read and unsigned
// overflow wraps.
std::string decode_base64(std::string_view text) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    std::size_t value = kAlphabet.find(c);
    if (value == std::string_view::npos) return "<not base64>";
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

TEST(AppDescription, CarriesTheApplicationsValues) {
  const AppDescription description = build();
  EXPECT_EQ(description.product_name, "telv");
  EXPECT_EQ(description.version, "0.1.10");
  EXPECT_EQ(description.identifier, "io.telv.desktop");
  EXPECT_EQ(description.identifier.size(), 15u);
  EXPECT_EQ(description.frontend_folder.kind, FrontendSource::Kind::kLocalFolder);
  EXPECT_EQ(description.frontend_folder.location, "../ui");
  EXPECT_EQ(
      description.bundle_icons,
      (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                "icons/icon.icns", "icons/icon.ico"}));

  const PackageDetails& package = description.package;
  EXPECT_EQ(package.name, "telv");
  EXPECT_EQ(package.version.to_string(), "0.1.10");
  EXPECT_EQ(package.version, *parse_semver("0.1.10"));
  EXPECT_EQ(package.authors, "telv");
  EXPECT_EQ(package.description, "telv desktop app");
  EXPECT_EQ(package.package_name, "telv-desktop");

  ASSERT_TRUE(description.default_window_icon);
  const WindowIcon& icon = *description.default_window_icon;
  EXPECT_GT(icon.width, 0u);
  // Four bytes per pixel, RGBA.
  EXPECT_EQ(icon.rgba.size(), std::size_t{icon.width} * icon.height * 4);

  ASSERT_NE(description.access, nullptr);
  // Same count as the authority's start table, so the description carries no runtime capability.
  EXPECT_EQ(description.access->allowed().size(), 92u);
}

TEST(AppDescription, ComponentSettingsHoldDeepLinkAndUpdaterOnly) {
  const AppDescription description = build();
  std::vector<std::string> keys;
  for (const auto& [key, value] : description.component_settings) keys.push_back(key);
  // Only these two components have settings, in this order.
  EXPECT_EQ(keys, (std::vector<std::string>{"deep-link", "updater"}));
  EXPECT_EQ(description.component_settings.at("deep-link"),
            nlohmann::json::parse(R"({"desktop": {"schemes": ["telv"]}})"));

  const nlohmann::json& updater = description.component_settings.at("updater");
  EXPECT_EQ(updater.size(), 2u);
  ASSERT_TRUE(updater.contains("endpoints"));
  EXPECT_EQ(updater["endpoints"], nlohmann::json::array());
  EXPECT_EQ(updater["pubkey"], std::string(build_settings::kUpdaterPubkey));
}

// The compiled-in key of this test build, and the release key it replaces.
TEST(AppDescription, UpdaterKeysAreBase64MinisignPublicKeyFiles) {
  for (std::string_view key :
       {build_settings::kUpdaterPubkey, std::string_view(TELV_RELEASE_UPDATER_PUBKEY)}) {
    SCOPED_TRACE(key);
    // 152 characters carry 152 × 6 = 912 bits, exactly 114 bytes with no padding.
    EXPECT_EQ(key.size(), 152u);
    const std::string file = decode_base64(key);
    ASSERT_EQ(file.size(), 114u);
    // Two lines of 56 characters, each ended by a line feed: the comment, the key.
    EXPECT_TRUE(file.starts_with("untrusted comment: "));
    // The first line ends at index 56; the second runs from 57 and ends with the last byte, 113.
    EXPECT_EQ(file.find('\n'), 56u);
    EXPECT_EQ(file.find('\n', 57), 113u);
    EXPECT_TRUE(file.substr(57).starts_with("RW"));  // minisign's Ed25519 key tag
  }
  // The test build must not ship the release key.
  EXPECT_NE(build_settings::kUpdaterPubkey, TELV_RELEASE_UPDATER_PUBKEY);
}

}  // namespace
}  // namespace telv_desktop_lib
