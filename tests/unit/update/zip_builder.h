#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace telv_desktop_lib::testing {

struct ZipEntry {
  std::string path;
  std::string content;    // a file's bytes
  std::string link = {};  // a symbolic link's target, when set
  bool folder = false;    // a folder entry
  // Another Unix file type (AE_IFCHR, AE_IFIFO...), when set. The ZIP writer
  // refuses such entries, so it is written into the central directory.
  unsigned kind = 0;
};

// Gives the `index`th entry of the central directory the file type `kind`.
inline void set_kind(std::vector<std::uint8_t>& zip, std::size_t index, unsigned kind) {
  const auto read = [&](std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;) value = value << 8 | zip[at + i];
    return value;
  };
  const std::uint8_t end_signature[] = {'P', 'K', 5, 6};
  std::size_t end = zip.size() - sizeof end_signature;
  while (std::memcmp(&zip[end], end_signature, sizeof end_signature) != 0) --end;
  std::size_t record = read(end + 16, 4);
  for (std::size_t i = 0; i < index; ++i) {
    record += 46 + read(record + 28, 2) + read(record + 30, 2) + read(record + 32, 2);
  }
  // The Unix mode is the high half of the external attributes.
  const std::uint32_t mode = (read(record + 40, 2) & 07777) | kind;
  zip[record + 40] = static_cast<std::uint8_t>(mode);
  zip[record + 41] = static_cast<std::uint8_t>(mode >> 8);
}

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
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].kind != 0) set_kind(out, i, entries[i].kind);
  }
  return out;
}

}  // namespace telv_desktop_lib::testing
