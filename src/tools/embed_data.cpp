// Build-time tool: writes a C++ source that holds a file's bytes as a
// constant, or a PNG's pixels decoded to RGBA, so the program parses nothing
// at run time.
//
//   embed_data bytes    <input> <output.cpp> <symbol>
//   embed_data png-rgba <input.png> <output.cpp> <symbol>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The whole file is read. This returns false when the file cannot be opened or a read fails for
// any reason other than reaching end of file.
bool read_file(const char* path, std::vector<unsigned char>& out) {
  std::ifstream in(path, std::ios::binary);
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return in.good() || in.eof();
}

bool decode_png(const char* path, std::vector<unsigned char>& rgba, unsigned& width,
                unsigned& height) {
  // libpng's simplified API needs a zeroed png_image with its version set before begin_read.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return false;
  // Asking for RGBA makes libpng convert any stored format to 4 bytes per pixel; the stride of 0
  // means rows are packed, matching PNG_IMAGE_SIZE.
  image.format = PNG_FORMAT_RGBA;
  rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return false;
  width = image.width;
  height = image.height;
  return true;
}

void write_array(std::FILE* out, const std::string& symbol,
                 const std::vector<unsigned char>& data) {
  std::fprintf(out, "namespace {\nconstexpr std::uint8_t data[] = {");
  for (std::size_t i = 0; i < data.size(); ++i) {
    // Writes 20 values per line; a trailing comma is allowed in a C++ initializer.
    std::fprintf(out, "%s%u,", i % 20 == 0 ? "\n" : "", data[i]);
  }
  std::fprintf(out, "\n};\n}  // namespace\n");
  // The extern declaration gives the const span external linkage, which a namespace-scope const
  // would otherwise lack.
  std::fprintf(out, "extern const std::span<const std::uint8_t> %s;\n", symbol.c_str());
  std::fprintf(out, "const std::span<const std::uint8_t> %s{data};\n", symbol.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: embed_data bytes|png-rgba <input> <output.cpp> <symbol>\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::string symbol = argv[4];
  std::vector<unsigned char> data;
  unsigned width = 0;
  unsigned height = 0;
  // Any mode other than "bytes" or "png-rgba" leaves ok false and is reported as an unreadable
  // input.
  bool ok = mode == "png-rgba" ? decode_png(argv[2], data, width, height)
                               : mode == "bytes" && read_file(argv[2], data);
  // Empty data is rejected; an empty initializer for an array of unknown bound would not compile.
  if (!ok || data.empty()) {
    std::fprintf(stderr, "embed_data: cannot read %s as %s\n", argv[2], mode.c_str());
    return 1;
  }
  std::FILE* out = std::fopen(argv[3], "w");
  if (out == nullptr) {
    std::fprintf(stderr, "embed_data: cannot write %s\n", argv[3]);
    return 1;
  }
  std::fprintf(out, "// Generated from %s by embed_data.\n", argv[2]);
  std::fprintf(out,
               "#include <cstdint>\n#include <span>\n\nnamespace telv_desktop_lib::embedded {\n");
  write_array(out, symbol, data);
  if (mode == "png-rgba") {
    std::fprintf(out, "extern const std::uint32_t %sWidth;\nconst std::uint32_t %sWidth = %u;\n",
                 symbol.c_str(), symbol.c_str(), width);
    std::fprintf(out, "extern const std::uint32_t %sHeight;\nconst std::uint32_t %sHeight = %u;\n",
                 symbol.c_str(), symbol.c_str(), height);
  }
  std::fprintf(out, "}  // namespace telv_desktop_lib::embedded\n");
  // A failing fclose, which may be a failed flush of buffered output, gives exit code 1.
  return std::fclose(out) == 0 ? 0 : 1;
}
