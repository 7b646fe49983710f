/*
 * Collects the voices of successive render calls into a batch and mixes each batch on a worker
 * thread. The caller alone fills filling_, without a lock; HandOver swaps it with working_ while
 * the worker is idle, and Run owns working_ until it clears busy_. The public calls therefore have
 * to come from one thread at a time.
 */
#include "platform/devices/gf1/gf1_mix_thread.h"

#include <algorithm>

#include "platform/devices/gf1/gf1_mixer.h"

namespace pc {

namespace {

// About a second of sound per hand-over: few wake-ups, and little left to wait for at the end.
constexpr uint64_t kHandOverFrames = 32768;

}  // namespace

// thread_ is declared last in the class, so the mutex, the flags and output_ exist before Run
// starts using them.
Gf1MixThread::Gf1MixThread(const int8_t* memory, Gf1Sink* sink)
    : memory_(memory), sink_(sink), thread_([this] { Run(); }) {}

Gf1MixThread::~Gf1MixThread() {
  Finish();
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void Gf1MixThread::Render(const Gf1Voice* voices, unsigned count, uint64_t frames, bool running,
                          bool audible) {
  size_t first = filling_.voices.size();
  if (running) {
    for (unsigned n = 0; n < count; ++n) {
      if (Gf1Silent(voices[n])) continue;
      filling_.voices.push_back(voices[n]);
      filling_.numbers.push_back(uint8_t(n));
    }
  }
  unsigned kept = unsigned(filling_.voices.size() - first);
  // While samples are uploaded the chip renders between every few bytes, all voices silent:
  // such frames are kept as one run.
  if (kept == 0 && !filling_.jobs.empty() && filling_.jobs.back().kept == 0 &&
      filling_.jobs.back().count == count) {
    // Renders of 3 and 5 silent frames become one job of 8. The first one's running and audible
    // stand for both, as Run ignores them when kept is 0.
    filling_.jobs.back().frames += frames;
  } else {
    filling_.jobs.push_back(Job{frames, count, running, audible, first, kept});
    filling_.reads_memory |= kept != 0;
  }
  filling_.frames += frames;
  if (filling_.frames >= kHandOverFrames) HandOver();
}

void Gf1MixThread::MemoryChanging() {
  if (filling_.reads_memory || (handed_over_ && handed_over_reads_memory_)) Finish();
}

void Gf1MixThread::Finish() {
  HandOver();
  if (!handed_over_) return;
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return !busy_; });
  handed_over_ = false;
}

void Gf1MixThread::HandOver() {
  if (filling_.jobs.empty()) return;
  // Taken before the swap, which leaves the previous batch's flag in filling_.
  handed_over_reads_memory_ = filling_.reads_memory;
  {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return !busy_; });
    std::swap(filling_, working_);
    busy_ = true;
  }
  wake_.notify_one();
  handed_over_ = true;
  filling_.jobs.clear();
  filling_.voices.clear();
  filling_.numbers.clear();
  filling_.frames = 0;
  filling_.reads_memory = false;
}

void Gf1MixThread::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return busy_ || stop_; });
    // stop_ ends the loop only when busy_ is clear, so a batch handed over before the stop is
    // still mixed.
    if (!busy_) return;
    lock.unlock();
    for (const Job& job : working_.jobs) {
      // Make moves these copies on, so each block of a job starts where the one before it ended.
      Gf1Voice* voices = working_.voices.data() + job.first_voice;
      const uint8_t* numbers = working_.numbers.data() + job.first_voice;
      for (uint64_t left = job.frames; left > 0;) {
        size_t n = size_t(std::min<uint64_t>(left, kGf1BlockFrames));
        left -= n;
        // Silent frames are zeros, as the voices would have made them.
        bool sound = job.kept != 0;
        output_.Make(voices, job.kept, job.count, memory_, n, job.running && sound,
                     job.audible && sound, sink_, numbers);
      }
    }
    lock.lock();
    busy_ = false;
    done_.notify_one();
  }
}

}  // namespace pc
