/*
 * Moves the mixing of GF1 voices to a worker thread, in batches. The calling thread collects jobs
 * in filling_, and HandOver swaps them with working_, which belongs to the worker while busy_ is
 * set. That leaves at most one batch in work and one being filled, and the jobs run in the order
 * of the Render calls.
 */
#include "platform/gf1_mix_thread.h"

#include <algorithm>

namespace pc {

namespace {

// About a second of sound per hand-over: few wake-ups, and little left to wait for at the end.
constexpr uint64_t kHandOverFrames = 32768;

}  // namespace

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
  // The job keeps an index into the voices and not a pointer, as the vector may move when it
  // grows. Two calls of 20000 frames go over together, since only the second brings the sum to
  // 32768.
  filling_.jobs.push_back(Job{frames, count, running, audible, filling_.voices.size()});
  filling_.voices.insert(filling_.voices.end(), voices, voices + count);
  filling_.frames += frames;
  if (filling_.frames >= kHandOverFrames) HandOver();
}

// On return the worker is idle and all jobs rendered so far are done.
void Gf1MixThread::Finish() {
  HandOver();
  if (!handed_over_) return;
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return !busy_; });
  handed_over_ = false;
}

void Gf1MixThread::HandOver() {
  if (filling_.jobs.empty()) return;
  {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return !busy_; });
    std::swap(filling_, working_);
    busy_ = true;
  }
  // The worker reads only working_, so filling_ can be emptied without the lock.
  wake_.notify_one();
  handed_over_ = true;
  filling_.jobs.clear();
  filling_.voices.clear();
  filling_.frames = 0;
}

void Gf1MixThread::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return busy_ || stop_; });
    // busy_ is tested before stop_ counts, so a batch handed over before the stop is still mixed.
    if (!busy_) return;
    lock.unlock();
    for (const Job& job : working_.jobs) {
      Gf1Voice* voices = working_.voices.data() + job.first_voice;
      for (uint64_t left = job.frames; left > 0;) {
        size_t n = size_t(std::min<uint64_t>(left, kGf1BlockFrames));
        left -= n;
        output_.Make(voices, job.count, memory_, n, job.running, job.audible, sink_);
      }
    }
    lock.lock();
    busy_ = false;
    done_.notify_one();
  }
}

}  // namespace pc
