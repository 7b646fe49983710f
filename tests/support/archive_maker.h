// Archives, compressed files and packed modules made at test time from the tests' songs:
// through libarchive's writer, and LHA, MMCMP and PowerPacker files written here (stored or
// all literals, no packing), which no writer on the machine makes.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/mod_writer.h"

namespace testarchive {

struct Item {
  std::string name;
  std::vector<uint8_t> bytes;
  std::string link_to;  // a symbolic link to this path instead of a file
};

// format, filter: libarchive's names ("zip", "7zip", "gnutar", "raw"; "gzip", "xz"; "none"
// for no filter).
// options as archive_write_set_options takes them; passphrase for encrypted zips.
inline bool Write(const std::filesystem::path& path, const char* format, const char* filter,
                  const std::vector<Item>& items, const char* options = nullptr,
                  const char* passphrase = nullptr) {
  archive* a = archive_write_new();
  bool ok = archive_write_set_format_by_name(a, format) == ARCHIVE_OK &&
            (std::strcmp(filter, "none") == 0 ||
             archive_write_add_filter_by_name(a, filter) == ARCHIVE_OK) &&
            (!options || archive_write_set_options(a, options) == ARCHIVE_OK) &&
            (!passphrase || archive_write_set_passphrase(a, passphrase) == ARCHIVE_OK) &&
            archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
  const bool opened = ok;
  for (const Item& item : items) {
    if (!ok) break;
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, item.name.c_str());
    archive_entry_set_mtime(e, 1000000000, 0);
    if (item.link_to.empty()) {
      archive_entry_set_filetype(e, AE_IFREG);
      archive_entry_set_perm(e, 0644);
      archive_entry_set_size(e, la_int64_t(item.bytes.size()));
    } else {
      archive_entry_set_filetype(e, AE_IFLNK);
      archive_entry_set_perm(e, 0777);
      archive_entry_set_symlink(e, item.link_to.c_str());
    }
    ok = archive_write_header(a, e) == ARCHIVE_OK;
    for (size_t at = 0; ok && at < item.bytes.size();) {
      la_ssize_t n = archive_write_data(a, item.bytes.data() + at, item.bytes.size() - at);
      ok = n > 0;
      at += ok ? size_t(n) : 0;
    }
    archive_entry_free(e);
  }
  ok = opened && archive_write_close(a) == ARCHIVE_OK && ok;
  archive_write_free(a);
  return ok;
}

inline void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, uint16_t(v));
  Put16(out, uint16_t(v >> 16));
}

// CRC-16 as LHA checks its files: polynomial A001h, reflected, from 0.
inline uint16_t Crc16(const std::vector<uint8_t>& bytes) {
  uint16_t crc = 0;
  for (uint8_t b : bytes) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = uint16_t(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
  }
  return crc;
}

// An LHA archive of level-0 headers, its files stored (method -lh0-).
inline std::vector<uint8_t> Lha(const std::vector<Item>& items) {
  std::vector<uint8_t> out;
  for (const Item& item : items) {
    std::vector<uint8_t> h;
    const char* method = "-lh0-";
    h.insert(h.end(), method, method + 5);
    Put32(h, uint32_t(item.bytes.size()));
    Put32(h, uint32_t(item.bytes.size()));
    Put32(h, 0x2A210000);  // a DOS time and date in 2001
    h.push_back(0x20);
    h.push_back(0);  // level 0
    h.push_back(uint8_t(item.name.size()));
    h.insert(h.end(), item.name.begin(), item.name.end());
    Put16(h, Crc16(item.bytes));
    uint8_t sum = 0;
    for (uint8_t b : h) sum = uint8_t(sum + b);
    out.push_back(uint8_t(h.size()));
    out.push_back(sum);
    out.insert(out.end(), h.begin(), h.end());
    out.insert(out.end(), item.bytes.begin(), item.bytes.end());
  }
  out.push_back(0);
  return out;
}

// A module in an MMCMP file of one block, stored unpacked, with its checksum.
inline std::vector<uint8_t> Mmcmp(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out = {'z', 'i', 'R', 'C', 'O', 'N', 'i', 'a'};
  Put16(out, 14);      // header size
  Put16(out, 0x1310);  // version
  Put16(out, 1);       // blocks
  Put32(out, uint32_t(bytes.size()));
  Put32(out, 24);  // the block table
  out.push_back(0);
  out.push_back(0);
  Put32(out, 28);  // the block
  uint32_t checksum = 0;
  for (uint8_t b : bytes) {
    checksum ^= b;
    checksum = checksum << 1 | checksum >> 31;
  }
  Put32(out, uint32_t(bytes.size()));
  Put32(out, uint32_t(bytes.size()));
  Put32(out, checksum);
  Put16(out, 1);  // sub-blocks
  Put16(out, 0);  // flags: stored
  Put16(out, 0);
  Put16(out, 0);
  Put32(out, 0);  // the sub-block: where it goes, how long
  Put32(out, uint32_t(bytes.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

// A module in a PowerPacker file of one run of literals. The unpacker reads bits from the
// end backwards, each 32-bit word from its lowest bit, and writes from the end backwards.
inline std::vector<uint8_t> PowerPacked(const std::vector<uint8_t>& bytes) {
  std::vector<bool> bits;  // in the order the unpacker takes them
  auto put = [&](uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bits.push_back((v >> i) & 1);
  };
  put(0, 1);  // literals follow
  size_t rest = bytes.size() - 1;
  for (; rest >= 3; rest -= 3) put(3, 2);
  put(uint32_t(rest), 2);
  for (size_t i = bytes.size(); i-- > 0;) put(bytes[i], 8);
  const auto skipped = uint32_t((32 - bits.size() % 32) % 32);
  bits.insert(bits.begin(), skipped, false);
  std::vector<uint32_t> words(bits.size() / 32, 0);
  for (size_t j = 0; j < bits.size(); ++j) {
    if (bits[j]) words[j / 32] |= 1u << (j % 32);
  }
  std::vector<uint8_t> out = {'P', 'P', '2', '0', 9, 10, 12, 13};
  auto put_be32 = [&](uint32_t v) {
    for (int b = 3; b >= 0; --b) out.push_back(uint8_t(v >> (8 * b)));
  };
  for (size_t k = words.size(); k-- > 0;) put_be32(words[k]);
  put_be32(uint32_t(bytes.size()) << 8 | skipped);
  return out;
}

}  // namespace testarchive
