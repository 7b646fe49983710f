// --video, read back with FFmpeg's own decoders: the frames and sound a run should make,
// pixel for pixel against --shot, and the files the failures leave.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "host/video/video_canvas.h"
#include "host/video/yuv_frame.h"
#include "support/qvmod_run.h"
#include "support/shell.h"

#if QVMOD_HAVE_VIDEO
#include "host/screen/console_font.h"
#include "host/screen/cp437.h"
#include "host/screen/terminal_frame.h"
#include "host/terminal/terminal_display.h"
#include "host/video/video_recorder.h"
#include "platform/devices/vga.h"
#include "support/video_decode.h"
#endif

namespace {

namespace fs = std::filesystem;

// BT.601 in studio range: each pixel's luma, each 2 x 2 block's mean chroma; a second frame
// makes again only the rows that changed, and the odd last column and row stand alone.
TEST(YuvFrame, ColoursLumaAndMeanChromaOfEachBlock) {
  struct Yuv {
    int y, u, v;
  };
  const struct {
    // Luma is 16 + 65.481 R + 128.553 G + 24.966 B with each colour taken from 0 to 1, rounded to
    // the nearest whole number. 0xFFAA5500 has R at 2/3 and G at 1/3, so its luma is 16 + 43.65 +
    // 42.85 = 102.51, which gives 103.
    uint32_t argb;
    Yuv yuv;
  } kColours[] = {{0xFF000000, {16, 128, 128}}, {0xFFFFFFFF, {235, 128, 128}},
                  {0xFFFF0000, {81, 90, 240}},  {0xFF00FF00, {145, 54, 34}},
                  {0xFF0000FF, {41, 240, 110}}, {0xFFAA5500, {103, 78, 171}}};
  for (const auto& c : kColours) {
    SCOPED_TRACE(c.argb);
    // Four equal pixels make one chroma block, so its mean is the colour's own chroma and the
    // table can hold that value directly.
    const std::vector<uint32_t> px(4, c.argb);
    uint8_t y[4], u, v;
    uint8_t* planes[3] = {y, &u, &v};
    const int strides[3] = {2, 1, 1};
    host::YuvFrame f;
    f.Convert(px.data(), 2, 2, planes, strides);
    for (uint8_t l : y) EXPECT_EQ(l, c.yuv.y);
    EXPECT_EQ(u, c.yuv.u);
    EXPECT_EQ(v, c.yuv.v);
  }
  // 3 x 3: a block of red, white, black, blue; the last column and row on their own.
  std::vector<uint32_t> px = {0xFFFF0000, 0xFFFFFFFF, 0xFF00FF00,  //
                              0xFF000000, 0xFF0000FF, 0xFF00FF00,  //
                              0xFFFFFFFF, 0xFFFFFFFF, 0xFF0000FF};
  // Three pixels a side need two chroma samples a side: index 1 is the last column's pair (both
  // green), 2 the last row's pair (both white) and 3 the blue corner pixel alone.
  uint8_t y[9] = {}, u[4] = {}, v[4] = {};
  uint8_t* planes[3] = {y, u, v};
  const int strides[3] = {3, 2, 2};
  host::YuvFrame f;
  f.Convert(px.data(), 3, 3, planes, strides);
  EXPECT_EQ(std::vector<int>(y, y + 9),
            (std::vector<int>{81, 235, 145, 16, 41, 145, 235, 235, 41}));
  EXPECT_EQ(u[0], 147);  // (90.20 + 128 + 128 + 240) / 4
  EXPECT_EQ(v[0], 151);  // (240 + 128 + 128 + 109.79) / 4
  EXPECT_EQ(u[1], 54);
  EXPECT_EQ(u[2], 128);
  EXPECT_EQ(u[3], 240);
  // The next frame: its last row changes, and the planes keep the rest as they are.
  y[0] = 0;
  px[6] = 0xFF000000;
  f.Convert(px.data(), 3, 3, planes, strides);
  // The 0 written into the plane by hand is a luma that studio range does not give, black being
  // 16. It is still there, so row 0 was not converted again; a new conversion would have put 81
  // back.
  EXPECT_EQ(y[0], 0);
  EXPECT_EQ(y[6], 16);
  // Black and white share chroma 128, so this block keeps its value although one of its two pixels
  // went from white to black.
  EXPECT_EQ(u[2], 128);
  EXPECT_EQ(y[7], 235);
}

TEST(VideoCanvas, EachModeIsScaledByWholePixelsOrShrunkToFitAndCentred) {
  // The scale is the largest whole number that fits both ways: 320 x 200 in 1920 x 1080 allows 6
  // across but 5 down, so it is drawn at 1600 x 1000 with margins of 160 and 40. A screen larger
  // than the frame is shrunk in proportion and rounded down: 720 x 400 in 640 x 400 becomes 640 x
  // 355, with (400 - 355) / 2 = 22 lines above it.
  const struct {
    int screen_w, screen_h, frame_w, frame_h;
    host::Placement expected;
  } kCases[] = {
      {320, 200, 1280, 800, {0, 0, 1280, 800}},      {720, 400, 1280, 800, {280, 200, 720, 400}},
      {320, 200, 720, 400, {40, 0, 640, 400}},       {720, 400, 640, 400, {0, 22, 640, 355}},
      {320, 200, 1920, 1080, {160, 40, 1600, 1000}},
  };
  for (const auto& c : kCases) {
    host::Placement p = host::PlaceScreen(c.screen_w, c.screen_h, c.frame_w, c.frame_h);
    EXPECT_EQ(std::vector<int>({p.x, p.y, p.width, p.height}),
              std::vector<int>({c.expected.x, c.expected.y, c.expected.width, c.expected.height}))
        << c.screen_w << "x" << c.screen_h << " in " << c.frame_w << "x" << c.frame_h;
  }
}

#if QVMOD_HAVE_VIDEO

const std::string kSong = std::string(QVMOD_BUILD_DIR) + "/DEMO.MOD";

// Each test works in a folder named after itself, so tests running at the same time do not share
// files. Where the FFmpeg libraries cannot be loaded, the skip in SetUp() keeps the test body from
// running, and dir_ stays empty.
class Video : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!host::LoadFfmpeg(why))
      GTEST_SKIP() << "FFmpeg's libraries are not installed, no video to test: " << why;
    dir_ = qvrun::FreshFolder(std::string("video_") +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  std::string File(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// The frames and the sound fill the run's virtual time, to a frame.
void ExpectLength(const videotest::Decoded& d, pc::Time end, double fps) {
  // A frame that has begun counts as a whole one, hence the rounding up. An end at 6.5 s with 10
  // frames a second asks for 65 frames, give or take one, and the sound may be off by the length
  // of one frame, a tenth of a second.
  double seconds = pc::ToSeconds(end);
  EXPECT_NEAR(double(d.pictures), std::ceil(seconds * fps), 1.0);
  EXPECT_EQ(d.sample_rate, host::kVideoSoundRate);
  EXPECT_NEAR(double(d.sound_frames), seconds * host::kVideoSoundRate, host::kVideoSoundRate / fps);
}

TEST_F(Video, EachContainerHoldsItsCodecsAtTheVgaRateWithTheSoundAt48kHz) {
  // The WebM case is 804 lines high because 4:3 of that is a whole 1072 pixels; 800 lines would
  // need a display width of 1066.67, which cannot be stored exactly.
  const struct {
    const char* name;
    const char *video, *audio;
    int height;
  } kCases[] = {{"a.mkv", "h264", "flac", 800},
                {"a.mp4", "h264", "aac", 800},
                {"a.webm", "vp9", "opus", 804}};
  // Lines per second over lines per frame gives the refresh rate, the video's frame rate when no
  // --video-fps is given.
  const double vga_hz = double(pc::kLineHz) / pc::kFrameLines;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    qvrun::Run run;
    run.words = {"--time-limit", "1.5", "--whole-run", "--video", File(c.name), kSong};
    host::RunResult r = run.Go();
    // The virtual clock still stands where the run ended, so it is read before the next case
    // starts another run.
    pc::Time end = pc::Now();
    EXPECT_EQ(r.exit_code, 255) << r.stderr_text;
    videotest::Decoded d = videotest::Decode(File(c.name));
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.video_codec, c.video);
    EXPECT_EQ(d.audio_codec, c.audio);
    EXPECT_EQ(d.width, 1280);
    EXPECT_EQ(d.height, c.height);
    // Shown as 4:3 exactly, which WebM keeps as a display width in whole pixels.
    EXPECT_EQ(int64_t(d.pixel_aspect.num) * 1280 * 3, int64_t(d.pixel_aspect.den) * c.height * 4);
    if (std::string(c.audio) == "flac") {
      ExpectLength(d, end, vga_hz);
    } else {
      // Lossy sound starts with the encoder's priming; the pictures still count true.
      EXPECT_NEAR(double(d.pictures), std::ceil(pc::ToSeconds(end) * vga_hz), 1.0);
    }
  }
}

