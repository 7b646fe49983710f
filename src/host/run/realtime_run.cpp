/*
 * Sets up a real-time run: it picks a window, a terminal or neither, opens a sound device unless
 * the sound goes to a file, and joins them in a RealTimePacer that RunOnPc drives. Display, audio
 * and keys start as do-nothing objects and are replaced as real ones open, so the run needs no
 * null checks for them. The pacer copies these pointers when it is built, so each choice must be
 * final by then.
 */
#include "host/run/realtime_run.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "host/run/pc_run.h"
#include "host/run/realtime_pacer.h"
#include "host/terminal/terminal_display.h"
#include "host/terminal/terminal_keyboard.h"
#include "host/terminal/terminal_session.h"
#include "platform/core/clock.h"

#include "host/audio/audio_stream.h"
#if QVMOD_HAVE_SDBUS
#include "host/mpris/media_keys.h"
#include "host/mpris/mpris_player.h"
#endif
#if QVMOD_HAVE_PULSE
#include "host/audio/pulse_audio.h"
#endif
#if QVMOD_HAVE_SDL
#include "host/audio/sdl_audio.h"
#include "host/screen/console_font.h"
#include "host/sdl/sdl_window.h"
#endif

namespace host {

namespace {

// No keys to take: waiting is sleeping.
class NoKeys final : public KeySource {
 public:
  void Wait(std::chrono::nanoseconds up_to) override { std::this_thread::sleep_for(up_to); }
};

void Note(std::string& notes, const std::string& line) { notes += "qvmod: " + line + "\n"; }

// The chosen sound device, or null with the reasons when none opens.
std::unique_ptr<AudioStream> OpenSoundDevice(AudioChoice choice, std::string& why) {
  std::unique_ptr<AudioStream> device;
  auto fallen = [&why](const char* name, const std::string& reason) {
    why += (why.empty() ? "" : "; ") + std::string(name) + ": " + reason;
  };
  std::string reason;
  // Each test rules out only the other device's explicit choice, so any other value tries
  // PulseAudio first and SDL2 after it.
  if (choice != AudioChoice::kSdl) {
#if QVMOD_HAVE_PULSE
    device = OpenPulseAudio(reason);
#else
    reason = "not in this build";
#endif
    if (device) return device;
    fallen("PulseAudio", reason);
  }
  // The user break ends the run before the PC starts: no device is tried after it.
  if (choice != AudioChoice::kPulse && !pc::UserBreakRequested()) {
    // Otherwise PulseAudio's reason could be reported again under SDL2.
    reason.clear();
#if QVMOD_HAVE_SDL
    device = OpenSdlAudio(reason);
#else
    reason = "this build has no SDL2";
#endif
    if (device) return device;
    fallen("SDL2", reason);
  }
  return nullptr;
}

}  // namespace

// An asked-for window wins even with no display found, so the run then fails with a message
// instead of falling back to the terminal. Without the option a terminal comes before a window.
Front ChooseFront(const Options& options, bool have_terminal, bool have_display) {
  if (options.window) return Front::kWindow;
  if (have_terminal) return Front::kTerminal;
  return have_display ? Front::kWindow : Front::kNone;
}

// Returns nothing when the window or its font cannot be opened, or when RunOnPc refuses to start;
// the reason is then in notes. Those early window failures come before any sound device is opened.
std::optional<int> RealTimeRun(const Options& options, const RunContext& context,
                               HostControl& control, std::string& notes, bool& window_closed,
                               bool& output_failed, RunEnd* end) {
  const char* display_name = std::getenv("DISPLAY");
  const char* wayland_name = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display.
  bool have_display = (display_name && *display_name) || (wayland_name && *wayland_name);
  // Both ends must be a terminal: with input or output redirected, the terminal front is not
  // chosen.
  Front front = ChooseFront(options, isatty(STDIN_FILENO) && isatty(STDOUT_FILENO), have_display);

  NoAudio no_audio;
  AudioOutput* audio = &no_audio;
  // Stays null without a device, which makes the pacer go by the wall clock.
  PlaybackClock* playback = nullptr;
  NoDisplay no_display;
  Display* display = &no_display;
  NoKeys no_keys;
  KeySource* keys = &no_keys;
  // Tells a missing device from sound sent to a file: device is null in both cases, but only the
  // first is reported to the user.
  bool silent = false;  // no sound device

#if QVMOD_HAVE_SDL
  Font font;
  std::unique_ptr<SdlWindow> window;
  if (front == Front::kWindow) {
    std::string error;
    if (!LoadFont(options.font_path, font, error)) {
      Note(notes, "--font: " + error);
      return std::nullopt;
    }
    window = SdlWindow::Open(font, error);
    if (!window) {
      Note(notes, "--window: no window opens: " + error);
      return std::nullopt;
    }
    display = window.get();
    keys = window.get();
    window->SetHostControl(&control);
  }
#else
  if (front == Front::kWindow) {
    Note(notes, "--window: this build has no window display");
    return std::nullopt;
  }
#endif
  // With a sound file the sound goes to the file, and the wall clock paces the run.
  std::unique_ptr<AudioStream> device;
  if (options.wav_path.empty() && options.flac_path.empty()) {
    std::string why;
    device = OpenSoundDevice(options.audio, why);
    if (device) {
      audio = device.get();
      playback = device.get();
    } else {
      silent = true;
      if (!pc::UserBreakRequested()) {
        // Written at once, as notes go back to the caller only after the run, and ahead of the
        // terminal session opened below.
        std::fprintf(stderr, "qvmod: no sound device (%s); playing silently\n", why.c_str());
        std::fflush(stderr);
      }
    }
  }

  TerminalSession session;
  std::unique_ptr<TerminalDisplay> terminal_display;
  std::unique_ptr<TerminalKeyboard> terminal_keys;
  // If the session does not open, the run goes on with the do-nothing display and keys.
  if (front == Front::kTerminal && session.Open(STDIN_FILENO, STDOUT_FILENO)) {
    // The display's status callback keeps this raw pointer; device is declared before
    // terminal_display and so outlives it.
    AudioStream* sound = device.get();
    terminal_display = std::make_unique<TerminalDisplay>(
        session, ChooseColourDepth(std::getenv("COLORTERM"), session.DirectColour()),
        [silent, sound]() -> std::string {
          return silent ? " (no sound device)" : sound ? sound->Trouble() : "";
        });
    terminal_keys = std::make_unique<TerminalKeyboard>(session);
    terminal_keys->SetHostControl(&control);
    display = terminal_display.get();
    keys = terminal_keys.get();
  }

#if QVMOD_HAVE_SDBUS
  MprisPlayer desktop_player(
      {options.machine.args.empty() ? "" : options.machine.args[0], control.InList()});
  // Wraps whichever key source was chosen above, so the pacer still waits on a single one. This
  // has to follow the window and terminal set-up.
  MediaKeys media_keys(keys, &control, &desktop_player);
  keys = &media_keys;
#endif
  RealTimePacer pacer(keys, playback, display, &control);
  std::optional<int> code =
      RunOnPc(options, context, {display, audio, &pacer}, notes, output_failed, end);
  // The terminal is given back before the remaining notes are gathered, whether or not the run
  // started.
  session.Close();
  if (device) notes += device->Notes();
#if QVMOD_HAVE_SDL
  // Set only once RunOnPc has returned; the early returns above leave the caller's value as it
  // was.
  window_closed = window && window->Closed();
  if (window_closed)
    Note(notes, window->DisplayLost() ? "the window's display went away" : "the window was closed");
#else
  window_closed = false;
#endif
  return code;
}

}  // namespace host
