// Keys from a live source (the terminal, the window) at the PC's keyboard controller.
// Called on the PC's clock, from the run's periodic event.
#pragma once

#include <vector>

#include "host/keys/host_keys.h"
#include "host/keys/pc_keys.h"
#include "host/keys/terminal_keys.h"
#include "platform/core/clock.h"

namespace host {

// A tap's made-up break: shorter than the play loop's 50 ms key wait, so a tap acts once.
constexpr pc::Time kMadeUpBreak = pc::Seconds(0.040);

class LiveKeys {
 public:
  LiveKeys() = default;
  ~LiveKeys();
  LiveKeys(const LiveKeys&) = delete;
  LiveKeys& operator=(const LiveKeys&) = delete;

  // A source that reports presses, repeats and releases. A release comes to the PC no
  // sooner than kMadeUpBreak after its press, so that even the quickest tap is seen.
  void Event(PcKey key, KeyEventType type);
  // A source that reports only presses, with their modifiers: the break follows
  // kMadeUpBreak later, or at once when another key comes. The same key again (the
  // terminal's auto-repeat) is a repeated make and keeps it held.
  void Tap(PcKey key, bool shift, bool alt, bool ctrl);
  // A decoded terminal key: an event when the terminal reports releases, else a tap.
  void Take(const TerminalInput& in, bool real_releases);
  // Breaks every key a tap holds down.
  void ReleaseTap();
  // The host's keys, pressed with no modifier, go to host instead of the PC.
  void SetHost(HostControl* host) { host_ = host; }

 private:
  struct Held {
    PcKey key;
    pc::Time made_at;
    pc::EventId late_break;  // 0 until the release has come
  };
  // Sends the break a release put off, if key has one waiting.
  void BreakNow(PcKey key);
  // Whether the host takes this press; a step of the list ends the song with Esc.
  bool HostTakes(PcKey key, bool modified);
  bool ModifierHeld() const;
  bool AltHeld() const;
  // Alt-X reaches the PC, and the host learns that the list ends.
  void NoteQuit(PcKey key, bool alt);

  std::vector<PcKey> tap_;  // modifiers first, the key last
  pc::EventId tap_break_ = 0;
  std::vector<Held> held_;
  HostControl* host_ = nullptr;
  std::vector<PcKey> host_held_;  // the host's keys: their repeats and releases are its own
};

}  // namespace host
