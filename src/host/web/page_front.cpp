#include "host/web/page_front.h"

#include <emscripten.h>

#include <algorithm>
#include <string>

#include "host/web/dom_keys.h"
#include "platform/core/clock.h"

namespace host {

namespace {

// The worklet's queue is kept this full: a tenth of a second at the card's rate.
constexpr size_t kWorkletQueue = 2048;
// The worklet is fed this much at a time: each wake-up of the page costs the PC its
// stack, unwound and wound again.
constexpr size_t kFeed = 1024;
// How often a paused page is asked whether it goes on, in milliseconds.
constexpr unsigned kPausedPoll = 50;

// The longest `code` and `key` of a key event the PC has a key for, with room to spare.
constexpr int kLongestKeyName = 32;

}  // namespace

// The page's side: what the worklet holds and can take, what it was given, the picture.
EM_JS(int, PageWorkletHeld, (), { return Module.qvmodPage ? Module.qvmodPage.held() : 0; });
EM_JS(void, PageWorkletGive, (const float* samples, int frames), {
  if (Module.qvmodPage)
    Module.qvmodPage.give(HEAPF32.subarray(samples >> 2, (samples >> 2) + 2 * frames));
});
// The page's next key event: 0 press, 1 repeat, 2 release, or -1 when there is none.
EM_JS(int, PageNextKey, (char* code, char* key, int size), {
  const next = Module.qvmodPage ? Module.qvmodPage.nextKey() : null;
  if (!next) return -1;
  stringToUTF8(next.code, code, size);
  stringToUTF8(next.key, key, size);
  return next.event;
});
EM_JS(int, PagePaused, (), { return Module.qvmodPage && Module.qvmodPage.paused() ? 1 : 0; });
EM_JS(void, PageClock, (double seconds), {
  if (Module.qvmodPage) Module.qvmodPage.clock(seconds);
});
EM_JS(void, PageWorkletStop, (), {
  if (Module.qvmodPage) Module.qvmodPage.stop();
});
// Rows from `first` on of the picture changed: `rows` rows of bytes red, green, blue, alpha.
EM_JS(void, PageDraw, (const uint8_t* rgba, int width, int height, int first, int rows, int mode), {
  if (Module.qvmodPage) {
    Module.qvmodPage.draw(HEAPU8.subarray(rgba, rgba + 4 * width * rows), width, height, first,
                          mode);
  }
});

PageAudio::PageAudio(int rate) : AudioStream(rate, kFeed) {}

void PageAudio::Feed() {
  const size_t held = size_t(std::max(PageWorkletHeld(), 0));
  if (held + kFeed > kWorkletQueue) return;
  batch_.resize(2 * (kWorkletQueue - held));
  const auto buffered = std::chrono::nanoseconds(int64_t(1e9 * double(held) / Rate()));
  size_t n = Take(batch_.data(), kWorkletQueue - held, buffered);
  if (n > 0) PageWorkletGive(batch_.data(), int(n));
}

void PageAudio::Stop() { PageWorkletStop(); }

void PageAudio::Linger(std::chrono::milliseconds moment) {
  Feed();
  emscripten_sleep(unsigned(moment.count()));
}

void PageScreen::Show(pc::Time heard) {
  const ScreenState* screen = history_.At(heard);
  if (!screen) return;
  DrawScreen(font_, *screen, heard, shown_);
  Draw();
}

void PageScreen::ShowPresent() {
  DrawScreen(font_, CaptureScreen(), pc::Now(), shown_);
  std::fill(shown_.dirty.begin(), shown_.dirty.end(), true);
  Draw();
}

void PageScreen::Draw() {
  auto first = std::find(shown_.dirty.begin(), shown_.dirty.end(), true);
  if (first == shown_.dirty.end()) return;
  auto last = std::find(shown_.dirty.rbegin(), shown_.dirty.rend(), true);
  const int from = int(first - shown_.dirty.begin());
  const int rows = int(shown_.dirty.rend() - last) - from;
  // The canvas's byte order, made here: a loop in the page's script costs several times
  // as much.
  const size_t begin = size_t(from * shown_.width);
  const size_t count = size_t(rows * shown_.width);
  rgba_.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = shown_.argb[begin + i];
    rgba_[i] = 0xFF000000u | (p & 0xFFu) << 16 | (p & 0xFF00u) | (p >> 16 & 0xFFu);
  }
  PageDraw(reinterpret_cast<const uint8_t*>(rgba_.data()), shown_.width, shown_.height, from, rows,
           shown_.mode);
  std::fill(shown_.dirty.begin(), shown_.dirty.end(), false);
}

void PageScreen::Wait(std::chrono::nanoseconds up_to) {
  PageClock(pc::ToSeconds(pc::Now()));
  if (audio_) audio_->Feed();
  // The browser's timers are whole milliseconds; the page's events run meanwhile. Keys
  // that came are taken with no wait.
  if (up_to.count() > 0) {
    emscripten_sleep(unsigned(std::chrono::ceil<std::chrono::milliseconds>(up_to).count()));
  }
  // Paused, the PC's clock stands still: the run waits here until the page goes on.
  while (PagePaused()) emscripten_sleep(kPausedPoll);
  char code[kLongestKeyName], name[kLongestKeyName];
  for (int event; (event = PageNextKey(code, name, kLongestKeyName)) >= 0;) {
    if (std::optional<PcKey> key = KeyOfDomCode(code, name)) {
      keys_.Event(*key, event == 0   ? KeyEventType::kPress
                        : event == 1 ? KeyEventType::kRepeat
                                     : KeyEventType::kRelease);
    }
  }
  if (audio_) audio_->Feed();
}

}  // namespace host
