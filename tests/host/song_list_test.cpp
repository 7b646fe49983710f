/*
 * Checks how one entry of a song list is worked into the options and run context: a file fills in
 * the output names, a folder becomes the working directory.
 */
#include "host/app/song_list.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_files.h"

namespace host {
namespace {

// Each %n, even twice in one path, becomes the file name without folder and last extension, so
// the.last.mod gives the.last; an unset path stays empty.
TEST(SongList, EachSongNamesItsOwnOutputFiles) {
  Options options;
  options.wav_path = "out/%n.wav";
  options.dump_path = "%n/%n.txt";
  options.shots.push_back({0, "shot-%n.png"});
  options.video_path = "%n.mkv";
  options.flac_path = "%n%n.flac";
  RunContext context;
  ForListItem("music/the.last.mod", options, context);
  EXPECT_EQ(options.machine.args, std::vector<std::string>{"music/the.last.mod"});
  EXPECT_EQ(options.wav_path, "out/the.last.wav");
  EXPECT_EQ(options.dump_path, "the.last/the.last.txt");
  EXPECT_EQ(options.shots[0].path, "shot-the.last.png");
  EXPECT_EQ(options.video_path, "the.last.mkv");
  EXPECT_EQ(options.flac_path, "the.lastthe.last.flac");
  EXPECT_EQ(options.png_path, "");
  EXPECT_EQ(context.host_cwd, "");
}

// The folder must exist, and it is removed from the program's arguments.
TEST(SongList, AFolderStartsTheSelectorThere) {
  auto dir = testsupport::TestFilesDir() / "songs";
  std::filesystem::create_directories(dir);
  Options options;
  options.machine.args = {dir.string()};
  RunContext context;
  ForListItem(dir.string(), options, context);
  EXPECT_TRUE(options.machine.args.empty());
  EXPECT_EQ(context.host_cwd, dir.string());
}

}  // namespace
}  // namespace host
