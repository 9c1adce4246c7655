#include "update/zip_archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "update/archive_path.h"

namespace telv_desktop_lib {
namespace {

struct ArchiveFree {
  void operator()(archive* reader) const { archive_free(reader); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

Error archive_failure(archive* a) {
  const char* text = archive_error_string(a);
  return make_error(text != nullptr ? text : "the archive cannot be read");
}

// An entry's text in UTF-8, else as stored, else empty.
std::string entry_text(const char* utf8, const char* stored) {
  if (utf8 != nullptr) return utf8;
  return stored != nullptr ? stored : "";
}

// What an entry is when it is neither a file nor a folder, which is all an
// installer needs. A link is refused too, as a chain of links reaches past
// any test of one link's text.
std::optional<std::string_view> refused_kind(archive_entry* entry) {
  switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
    case AE_IFDIR:
      return std::nullopt;
    case AE_IFLNK:
      return "a link";
    case AE_IFCHR:
      return "a character device";
    case AE_IFBLK:
      return "a block device";
    case AE_IFSOCK:
      return "a socket";
    default:
      return "neither a file nor a folder";
  }
}

// Refuses an entry that leaves `folder` or is not a file or a folder. Points
// the entry into the folder.
Status place_entry(archive_entry* entry, const std::string& folder) {
  const std::string name =
      entry_text(archive_entry_pathname_utf8(entry), archive_entry_pathname(entry));
  if (name.empty() || !entry_stays_inside(name)) {
    return make_error("the archive entry " + name + " leaves the update folder");
  }
  if (const std::optional<std::string_view> kind = refused_kind(entry)) {
    return make_error("the archive entry " + name + " is " + std::string(*kind));
  }
  archive_entry_copy_pathname(entry, (folder + "/" + name).c_str());
  return {};
}

Status copy_data(archive* reader, archive* writer) {
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  for (;;) {
    int status = archive_read_data_block(reader, &block, &size, &offset);
    if (status == ARCHIVE_EOF) return {};
    if (status < ARCHIVE_WARN) return archive_failure(reader);
    if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN) {
      return archive_failure(writer);
    }
  }
}

}  // namespace

Status extract_zip(std::span<const std::uint8_t> bytes, const std::filesystem::path& folder) {
  ArchivePtr reader(archive_read_new());
  archive_read_support_format_zip(reader.get());
  if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    return archive_failure(reader.get());
  }
  ArchivePtr writer(archive_write_disk_new());
  // Entries are checked by name and kind before they are placed under the
  // folder's absolute path.
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS);
  const std::string root = folder.string();
  for (;;) {
    archive_entry* entry = nullptr;
    int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN) return archive_failure(reader.get());
    if (Status placed = place_entry(entry, root); !placed) return placed;
    if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) {
      return archive_failure(writer.get());
    }
    if (Status copied = copy_data(reader.get(), writer.get()); !copied) return copied;
    if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) {
      return archive_failure(writer.get());
    }
  }
  if (archive_write_close(writer.get()) != ARCHIVE_OK) return archive_failure(writer.get());
  return {};
}

}  // namespace telv_desktop_lib
