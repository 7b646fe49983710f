#include "samples.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace mkdemo {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Each tonal sample is made to sound a MIDI note when played at a reference table note.
struct Tuning {
  int index;
  int midi;
};
constexpr Tuning kBassTuning{25, 36};  // C-2 sounds C2
constexpr Tuning kPadTuning{25, 60};   // C-2 sounds a chord on C4
constexpr Tuning kLeadTuning{37, 72};  // C-3 sounds C5
constexpr int kKickNote = 25, kSnareNote = 37, kHiHatNote = 37;

double MidiHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// A deterministic white noise in -1..1.
struct Noise {
  uint32_t state = 0x2545F491u;
  double Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return double(state) / 2147483648.0 - 1.0;
  }
};

// The frequency nearest f that fits a whole number of cycles into `loop` samples, so
// the loop joins without a click.
double FitToLoop(double f, double rate, int loop) {
  return std::round(f * loop / rate) * rate / loop;
}

Sample Finish(std::string name, const std::vector<double>& wave, int loop_start, int loop_length,
              uint8_t volume) {
  double peak = 1e-9;
  for (double v : wave) peak = std::max(peak, std::fabs(v));
  Sample s{std::move(name), {}, loop_start, loop_length, volume};
  for (double v : wave) s.data.push_back(int8_t(std::lround(v / peak * 118.0)));
  if (s.data.size() % 2) s.data.push_back(0);
  return s;
}

Sample Kick() {
  double rate = NoteRate(kKickNote);
  int n = int(rate * 0.36);
  std::vector<double> w(static_cast<size_t>(n), 0.0);
  double phase = 0;
  Noise noise;
  for (int i = 0; i < n; ++i) {
    double t = i / rate;
    double f = 44.0 + 120.0 * std::exp(-t * 28.0);  // the pitch drop that makes it thump
    phase += 2 * kPi * f / rate;
    double amp = std::min(1.0, t / 0.002) * std::exp(-t * 8.0);
    double click = noise.Next() * std::exp(-t * 400.0) * 0.35;
    w[size_t(i)] = std::tanh(1.6 * amp * std::sin(phase)) + click;
  }
  return Finish("Kick", w, 0, 0, 64);
}

Sample Snare() {
  double rate = NoteRate(kSnareNote);
  int n = int(rate * 0.24);
  std::vector<double> w(static_cast<size_t>(n), 0.0);
  Noise noise;
  double prev = 0, hp = 0;
  for (int i = 0; i < n; ++i) {
    double t = i / rate;
    double x = noise.Next();
    hp = 0.7 * (hp + x - prev);  // a gentle high-pass takes the rumble out of the rattle
    prev = x;
    double body = std::sin(2 * kPi * 190.0 * t) * std::exp(-t * 30.0) * 0.8;
    double rattle = hp * std::exp(-t * 14.0);
    w[size_t(i)] = std::min(1.0, t / 0.001) * (body + rattle);
  }
  return Finish("Snare", w, 0, 0, 52);
}

Sample HiHat() {
  double rate = NoteRate(kHiHatNote);
  int n = int(rate * 0.09);
  std::vector<double> w(static_cast<size_t>(n), 0.0);
  Noise noise;
  double p1 = 0, p2 = 0;
  for (int i = 0; i < n; ++i) {
    double t = i / rate;
    double x = noise.Next();
    double d = x - 2 * p1 + p2;  // second difference: only the hiss is left
    p2 = p1;
    p1 = x;
    w[size_t(i)] = d * std::exp(-t * 55.0);
  }
  return Finish("Hi-hat", w, 0, 0, 30);
}

// A plucked bass: a bright attack whose upper harmonics die away first.
Sample Bass() {
  double rate = NoteRate(kBassTuning.index);
  double f = MidiHz(kBassTuning.midi);
  int n = int(rate * 0.9);
  std::vector<double> w(static_cast<size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) {
    double t = i / rate;
    double v = 0.6 * std::sin(2 * kPi * f * t);
    for (int k = 2; k * f < rate * 0.45 && k <= 12; ++k) {
      v += std::sin(2 * kPi * k * f * t) / k * std::exp(-t * (4.0 + 3.0 * k));
    }
    w[size_t(i)] = std::min(1.0, t / 0.004) * std::exp(-t * 2.8) * v;
  }
  return Finish("Bass", w, 0, 0, 60);
}

