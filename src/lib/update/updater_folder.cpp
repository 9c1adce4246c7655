/*
 * Creates a new working folder for an update by appending a random six-character suffix to a fixed
 * prefix. random_device feeds each draw directly. create_directory's result separates a taken
 * name, which leads to another draw, from a real error, which stops at once.
 */
#include "update/updater_folder.h"

#include <random>
#include <string_view>
#include <system_error>

namespace telv_desktop_lib {

std::string random_folder_suffix() {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device source;
  // Indices 0 to 61 span the 62 letters and digits of the alphabet.
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string suffix(6, ' ');
  for (char& c : suffix) c = kAlphabet[pick(source)];
  return suffix;
}

Result<std::filesystem::path> make_updater_folder(const std::filesystem::path& parent,
                                                  std::string_view app_name,
                                                  std::string_view version) {
  const std::string prefix = std::string(app_name) + "-" + std::string(version) + "-updater-";
  // A taken name is only bad luck: draw again.
  constexpr int kTries = 100;
  std::error_code error;
  for (int i = 0; i < kTries; ++i) {
    std::filesystem::path folder = parent / (prefix + random_folder_suffix());
    // create_directory returns false without an error when the name already exists; the loop then
    // draws again, up to 100 times.
    if (std::filesystem::create_directory(folder, error)) return folder;
    if (error) return make_error(error.message());
  }
  // When every draw hits a taken name, the system's file-exists message is reported.
  return make_error(std::make_error_code(std::errc::file_exists).message());
}

}  // namespace telv_desktop_lib
