/*
 * Splits a song into one sound file per channel while passing the mix on unchanged. Open reads the
 * channel count from the song's tag and makes a writer for each, then voice frames go to the stem
 * of the same index. Finish must run before Failed can tell of errors met in the last writes.
 */
#include "host/files/stem_files.h"

#include <fstream>

#include "host/files/wav_writer.h"
#include "song/mod_loader.h"
#if QVMOD_HAVE_SNDFILE
#include "host/files/sound_file_writer.h"
#endif

namespace host {

namespace {

// The channels the song's tag names, as the player reads it; 0 when it names none.
unsigned ChannelsOfSong(const std::string& path) {
  char tag[4] = {};
  std::ifstream in(path, std::ios::binary);
  in.seekg(TagOffset);
  in.read(tag, sizeof tag);
  // A file too short to hold the tag counts as naming no channels.
  if (in.gcount() != sizeof tag) return 0;
  return ChannelsOfTag(std::string_view(tag, sizeof tag));
}

}  // namespace

std::string StemPath(const std::string& pattern, unsigned channel) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    // Replaces each "%c": "s%c.wav" for channel 3 gives "s3.wav". A lone "%" at the end is copied.
    if (pattern.compare(i, 2, "%c") == 0) {
      out += std::to_string(channel);
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::unique_ptr<StemFiles> StemFiles::Open(const Options& options, const std::string& song_path,
                                           AudioOutput* mix,
                                           const std::function<AudioOutput*(AudioOutput*)>& wrap,
                                           std::string& error) {
  auto stems = std::make_unique<StemFiles>();
  stems->mix_ = mix;
  const unsigned channels = ChannelsOfSong(song_path);
  for (unsigned c = 1; c <= channels; ++c) {
    Stem stem{StemPath(options.stems_path, c), nullptr, nullptr, nullptr};
    if (options.rate == 0) {
      auto wav = std::make_unique<WavWriter>();
      if (!wav->Open(stem.path)) {
        error = "cannot create '" + stem.path + "'";
        // Stems already opened are destroyed with the object, which finishes and closes their
        // files.
        return nullptr;
      }
      // The raw pointer stays valid after the move below, as the writer itself does not move.
      stem.ok = [w = wav.get()] { return w->Ok(); };
      stem.file = std::move(wav);
    } else {
#if QVMOD_HAVE_SNDFILE
      auto file = std::make_unique<SoundFileWriter>();
      if (!file->Open(stem.path, SoundFileWriter::Kind::kWav, options.rate, SongTitle(song_path),
                      error))
        return nullptr;
      stem.ok = [f = file.get()] { return f->Ok(); };
      stem.file = std::move(file);
#else
      error = "--rate: this build has no libsndfile";
      return nullptr;
#endif
    }
    stem.in = wrap(stem.file.get());
    stems->stems_.push_back(std::move(stem));
    // Channel 1 sets bit 0, so four channels give 15.
    stems->own_ |= uint32_t(1) << (c - 1);
  }
  return stems;
}

void StemFiles::TakeFrames(const int16_t* left_right, size_t frames, unsigned voices) {
  mix_->TakeFrames(left_right, frames, voices);
}

void StemFiles::TakeVoiceFrames(unsigned voice, const int16_t* left_right, size_t frames,
                                unsigned voices) {
  // Voices beyond the song's channels have no stem and are dropped.
  if (voice < stems_.size()) stems_[voice].in->TakeFrames(left_right, frames, voices);
}

void StemFiles::Finish() {
  mix_->Finish();
  // Finishing goes through in, so whatever wrap put before the file is finished too.
  for (Stem& stem : stems_) stem.in->Finish();
}

std::string StemFiles::Failed() const {
  for (const Stem& stem : stems_) {
    // Also catches a header that failed to write, for which the writers' Open still returns true.
    if (!stem.ok()) return stem.path;
  }
  return {};
}

}  // namespace host