// A song from the command line: the picture and the sound begin at its first row, where
// its WAV does.
TEST_F(Video, PictureAndSoundStartAtTheSongsFirstRow) {
  // The card's true rate at 32 voices is 19293.75 Hz. The WAV header can hold only a whole number,
  // so lengths are worked out from this value instead.
  const double vga_hz = double(pc::kLineHz) / pc::kFrameLines, card_hz = 617400.0 / 32;
  double seconds[2] = {}, wav_seconds[2] = {};
  videotest::Decoded decoded[2];
  // The same song runs twice: index 0 starts at the first row, index 1 has --whole-run and keeps
  // the start-up as well. What the second has more of is the part the first leaves out.
  for (int whole = 0; whole < 2; ++whole) {
    const std::string wav = File("a" + std::to_string(whole) + ".wav"),
                      mkv = File("a" + std::to_string(whole) + ".mkv");
    qvrun::Run run;
    run.words = {"--time-limit", "3", "--wav", wav, "--video", mkv, kSong};
    if (whole) run.words.insert(run.words.begin(), "--whole-run");
    host::RunResult r = run.Go();
    ASSERT_EQ(r.exit_code, 255) << r.stderr_text;
    seconds[whole] = pc::ToSeconds(pc::Now());
    // The WAV has a 44-byte header and then 4 bytes a frame, two channels of 16 bits.
    wav_seconds[whole] = double(fs::file_size(wav) - 44) / 4 / card_hz;
    decoded[whole] = videotest::Decode(mkv);
    ASSERT_TRUE(decoded[whole].ok) << decoded[whole].error;
  }
  // The whole run's WAV must cover all of the virtual time, or the difference taken next would not
  // be the length of the start-up.
  EXPECT_NEAR(wav_seconds[1], seconds[1], 0.001);
  const double lead = wav_seconds[1] - wav_seconds[0];
  EXPECT_GT(lead, 0.2) << "the start-up";
  EXPECT_NEAR(double(decoded[0].pictures), std::ceil((seconds[0] - lead) * vga_hz), 1.0);
  EXPECT_NEAR(double(decoded[0].sound_frames), wav_seconds[0] * host::kVideoSoundRate,
              host::kVideoSoundRate / vga_hz);
  // The pictures must lose the same stretch as the sound; if only one of them were cut, the two
  // would be out of step from the first frame.
  EXPECT_NEAR(double(decoded[1].pictures - decoded[0].pictures), lead * vga_hz, 1.0);
}

