/*
 * Holds pages compiled into the program in compressed form and decompresses one with the Brotli
 * streaming decoder each time it is asked for; nothing is cached between calls.
 */
#include "config/asset_store.h"

#include <brotli/decode.h>

#include <memory>

#include "config/embedded_data.h"

namespace telv_desktop_lib {
namespace {

std::optional<std::string> decompress(std::span<const std::uint8_t> compressed) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;
  std::string out;
  std::size_t available_in = compressed.size();
  const std::uint8_t* next_in = compressed.data();
  // All input is handed over at once, and each pass appends what the decoder wrote into the
  // 4096-byte buffer. A full buffer means another pass; truncated or corrupt data, or any decoder
  // error, gives nothing.
  while (true) {
    std::uint8_t buffer[4096];
    std::size_t available_out = sizeof buffer;
    std::uint8_t* next_out = buffer;
    BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) return out;
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
  }
}

}  // namespace

// The table holds the placeholder index page only.
EmbeddedAssets embedded_assets() { return {{"/index.html", embedded::kIndexHtmlBrotli}}; }

std::optional<std::string> AssetStore::get(std::string_view key) const {
  auto entry = assets_.find(key);
  if (entry == assets_.end()) return std::nullopt;
  return decompress(entry->second);
}

std::vector<std::string> AssetStore::csp_hashes(std::string_view) const { return {}; }

}  // namespace telv_desktop_lib
