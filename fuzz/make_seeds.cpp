// Writes the generated seeds of the fuzz targets, one folder per target: the demo song
// and songs of the MOD writer, the built resource library and small ones, PSF fonts.
// Usage: make_seeds OUT_DIR BUILD_DIR
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "seed_songs.h"
#include "support/archive_maker.h"
#include "support/qvl_writer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

void Write(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  testmod::WriteFile(path, bytes);
}

// A picture of w x h pixels with a run-length coded gradient.
Bytes SmallPicture(int16_t w, int16_t h, bool with_palette) {
  Bytes pixels;
  // Each value lasts three pixels, which gives the encoder runs to code: pixels 0 to 2 are 0,
  // pixels 3 to 5 are 1. The byte would wrap at pixel 768; the largest picture here has 640.
  for (int i = 0; i < w * h; ++i) pixels.push_back(uint8_t(i / 3));
  Bytes palette(800, 0);
  // 768 bytes make 256 colours of three components, each held to 0..63, the range of a VGA DAC.
  // The 32 bytes after them stay zero.
  for (size_t i = 0; i < 768; ++i) palette[i] = uint8_t(i % 64);
  // The corners are inclusive: a picture of 32 x 20 ends at (31, 19).
  return qvl::Picture(0, 0, int16_t(w - 1), int16_t(h - 1), qvl::Encode(pixels),
                      with_palette ? &palette : nullptr);
}

// The folder out must exist already, because copy_file does not create it; main makes it before
// the call.
void LibrarySeeds(const fs::path& out, const fs::path& build) {
  fs::copy_file(build / "QVMOD.QVL", out / "built.qvl", fs::copy_options::overwrite_existing);
  std::vector<qvl::Entry> entries = {{"SCOPES.PFM", SmallPicture(32, 20, true)},
                                     {"SPECTRUM.PFM", SmallPicture(4, 4, true)},
                                     {"QUORV.PFB", SmallPicture(40, 8, false)}};
  for (const char* colour : {"BLUE", "GREEN", "RED", "YEL"}) {
    for (int k = 1; k <= 7; ++k)
      entries.push_back({colour + std::to_string(k) + ".PFB", SmallPicture(8, 8, false)});
  }
  Write(out / "small.qvl", qvl::Library(entries).Build());
  Write(out / "one_entry.qvl", qvl::Library({entries[0]}).Build());
}

// 256 glyphs of 8 x 16, each row the glyph's number turned by the row.
Bytes Glyphs() {
  Bytes g;
  for (int c = 0; c < 256; ++c) {
    // Rotates the byte left by r % 8: glyph 81h in row 1 gives 102h | 01h, cut to 03h. In row 0
    // the right shift by 8 yields 0, so the row is the glyph's number itself.
    for (int r = 0; r < 16; ++r) g.push_back(uint8_t(c << (r % 8) | c >> (8 - r % 8)));
  }
  return g;
}

void FontSeeds(const fs::path& out) {
  // PSF1 header: two magic bytes, the mode whose bit 02h announces a Unicode table, and 16 bytes
  // per glyph.
  Bytes psf1 = {0x36, 0x04, 0x02, 16};
  Bytes glyphs = Glyphs();
  psf1.insert(psf1.end(), glyphs.begin(), glyphs.end());
  for (int c = 0; c < 256; ++c) {  // each glyph its Latin-1 character, then the end mark
    psf1.insert(psf1.end(), {uint8_t(c), 0, 0xFF, 0xFF});
  }
  Write(out / "psf1.psf", psf1);

  Bytes psf2 = {0x72, 0xB5, 0x4A, 0x86};
  // The rest of the PSF2 header: version, header size, the Unicode table flag, glyph count, bytes
  // per glyph, height and width. Seven fields of 4 bytes after the 4 magic bytes make the 32 given
  // as the header size.
  for (uint32_t v : {0u, 32u, 1u, 256u, 16u, 16u, 8u}) qvl::Put32(psf2, int32_t(v));
  psf2.insert(psf2.end(), glyphs.begin(), glyphs.end());
  for (int c = 0; c < 256; ++c) {  // UTF-8 characters; a sequence after FEh
    if (c < 0x80) {
      psf2.push_back(uint8_t(c));
    } else {
      // Two bytes are enough up to FFh: E9h becomes C3h A9h.
      psf2.insert(psf2.end(), {uint8_t(0xC0 | c >> 6), uint8_t(0x80 | (c & 0x3F))});
    }
    // Glyph 'A' also stands for the sequence of A and the combining ring U+030A, whose UTF-8 form
    // is CCh 8Ah.
    if (c == 'A') psf2.insert(psf2.end(), {0xFE, 'A', 0xCC, 0x8A});
    psf2.push_back(0xFF);
  }
  Write(out / "psf2.psf", psf2);

  // gzopen creates no folders; the Write calls above have made this one.
  const std::string gz = (out / "psf1.psf.gz").string();
  gzFile f = gzopen(gz.c_str(), "wb");
  gzwrite(f, psf1.data(), unsigned(psf1.size()));
  gzclose(f);
}

// The archive target's first byte names the kind: see kNames there.
void ArchiveSeeds(const fs::path& out) {
  fs::create_directories(out);
  const Bytes song = fuzzseeds::LoopingSong(4).Bytes();
  const std::vector<testarchive::Item> items = {{"a.mod", song, ""}, {"sub/b.mod", song, ""}};
  // Puts the kind byte before the made file, stores the result in out under the same name and
  // removes the original. The kind must stay the index of the matching name in kNames, so
  // reordering that list means changing the numbers below.
  auto with_kind = [&](uint8_t kind, const fs::path& made) {
    Bytes bytes = {kind};
    std::ifstream in(made, std::ios::binary);
    bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    Write(out / made.filename(), bytes);
    fs::remove(made);
  };
  const fs::path scratch = out / "made";
  fs::create_directories(scratch);
  testarchive::Write(scratch / "zip", "zip", "none", items);
  with_kind(0, scratch / "zip");
  testarchive::Write(scratch / "tar", "gnutar", "none", items);
  with_kind(1, scratch / "tar");
  testarchive::Write(scratch / "7z", "7zip", "none", items);
  with_kind(2, scratch / "7z");
  testmod::WriteFile(scratch / "lha", testarchive::Lha(items));
  with_kind(3, scratch / "lha");
  // The raw format holds a single file without a member list, so only the first item goes in.
  testarchive::Write(scratch / "gz", "raw", "gzip", {items[0]});
  with_kind(5, scratch / "gz");
  testarchive::Write(scratch / "xz", "raw", "xz", {items[0]});
  with_kind(6, scratch / "xz");
  testmod::WriteFile(scratch / "mmcmp", testarchive::Mmcmp(song));
  with_kind(8, scratch / "mmcmp");
  fs::remove_all(scratch);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const fs::path out = argv[1], build = argv[2];
  fs::create_directories(out / "mod_play");
  fs::copy_file(build / "DEMO.MOD", out / "mod_play" / "demo.mod",
                fs::copy_options::overwrite_existing);
  for (const auto& [name, bytes] : fuzzseeds::SongSeeds()) Write(out / "mod_play" / name, bytes);
  fs::create_directories(out / "library");
  LibrarySeeds(out / "library", build);
  FontSeeds(out / "font");
  ArchiveSeeds(out / "archive");
  return 0;
}