// What a text dump is combined with to rebuild the picture: the 16 text colours as opaque ARGB and
// the cursor's state, both taken at the time of the shot. The cursor starts as shown, so a probe
// that never ran fails the test's check for a hidden one.
struct TextProbe {
  uint32_t colours[16] = {};
  bool cursor = true;
};

// The frame the text screen of a --shot dump makes: the font's glyphs in 9-pixel cells, in
// the text colours, centred at its own size in the default frame.
std::vector<uint32_t> FrameOfDump(const qvrun::Screen& dump, const TextProbe& probe, pc::Time at) {
  host::Font font;
  std::string error;
  EXPECT_TRUE(host::LoadFont(host::Options().font_path, font, error)) << error;
  std::vector<uint32_t> frame(1280 * 800, 0xFF000000u);
  // Blinking characters show in the even half periods, counted from time zero, and take the
  // background colour in the odd ones.
  bool blink_on = at / host::kBlinkHalfPeriod % 2 == 0;
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      // The dump holds Unicode characters, so the font's code is found by searching the code page
      // upwards. The first match wins, and a character that is not found ends as code 255.
      char32_t ch = dump.text[size_t(row)][size_t(col)];
      uint8_t code = 0;
      while (code < 255 && host::kCp437[code] != ch) ++code;
      uint8_t attr = dump.attr[size_t(row)][size_t(col)];
      // Attribute bits 4 to 6 are the background and bit 7 is blink, not a bright background: 0x9F
      // is colour 15 on colour 1, blinking.
      uint32_t bg = probe.colours[(attr >> 4) & 7];
      uint32_t fg = (attr & 0x80) && !blink_on ? bg : probe.colours[attr & 15];
      for (int line = 0; line < 16; ++line) {
        uint8_t bits = font.glyphs[code][size_t(line)];
        // The font is 8 pixels wide. The ninth column repeats the eighth for codes 0xC0 to 0xDF,
        // so that horizontal box lines join up, and is background for the others.
        for (int x = 0; x < 9; ++x) {
          bool on = x < 8 ? bits & (0x80 >> x) : code >= 0xC0 && code <= 0xDF && (bits & 1);
          // The margins are (1280 - 80 * 9) / 2 = 280 and (800 - 25 * 16) / 2 = 200, so the cell
          // at row 1, column 2 starts at x 298, y 216.
          frame[size_t((200 + row * 16 + line) * 1280 + 280 + col * 9 + x)] = on ? fg : bg;
        }
      }
    }
  }
  return frame;
}