// A soft pad of a triad on C4 in just intonation, each tone from three slightly detuned
// voices; it swells in and then loops.
Sample Pad(bool minor) {
  double rate = NoteRate(kPadTuning.index);
  constexpr int kAttack = 4096, kLoop = 16384;
  double root = MidiHz(kPadTuning.midi);
  const double major[] = {1.0, 5.0 / 4.0, 3.0 / 2.0, 2.0};
  const double minor_[] = {1.0, 6.0 / 5.0, 3.0 / 2.0, 2.0};
  const double* ratios = minor ? minor_ : major;
  const double weights[] = {1.0, 0.8, 0.8, 0.35};
  const double detune[] = {0.0, 0.0035, -0.0035};
  std::vector<double> w(kAttack + kLoop);
  for (int tone = 0; tone < 4; ++tone) {
    for (double d : detune) {
      double f = FitToLoop(root * ratios[tone] * (1.0 + d), rate, kLoop);
      double phase0 = tone * 1.3 + d * 500.0;
      for (size_t i = 0; i < w.size(); ++i) {
        double x = 2 * kPi * f * double(i) / rate + phase0;
        // Triangle-like: odd harmonics falling with their square.
        double v = std::sin(x) + std::sin(3 * x) / 9.0 + std::sin(5 * x) / 25.0;
        w[i] += weights[tone] * v;
      }
    }
  }
  for (size_t i = 0; i < w.size(); ++i) {
    double e = std::min(1.0, double(i) / (rate * 0.3));
    w[i] *= e * e * (3 - 2 * e);
  }
  return Finish(minor ? "Pad minor" : "Pad major", w, kAttack, kLoop, 30);
}

// A reedy lead whose vibrato sets in after the attack.
Sample Lead() {
  double rate = NoteRate(kLeadTuning.index);
  constexpr int kAttack = 8192, kLoop = 16384;
  double f = FitToLoop(MidiHz(kLeadTuning.midi), rate, kLoop);
  double fv = FitToLoop(5.3, rate, kLoop);
  double depth = f * (std::pow(2.0, 18.0 / 1200.0) - 1.0) / fv;  // about 18 cents
  std::vector<double> w(kAttack + kLoop);
  for (size_t i = 0; i < w.size(); ++i) {
    double t = double(i) / rate;
    double onset = std::clamp((t - 0.15) / 0.25, 0.0, 1.0);
    double x = 2 * kPi * f * t + onset * depth * std::sin(2 * kPi * fv * t);
    double v = 0;
    for (int k = 1; k <= 7; ++k) v += std::sin(k * x) / k * (k % 2 ? 1.0 : 0.45);
    w[i] = std::min(1.0, t / 0.012) * v;
  }
  return Finish("Lead", w, kAttack, kLoop, 44);
}

int FromTuning(Tuning t, int midi) {
  int index = t.index + midi - t.midi;
  if (index < 1 || index > 60) throw std::out_of_range("note outside the period table");
  return index;
}

}  // namespace

int NoteFor(Instrument inst, int midi) {
  switch (inst) {
    case kBass:
      return FromTuning(kBassTuning, midi);
    case kPadMajor:
    case kPadMinor:
      return FromTuning(kPadTuning, midi);
    case kLead:
      return FromTuning(kLeadTuning, midi);
    default:
      throw std::invalid_argument("not a tonal instrument");
  }
}

int DrumNote(Instrument inst) {
  switch (inst) {
    case kKick:
      return kKickNote;
    case kSnare:
      return kSnareNote;
    case kHiHat:
      return kHiHatNote;
    default:
      throw std::invalid_argument("not a drum");
  }
}

std::vector<Sample> SynthesizeSamples() {
  return {Kick(), Snare(), HiHat(), Bass(), Pad(false), Pad(true), Lead()};
}

}  // namespace mkdemo
