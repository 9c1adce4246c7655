#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <string>
#include <vector>

namespace telv_desktop_lib::testing {

struct ZipEntry {
  std::string path;
  std::string content;    // a file's bytes
  std::string link = {};  // a symbolic link's target, when set
  bool folder = false;    // a folder entry
};

// A ZIP archive in memory holding `entries` in order.
inline std::vector<std::uint8_t> make_zip(const std::vector<ZipEntry>& entries) {
  std::vector<std::uint8_t> out(1 << 16);
  size_t used = 0;
  archive* writer = archive_write_new();
  archive_write_set_format_zip(writer);
  archive_write_open_memory(writer, out.data(), out.size(), &used);
  for (const ZipEntry& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.path.c_str());
    archive_entry_set_perm(entry, 0644);
    if (e.folder) {
      archive_entry_set_filetype(entry, AE_IFDIR);
    } else if (!e.link.empty()) {
      archive_entry_set_filetype(entry, AE_IFLNK);
      archive_entry_set_symlink(entry, e.link.c_str());
    } else {
      archive_entry_set_filetype(entry, AE_IFREG);
      archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
    }
    archive_write_header(writer, entry);
    if (!e.folder && e.link.empty()) {
      archive_write_data(writer, e.content.data(), e.content.size());
    }
    archive_entry_free(entry);
  }
  archive_write_close(writer);
  archive_write_free(writer);
  out.resize(used);
  return out;
}

}  // namespace telv_desktop_lib::testing