// 320 x 200 four times over fills the default frame.
std::vector<uint32_t> FrameOfPicture(const std::vector<uint32_t>& picture) {
  std::vector<uint32_t> frame(1280 * 800);
  for (int y = 0; y < 800; ++y) {
    for (int x = 0; x < 1280; ++x)
      frame[size_t(y * 1280 + x)] = picture[size_t(y / 4 * 320 + x / 4)];
  }
  return frame;
}

// Counts the pixels whose colours differ, with alpha forced to opaque on both sides so that it
// plays no part. Frames of unequal size give the larger size, which is never 0, so they cannot
// pass as equal.
size_t Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += (a[i] | 0xFF000000u) != (b[i] | 0xFF000000u);
  return n;
}

TEST_F(Video, LosslessFramesAreTheShotsOfTheirTimeAcrossAModeChange) {
  // Ten frames a second: frame 20 is at 2 s in the text view, frame 60 at 6 s in the
  // oscilloscope view, where the shots are taken.
  qvrun::Run run;
  // Enter at 3 s falls between the two shots and changes the view, so one file holds frames from
  // both screen modes.
  run.words = {"--time-limit", "6.5",
               "--whole-run",  "--keys",
               "3:Enter",      "--video-fps",
               "10",           "--video-lossless",
               "--shot",       "2:" + File("text.dump"),
               "--shot",       "6:" + File("scopes.png"),
               "--video",      File("a.mkv"),
               kSong};
  TextProbe probe;
  // The expected frame needs the text colours, so they are read from the VGA by an event at 2 s,
  // the time of the first shot. The event holds a reference to probe, which must outlive the run.
  run.before = [&probe] {
    pc::ScheduleAt(pc::Seconds(2), [&probe] {
      for (uint8_t c = 0; c < 16; ++c)
        probe.colours[c] = 0xFF000000u | host::ToRgb(pc::TheVga().TextColour(c));
      probe.cursor = pc::TheVga().CursorShown();
    });
  };
  host::RunResult r = run.Go();
  pc::Time end = pc::Now();
  ASSERT_EQ(r.exit_code, 255) << r.stderr_text;

  videotest::Decoded d = videotest::Decode(File("a.mkv"), {20, 60});
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.video_codec, "ffv1");
  // The screen goes from 720 x 400 to 320 x 200 on the way, but the coded frames must keep one
  // size.
  EXPECT_TRUE(d.sizes_steady);
  ExpectLength(d, end, 10);
  ASSERT_EQ(d.kept.size(), 2u);

  qvrun::Screen dump = qvrun::ReadDump(File("text.dump"));
  ASSERT_TRUE(dump.Valid());
  ASSERT_FALSE(probe.cursor);  // a cursor would be drawn too
  EXPECT_EQ(Differences(d.kept[0], FrameOfDump(dump, probe, pc::Seconds(2))), 0u);

  videotest::Decoded png = videotest::Decode(File("scopes.png"), {0});
  ASSERT_EQ(png.kept.size(), 1u);
  // FrameOfPicture() steps through its input in rows of 320 pixels, so another width would be read
  // at the wrong places.
  ASSERT_EQ(png.width, 320);
  EXPECT_EQ(Differences(d.kept[1], FrameOfPicture(png.kept[0])), 0u);
}

