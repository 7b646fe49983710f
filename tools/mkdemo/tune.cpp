/*
 * Composes the demo song from small builders that write into 64-row patterns. Notes and chords
 * start as MIDI numbers and become table indices through NoteFor, which throws if one falls
 * outside the table. Each section lays down chords, bass, drums and melody on their own channels,
 * and ComposeDemo strings the sections together by position. Notes go in before effects, because a
 * note overwrites its whole cell while an effect only fills a free slot in it.
 */
#include "tune.h"

#include <sstream>
#include <stdexcept>
#include <string>

#include "samples.h"

namespace mkdemo {
namespace {

constexpr int kDrums = 0, kBassCh = 1, kPadCh = 2, kLeadCh = 3;
constexpr int kBar = 16;  // rows of a 4/4 bar in sixteenths
constexpr uint8_t kJump = 0x0B, kVolume = 0x0C, kBreak = 0x0D, kSpeed = 0x0F;

struct Chord {
  int bass;  // MIDI root for the bass
  int pad;   // MIDI root of the pad's triad
  bool minor;
};
// In each chord the pad root lies 24 semitones, two octaves, above the bass root.
constexpr Chord kAm{33, 57, true}, kF{29, 53, false}, kC{36, 60, false}, kG{31, 55, false},
    kEm{28, 52, true}, kDm{38, 62, true}, kE{28, 52, false};

// Replaces the whole cell, so an effect placed there earlier is lost.
void Note(Pattern& p, int row, int ch, Instrument inst, int index, uint8_t effect = 0,
          uint8_t param = 0) {
  p[size_t(row)][size_t(ch)] = Cell{uint8_t(inst), uint8_t(index), effect, param};
}

// Keeps the note and sample already in the cell. A cell holds a single effect, so a second one
// throws instead of silently replacing the first.
void Effect(Pattern& p, int row, int ch, uint8_t effect, uint8_t param) {
  Cell& c = p[size_t(row)][size_t(ch)];
  if (c.effect || c.param) throw std::logic_error("two effects in one cell");
  c.effect = effect;
  c.param = param;
}

// Without a volume the hit plays at the sample's own level and leaves the effect slot free; with
// one, the slot is taken.
void Drum(Pattern& p, int row, Instrument inst, int volume = -1) {
  if (volume < 0) {
    Note(p, row, kDrums, inst, DrumNote(inst));
  } else {
    Note(p, row, kDrums, inst, DrumNote(inst), kVolume, uint8_t(volume));
  }
}

enum class Beat { kHats, kBasic, kDrive, kFill };

void Drums(Pattern& p, int bar, Beat beat) {
  int r = bar * kBar;
  switch (beat) {
    case Beat::kHats:
      // Rows 0, 4, 8 and 12 of the bar get the quieter 0x16 and the rows between them 0x28, which
      // accents the off-beats.
      for (int i = 0; i < kBar; i += 2) Drum(p, r + i, kHiHat, i % 4 ? 0x28 : 0x16);
      break;
    case Beat::kBasic:
      Drum(p, r, kKick);
      Drum(p, r + 2, kHiHat, 0x20);
      Drum(p, r + 4, kSnare);
      Drum(p, r + 6, kHiHat, 0x28);
      Drum(p, r + 8, kKick);
      Drum(p, r + 10, kKick, 0x30);
      Drum(p, r + 12, kSnare);
      Drum(p, r + 14, kHiHat, 0x28);
      break;
    case Beat::kDrive:
      Drum(p, r, kKick);
      Drum(p, r + 2, kHiHat, 0x28);
      Drum(p, r + 4, kSnare);
      Drum(p, r + 6, kKick, 0x34);
      Drum(p, r + 8, kKick);
      Drum(p, r + 10, kHiHat, 0x28);
      Drum(p, r + 12, kSnare);
      Drum(p, r + 14, kHiHat, 0x20);
      Drum(p, r + 15, kHiHat, 0x30);
      break;
    case Beat::kFill:
      Drum(p, r, kKick);
      Drum(p, r + 2, kHiHat, 0x20);
      Drum(p, r + 4, kSnare);
      Drum(p, r + 6, kKick, 0x34);
      Drum(p, r + 8, kSnare, 0x24);
      Drum(p, r + 10, kSnare, 0x2C);
      Drum(p, r + 12, kSnare, 0x34);
      Drum(p, r + 13, kSnare, 0x38);
      Drum(p, r + 14, kSnare, 0x3C);
      Drum(p, r + 15, kSnare);
      break;
  }
}

// A driving eighth-note line on the chord's root, its octave and its fifth.
void Bassline(Pattern& p, int bar, const Chord& c) {
  // Semitones above the root, one step every two rows, so eight fill the bar. On A minor (33) they
  // give 33, 33, 45, 33, 33, 45, 40, 45.
  const int steps[] = {0, 0, 12, 0, 0, 12, 7, 12};
  for (int i = 0; i < 8; ++i) {
    Note(p, bar * kBar + 2 * i, kBassCh, kBass, NoteFor(kBass, c.bass + steps[i]));
  }
}

// One note lasts the bar, since the pad samples loop until another note or a volume change.
void Pad(Pattern& p, int bar, const Chord& c, int row_in_bar = 0) {
  Instrument inst = c.minor ? kPadMinor : kPadMajor;
  Note(p, bar * kBar + row_in_bar, kPadCh, inst, NoteFor(inst, c.pad));
}

int Midi(const std::string& name) {
  // A letter's position in this string is its semitone above C, with blanks standing for the
  // sharps. A is at 9, so "A4" gives 9 + 12 * 5 = 69, and "G#5" gives 8 + 72 = 80.
  static const std::string kLetters = "C D EF G A B";
  size_t semitone = kLetters.find(name.at(0));
  size_t i = 1;
  if (name.at(i) == '#') ++i, ++semitone;
  return int(semitone) + 12 * (name.at(i) - '0' + 1);
}

// A melody on the lead channel from `row`: notes as "E5:4" (name and rows held) and rests
// as "-:2", which silence the lead with a volume of 0.
int Melody(Pattern& p, int row, const std::string& tune) {
  std::istringstream in(tune);
  std::string token;
  while (in >> token) {
    size_t colon = token.find(':');
    std::string name = token.substr(0, colon);
    int rows = std::stoi(token.substr(colon + 1));
    if (name == "-") {
      Effect(p, row, kLeadCh, kVolume, 0);
    } else {
      Note(p, row, kLeadCh, kLead, NoteFor(kLead, Midi(name)));
    }
    // Held rows stay empty, so the note keeps sounding through them; the returned row is the first
    // one after the tune.
    row += rows;
  }
  return row;
}

void Progression(Pattern& p, std::initializer_list<Chord> chords, bool bass = true) {
  int bar = 0;
  for (const Chord& c : chords) {
    Pad(p, bar, c);
    if (bass) Bassline(p, bar, c);
    ++bar;
  }
}

Pattern Intro() {
  Pattern p{};
  Progression(p, {kAm, kF, kC, kG}, false);
  Bassline(p, 2, kC);
  Bassline(p, 3, kG);
  Drums(p, 1, Beat::kHats);
  Drums(p, 2, Beat::kHats);
  Drums(p, 3, Beat::kFill);
  // Bar 0 has no drums, so the drum cell of row 0 is free to set the speed.
  Effect(p, 0, kDrums, kSpeed, 6);
  Melody(p, 48, "E5:4 D5:4 C5:2 B4:2 -:4");
  return p;
}

Pattern Verse(bool answer) {
  Pattern p{};
  Progression(p, {kAm, kF, kC, kG});
  for (int bar = 0; bar < 4; ++bar) Drums(p, bar, bar == 3 && answer ? Beat::kFill : Beat::kBasic);
  // Both verses share this first bar of 16 rows; the variants below fill the other 48.
  Melody(p, 0, "A4:2 C5:2 E5:4 D5:2 C5:2 D5:2 E5:2");
  if (answer) {
    Melody(p, 16, "A5:6 G5:2 F5:4 E5:4 G5:4 E5:2 C5:2 D5:4 E5:4 D5:6 C5:2 B4:4 -:4");
  } else {
    Melody(p, 16, "F5:6 E5:2 C5:4 A4:4 G4:2 C5:2 E5:4 G5:4 E5:2 D5:2 D5:8 B4:4 -:4");
  }
  return p;
}

Pattern Chorus() {
  Pattern p{};
  Progression(p, {kF, kG, kEm, kAm});
  for (int bar = 0; bar < 4; ++bar) Drums(p, bar, bar == 3 ? Beat::kFill : Beat::kDrive);
  Melody(p, 0,
         "A5:4 C6:4 A5:2 G5:2 F5:4 G5:4 B5:4 D6:4 B5:2 G5:2 "
         "E5:4 G5:4 B5:4 A5:2 G5:2 A5:10 E5:2 -:4");
  return p;
}

// Two bars without the beat, a snare roll rising into the next verse, which the position
// jump calls at the half of the pattern.
Pattern Breakdown() {
  Pattern p{};
  Pad(p, 0, kDm);
  Pad(p, 1, kE);
  Note(p, 0, kBassCh, kBass, NoteFor(kBass, kDm.bass));
  Note(p, 8, kBassCh, kBass, NoteFor(kBass, kDm.bass - 12));
  Note(p, 16, kBassCh, kBass, NoteFor(kBass, kE.bass));
  Note(p, 24, kBassCh, kBass, NoteFor(kBass, kE.bass + 12));
  Melody(p, 0, "F5:8 E5:4 D5:4 E5:8 G#5:4 B5:4");
  const int roll[] = {16, 20, 24, 26, 28, 29, 30, 31};
  // Eight hits, each 6 louder, run from 16 to 58 and so stay below the full volume of 64.
  int volume = 0x10;
  for (int row : roll) {
    Drum(p, row, kSnare, volume);
    volume += 6;
  }
  // Position 5 holds the first verse again. The jump sits on the bass channel because the drum
  // cell of row 31 already carries a volume effect.
  Effect(p, 31, kBassCh, kJump, 5);
  return p;
}

// The last bars slow down to a held A minor chord that fades; the pattern break after it
// ends the song, whose restart byte is 127.
Pattern Outro() {
  Pattern p{};
  Progression(p, {kF, kG});
  Drums(p, 0, Beat::kBasic);
  Drums(p, 1, Beat::kFill);
  Melody(p, 0, "A5:4 G5:4 F5:4 E5:4 D5:4 E5:4 F5:4 D5:4 A5:15");
  // The pad note of bar 1 was placed without an effect, so the first slowdown fits into its cell.
  Effect(p, 16, kPadCh, kSpeed, 7);
  Drum(p, 32, kKick);
  Note(p, 32, kBassCh, kBass, NoteFor(kBass, kAm.bass));
  Note(p, 32, kPadCh, kPadMinor, NoteFor(kPadMinor, kAm.pad), kSpeed, 9);
  // Only pad and lead need fading, as their samples loop; the bass is a one-shot that dies away by
  // itself. The steps fall on rows 36, 39, 42 and 45, before the silence on row 47.
  const int fade[] = {0x28, 0x1A, 0x10, 0x08};
  for (int i = 0; i < 4; ++i) {
    Effect(p, 36 + 3 * i, kPadCh, kVolume, uint8_t(fade[i]));
    Effect(p, 36 + 3 * i, kLeadCh, kVolume, uint8_t(fade[i]));
  }
  Effect(p, 47, kPadCh, kVolume, 0);
  Effect(p, 47, kLeadCh, kVolume, 0);
  Effect(p, 47, kDrums, kBreak, 0);
  return p;
}

}  // namespace

Song ComposeDemo() {
  Song song;
  song.title = "qvmod demo";
  song.samples = SynthesizeSamples();
  song.patterns = {Intro(), Verse(false), Verse(true), Chorus(), Breakdown(), Outro()};
  // Positions index the pattern list above, and the jump in Breakdown depends on this order. By
  // PlayLength the song takes 2976 ticks at speed 6, 112 at 7 and 135 at 9, about 61.1 s.
  song.orders = {0, 1, 2, 3, 4, 1, 2, 3, 5};
  song.restart = 127;
  return song;
}

}  // namespace mkdemo
