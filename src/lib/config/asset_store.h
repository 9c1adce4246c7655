#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace telv_desktop_lib {

// Page path ("/index.html") to the page's Brotli-compressed bytes. Both are
// constants compiled into the program; the table only refers to them.
using EmbeddedAssets = std::map<std::string_view, std::span<const std::uint8_t>, std::less<>>;

// The compiled-in table: the one placeholder page.
EmbeddedAssets embedded_assets();

// The local pages the shell serves from memory.
class AssetStore {
 public:
  explicit AssetStore(EmbeddedAssets assets) : assets_(std::move(assets)) {}

  // The page under `key` (written with its leading "/"), decompressed into a
  // new buffer; nothing for an unknown key.
  std::optional<std::string> get(std::string_view key) const;

  // Every key with its stored (compressed) bytes.
  const EmbeddedAssets& entries() const { return assets_; }

  // The content-security hashes of a page: the global ones and its own. The
  // program carries none, so this is always empty.
  std::vector<std::string> csp_hashes(std::string_view key) const;

 private:
  EmbeddedAssets assets_;
};

}  // namespace telv_desktop_lib