TEST_F(Video, RefusalsGiveOneLineAndExitCode2) {
  // Each case breaks one rule: an unknown ending, a folder that does not exist, lossless in a
  // container other than Matroska, an odd width. The whole error text is compared, so a second
  // line would fail the test too.
  const struct {
    std::vector<std::string> words;
    std::string message;
  } kCases[] = {
      {{"--video", File("a.avi")},
       "qvmod: --video: bad value '" + File("a.avi") +
           "' (expected a file name ending in '.mkv', '.mp4' or '.webm')\n"},
      {{"--video", File("none/a.mkv")},
       "qvmod: --video: cannot create '" + File("none/a.mkv") + "': No such file or directory\n"},
      {{"--video-lossless", "--video", File("a.mp4")},
       "qvmod: --video: a lossless video needs a '.mkv' file, not '" + File("a.mp4") + "'\n"},
      {{"--video-size", "641x400", "--video", File("a.mkv")},
       "qvmod: --video-size: bad value '641x400' (expected WIDTHxHEIGHT, even numbers from 16 to "
       "7680)\n"},
  };
  for (const auto& c : kCases) {
    qvrun::Run run;
    run.words = c.words;
    run.words.push_back(kSong);
    host::RunResult r = run.Go();
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.stderr_text, c.message);
  }
}

TEST_F(Video, AnEncoderMissingFromTheLibrariesIsNamedAndNoFileIsMade) {
  // Everything but the video encoder's name is usable, so the refusal can come only from looking
  // that encoder up.
  const host::VideoFormat kNoSuchCodec{".mkv",     "matroska", "no-such-encoder", nullptr, "flac",
                                       "Matroska", false};
  host::VideoSettings settings;
  settings.path = File("a.mkv");
  settings.format = &kNoSuchCodec;
  settings.width = 320;
  settings.height = 200;
  settings.frame_rate = {10, 1};
  settings.pixel_aspect = {5, 6};
  settings.sample_rate = host::kVideoSoundRate;
  std::string error;
  EXPECT_EQ(host::VideoEncoder::Open(settings, error), nullptr);
  EXPECT_EQ(error, "the installed libavcodec has no no-such-encoder encoder (for Matroska)");
  EXPECT_FALSE(fs::exists(settings.path));
}

// Ignoring XFSZ, which the program inherits from the shell, makes a write past the limit return an
// error instead of killing the process. Shells count the limit in blocks of 512 or 1024 bytes; the
// size check at the end uses the larger, 256 * 1024, and so holds for both.
TEST_F(Video, AFullDiskEndsTheRunWithExitCode1AndLeavesAReadableFile) {
  // A file size limit stands in for the full disk: writes past it fail as they would.
  std::string command = "cd " + dir_.string() + " && trap '' XFSZ && ulimit -f 256 && " +
                        std::string(QVMOD_BUILD_DIR) +
                        "/qvmod --headless --time-limit 60 --video-lossless --video-size 640x400 " +
                        "--video a.mkv " + kSong + " 2>err.txt >/dev/null; echo $?";
  EXPECT_EQ(testsupport::Shell(command), "1\n");
  std::string err = testsupport::Shell("cat " + File("err.txt"));
  // A result of 0 from rfind() searching at position 0 means the text starts with this message;
  // more may follow it.
  EXPECT_EQ(err.rfind("qvmod: --video: cannot write 'a.mkv': File too large", 0), 0u) << err;
  videotest::Decoded d = videotest::Decode(File("a.mkv"));
  EXPECT_EQ(d.video_codec, "ffv1");
  EXPECT_TRUE(d.ok) << d.error;
  EXPECT_GT(d.pictures, 0);
  EXPECT_LE(fs::file_size(File("a.mkv")), 256u * 1024);
}

#else

// Without the headers the tests of YuvFrame and the canvas still run, and this one shows in the
// results that the others were left out.
TEST(Video, NeedsABuildWithFfmpegsHeaders) { GTEST_SKIP() << "this build has no --video"; }

#endif

}  // namespace
