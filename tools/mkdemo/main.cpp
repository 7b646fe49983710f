// Writes the demo song: mkdemo OUTPUT.MOD
#include <cstdio>
#include <fstream>

#include "mod_file.h"
#include "tune.h"

// The length is checked before the output is opened, because opening truncates an existing file. A
// song that does not end yields -1 and fails the same range test.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdemo OUTPUT.MOD\n");
    return 2;
  }
  mkdemo::Song song = mkdemo::ComposeDemo();
  double seconds = mkdemo::PlayLength(song);
  if (seconds < 55 || seconds > 65) {
    std::fprintf(stderr, "mkdemo: the song plays %.1f s, not about a minute\n", seconds);
    return 1;
  }
  std::vector<uint8_t> bytes = mkdemo::ModFile(song);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // A failed open also leaves the stream in a failed state, so this one test covers both.
  if (!out) {
    std::fprintf(stderr, "mkdemo: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("mkdemo: %s, %zu bytes, plays %.1f s\n", argv[1], bytes.size(), seconds);
  return 0;
}
