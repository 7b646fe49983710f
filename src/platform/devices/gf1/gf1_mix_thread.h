// The card's sound made on a thread of its own. Each render hands over the voices as they
// were before it, but for the silent ones, which add nothing and do not move; the thread
// mixes copies of them, in order, while the card moves its own voices on without sound.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/devices/gf1/gf1.h"
#include "platform/devices/gf1/gf1_output.h"

namespace pc {

class Gf1MixThread {
 public:
  // memory is the card's, read while frames are made; the sink is fed from the thread.
  Gf1MixThread(const int8_t* memory, Gf1Sink* sink);
  Gf1MixThread(const Gf1MixThread&) = delete;
  ~Gf1MixThread();  // after everything handed over has been made

  void Render(const Gf1Voice* voices, unsigned count, uint64_t frames, bool running, bool audible);
  // Before a byte of card memory changes: returns once no frame still to be made reads it.
  void MemoryChanging();
  // Returns once every frame handed over has reached the sink.
  void Finish();

 private:
  struct Job {
    uint64_t frames;
    unsigned count;  // the chip's active voices
    bool running, audible;
    size_t first_voice;
    unsigned kept;  // the voices that sound or move, kept from first_voice on; with none
                    // the frames are silent and card memory is not read
  };
  struct Batch {
    std::vector<Job> jobs;
    std::vector<Gf1Voice> voices;
    std::vector<uint8_t> numbers;  // the chip's number of each of voices
    uint64_t frames = 0;
    bool reads_memory = false;
  };
  void HandOver();
  void Run();

  const int8_t* memory_;
  Gf1Sink* sink_;
  Batch filling_;                          // the caller's
  Batch working_;                          // the thread's while busy_
  bool handed_over_ = false;               // the caller's: working_ may not be made yet
  bool handed_over_reads_memory_ = false;  // the caller's: working_ does
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  bool busy_ = false, stop_ = false;
  Gf1Output output_;
  std::thread thread_;
};

}  // namespace pc
