// libarchive, loaded when a file that may be an archive or a compressed file is first looked
// at: qvmod plays ordinary files without it.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <string>

namespace host {

// clang-format off
#define QVMOD_ARCHIVE_FUNCTIONS(X)   \
  X(archive_read_new)                \
  X(archive_read_free)               \
  X(archive_read_support_filter_all) \
  X(archive_read_support_format_all) \
  X(archive_read_support_format_raw) \
  X(archive_read_open_filename)      \
  X(archive_read_next_header)        \
  X(archive_read_data)               \
  X(archive_error_string)            \
  X(archive_format)                  \
  X(archive_filter_count)            \
  X(archive_entry_pathname)          \
  X(archive_entry_filetype)          \
  X(archive_entry_size)              \
  X(archive_entry_size_is_set)       \
  X(archive_entry_mtime)             \
  X(archive_entry_is_encrypted)      \
  X(archive_entry_hardlink)
// clang-format on

struct ArchiveLibrary {
#define QVMOD_ARCHIVE_MEMBER(name) decltype(&::name) name = nullptr;
  QVMOD_ARCHIVE_FUNCTIONS(QVMOD_ARCHIVE_MEMBER)
#undef QVMOD_ARCHIVE_MEMBER
};

// Loads the library on the first call; null, with the reason, when it cannot be loaded.
const ArchiveLibrary* LoadArchive(std::string& why);

}  // namespace host
