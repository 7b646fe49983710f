/*
 * Keeps one line on standard error up to date while a song renders. Begin sets the song's fields,
 * draws once and starts a thread that redraws from an atomic counter, which the recording raises
 * through the pointer Begin returns. End stops and joins that thread before it writes the closing
 * line, so the two never write at once. The thread reads the song's fields without a lock of their
 * own, so they may change only while it is not running. Summary reports the totals End gathered.
 */
#include "host/run/render_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "host/files/wav_writer.h"
#include "host/run/progress_line.h"

namespace host {

namespace {

constexpr auto kRedrawPeriod = std::chrono::milliseconds(100);

// The columns a line may use, asked at every redraw, as the terminal may be resized while a
// song renders: all but two, where the terminal echoes Ctrl-C's "^C" without wrapping.
size_t LineColumns() {
  winsize size{};
  // 80 columns give 78; a failed query or a width of 2 or less gives 0, never a negative number
  // turned huge.
  return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 2 ? size.ws_col - 2 : 0;
}

void Write(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

RenderProgress::~RenderProgress() {
  // Destroying a thread that was not joined would end the process, so a song left without End is
  // closed here as stopped.
  if (active_) End(false, true);
}

bool RenderProgress::Shows(const Options& run) const {
  return shown_ && run.headless &&
         (!run.wav_path.empty() || !run.flac_path.empty() || !run.video_path.empty());
}

std::atomic<uint64_t>* RenderProgress::Begin(size_t number, const std::string& name,
                                             const Options& run) {
  if (!Shows(run)) return nullptr;
  active_ = true;
  number_ = number;
  name_ = name.empty() ? "the file selector" : name;
  files_.clear();
  for (const std::string* path : {&run.wav_path, &run.flac_path, &run.video_path}) {
    if (!path->empty() && *path != kStandardOutput) files_.push_back(*path);
  }
  limit_.reset();
  if (run.has_time_limit) limit_ = pc::ToSeconds(run.time_limit);
  // One counter serves all songs, so it is zeroed before the thread and the next recording use it.
  periods_.store(0);
  started_ = Wall::now();
  stop_ = false;
  Draw();
  thread_ = std::thread([this] { Run(); });
  return &periods_;
}

void RenderProgress::End(bool failed, bool stopped) {
  if (!active_) return;
  active_ = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, so the thread cannot miss the wake between testing stop_ and going to
    // sleep.
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
  const double recorded = Recorded();
  if (failed) {
    // A failed song adds nothing to the total of sound; a stopped one counts as rendered with what
    // it recorded.
    ++failed_;
    Write("\r\x1b[K");  // the failure's own line comes here
    return;
  }
  ++rendered_;
  total_recorded_ += recorded;
  const std::string result =
      stopped ? "stopped at " + ClockText(recorded) : FinishedLine(recorded, WallSeconds());
  Write("\r" + Label() + name_ + "  " + result + "\x1b[K\n");
}

void RenderProgress::Summary() {
  if (!shown_ || rendered_ + failed_ < 2) return;
  const double wall = std::chrono::duration<double>(Wall::now() - list_started_).count();
  char tail[64];
  std::snprintf(tail, sizeof tail, " in %.1f s", wall);
  Write("qvmod: " + std::to_string(rendered_) + " rendered, " + std::to_string(failed_) +
        " failed, " + ClockText(total_recorded_) + " of sound" + tail + "\n");
}

// 44100 frames of 14 voices add 617400 periods, which is one second.
double RenderProgress::Recorded() const { return double(periods_.load()) / pc::kGf1VoiceHz; }

double RenderProgress::WallSeconds() const {
  return std::chrono::duration<double>(Wall::now() - started_).count();
}

std::string RenderProgress::Label() const {
  return "[" + std::to_string(number_) + "/" + std::to_string(songs_) + "] ";
}

void RenderProgress::Draw() {
  RecordingState state;
  state.recorded = Recorded();
  state.limit = limit_;
  state.wall = WallSeconds();
  for (const std::string& file : files_) {
    // The error code form does not throw: a file not there yet counts as nothing, where an
    // exception would end the process from this thread.
    std::error_code ec;
    const uintmax_t bytes = std::filesystem::file_size(file, ec);
    if (!ec) state.file_bytes += bytes;
  }
  Write("\r" + FitToWidth(Label(), name_, ProgressLine(state), LineColumns()) + "\x1b[K");
}

void RenderProgress::Run() {
  // The lock is let go only while waiting, so End cannot set stop_ in the middle of a Draw.
  std::unique_lock<std::mutex> lock(mutex_);
  while (!wake_.wait_for(lock, kRedrawPeriod, [this] { return stop_; })) Draw();
}

}  // namespace host
