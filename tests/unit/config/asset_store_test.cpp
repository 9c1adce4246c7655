/*
 * Tests the asset store built from the embedded assets: a single page stored under "/index.html".
 * Its stored form is shorter than the 261-byte page get() returns, so get() converts it on each
 * read. Lookups match keys exactly, and data that can't be converted yields nothing.
 */
#include "config/asset_store.h"

#include <gtest/gtest.h>

namespace telv_desktop_lib {
namespace {

TEST(AssetStore, ServesOnlyThePlaceholderPage) {
  const AssetStore assets(embedded_assets());
  ASSERT_EQ(assets.entries().size(), 1u);
  EXPECT_EQ(assets.entries().begin()->first, "/index.html");
  EXPECT_LT(assets.entries().begin()->second.size(), 261u);

  std::optional<std::string> page = assets.get("/index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->size(), 261u);
  EXPECT_TRUE(page->starts_with("<!DOCTYPE html>"));
  EXPECT_NE(page->find("<html lang=\"en\">"), std::string::npos);
  EXPECT_NE(page->find("<title>telv</title>"), std::string::npos);
  EXPECT_EQ(assets.get("/index.html"), page);

  // No path normalisation or case folding: only the exact key is found.
  for (std::string_view key : {"index.html", "/", "", "/index.htm", "/INDEX.HTML"}) {
    EXPECT_FALSE(assets.get(key)) << key;
  }
  EXPECT_TRUE(assets.csp_hashes("/index.html").empty());
}

TEST(AssetStore, CorruptDataGivesNothing) {
  // Bytes the store can't convert, so get() returns an empty optional instead of failing.
  static constexpr std::uint8_t kGarbage[] = {0xFF, 0xFF, 0xFF, 0xFF};
  const AssetStore store({{"/bad.html", kGarbage}});
  EXPECT_FALSE(store.get("/bad.html"));
}

}  // namespace
}  // namespace telv_desktop_lib
