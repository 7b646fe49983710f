#include "host/files/sound_file_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "host/screen/cp437.h"
#include "platform/devices/gf1/gf1.h"

namespace host {

namespace {

constexpr size_t kBatchFrames = 16384;
constexpr int kChannels = 2;
constexpr unsigned kFlacDefaultRate = 44100;

}  // namespace

std::string SongTitle(const std::string& path) {
  char bytes[20] = {};
  std::ifstream in(path, std::ios::binary);
  in.read(bytes, sizeof bytes);
  std::string title;
  for (long i = 0; i < in.gcount() && bytes[i] != 0; ++i) AppendCp437(title, uint8_t(bytes[i]));
  while (!title.empty() && title.back() == ' ') title.pop_back();
  return title;
}

SoundFileWriter::~SoundFileWriter() {
  if (file_) Finish();
}

bool SoundFileWriter::Open(const std::string& path, Kind kind, unsigned rate,
                           const std::string& title, std::string& error) {
  std::string why;
  sf_ = LoadSndfile(why);
  if (!sf_) {
    error = "needs libsndfile (" + why + ")";
    return false;
  }
  // The library rewrites the header at the end: through a pipe it makes a broken file.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    error = "'" + path + "' is not a file: this sound file needs one it can rewrite";
    return false;
  }
  SF_INFO info{};
  info.samplerate = int(rate);
  info.channels = kChannels;
  info.format = (kind == Kind::kFlac ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
  file_ = sf_->open(path.c_str(), SFM_WRITE, &info);
  if (!file_) {
    error = "cannot create '" + path + "': " + sf_->strerror(nullptr);
    return false;
  }
  // Tags go into the header, before the first frame.
  if (!title.empty()) sf_->set_string(file_, SF_STR_TITLE, title.c_str());
  ok_ = true;
  rate_ = rate;
  return true;
}

void SoundFileWriter::TakeFrames(const int16_t* left_right, size_t frames, unsigned voices) {
  if (!file_) return;
  if (voices != voices_ || pending_.size() >= kBatchFrames * kChannels) Resample();
  voices_ = voices;
  chip_ticks_ += uint64_t(frames) * voices;
  pending_.insert(pending_.end(), left_right, left_right + frames * kChannels);
}

void SoundFileWriter::Resample() {
  if (pending_.empty()) return;
  const double ratio = double(rate_) * voices_ / pc::kGf1VoiceHz;
  if (!resampler_) resampler_.emplace(ratio);
  resampler_->SetRatio(ratio);
  out_.clear();
  resampler_->Process(pending_.data(), pending_.size() / kChannels, out_);
  pending_.clear();
  Write(out_, UINT64_MAX);
}

void SoundFileWriter::Write(const std::vector<float>& frames, uint64_t limit) {
  const size_t n = size_t(std::min<uint64_t>(frames.size() / kChannels, limit - written_));
  pcm_.resize(n * kChannels);
  for (size_t i = 0; i < pcm_.size(); ++i) {
    pcm_[i] = int16_t(std::lrint(std::clamp(frames[i] * 32768.0f, -32768.0f, 32767.0f)));
  }
  if (n && sf_->writef_short(file_, pcm_.data(), sf_count_t(n)) != sf_count_t(n)) ok_ = false;
  written_ += n;
}

void SoundFileWriter::Finish() {
  if (!file_) return;
  Resample();
  // The file stops at the run's own length: the filter's last frames, and silence for the
  // frame or so the filter's rounding leaves short.
  const uint64_t length = (chip_ticks_ * rate_ + pc::kGf1VoiceHz / 2) / pc::kGf1VoiceHz;
  out_.clear();
  if (resampler_) resampler_->Drain(out_);
  if (written_ < length) {
    out_.resize(2 * std::max<uint64_t>(out_.size() / 2, length - written_), 0.0f);
    Write(out_, length);
  }
  if (sf_->close(file_) != 0) ok_ = false;
  file_ = nullptr;
}

std::unique_ptr<SoundFileWriter> OpenSoundFile(const Options& options, std::string& error) {
  const bool flac = !options.flac_path.empty();
  const std::string& path = flac ? options.flac_path : options.wav_path;
  const std::string title = options.machine.args.empty() ? "" : SongTitle(options.machine.args[0]);
  auto file = std::make_unique<SoundFileWriter>();
  if (!file->Open(path, flac ? SoundFileWriter::Kind::kFlac : SoundFileWriter::Kind::kWav,
                  options.rate ? options.rate : kFlacDefaultRate, title, error)) {
    error = std::string(flac ? "--flac: " : "--wav --rate: ") + error;
    return nullptr;
  }
  return file;
}

}  // namespace host
