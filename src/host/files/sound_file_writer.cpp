#include "host/files/sound_file_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string_view>

#include "host/screen/cp437.h"
#include "platform/devices/gf1/gf1.h"

namespace host {

namespace {

constexpr size_t kBatchFrames = 16384;
constexpr int kChannels = 2;
constexpr unsigned kFlacDefaultRate = 44100;

}  // namespace

// The title in the first 20 bytes of a MOD file, as UTF-8; empty when there is none.
std::string SongTitle(const std::string& path) {
  char bytes[20] = {};
  std::ifstream in(path, std::ios::binary);
  in.read(bytes, sizeof bytes);
  std::string title;
  // Stops at the first zero byte or at the end of a short file; an unreadable file gives no title.
  for (long i = 0; i < in.gcount() && bytes[i] != 0; ++i) AppendCp437(title, uint8_t(bytes[i]));
  while (!title.empty() && title.back() == ' ') title.pop_back();
  return title;
}

namespace {

// The library's message without its own prefix and full stop, as the system says it.
std::string SystemReason(std::string message) {
  constexpr std::string_view kPrefix = "System error : ";
  if (message.rfind(kPrefix, 0) == 0) message.erase(0, kPrefix.size());
  if (!message.empty() && message.back() == '.') message.pop_back();
  return message;
}

}  // namespace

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
  if (!disk_.Open(path, kind == Kind::kFlac)) {
    error = "cannot create '" + path + "': " + std::strerror(errno);
    return false;
  }
  SF_INFO info{};
  info.samplerate = int(rate);
  info.channels = kChannels;
  info.format = (kind == Kind::kFlac ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
  rate_ = rate;
  file_ = sf_->open_virtual(WholeWritesFile::Io(), SFM_WRITE, &info, &disk_);
  if (!file_) {
    // Made but its header not written (a full disk): a failed write, and the run goes on.
    error_ = disk_.WriteError().empty() ? SystemReason(sf_->strerror(nullptr)) : disk_.WriteError();
    disk_.Close();
    return true;
  }
  // Tags go into the header, before the first frame.
  if (!title.empty()) sf_->set_string(file_, SF_STR_TITLE, title.c_str());
  // A WAV's header says what has been written after every piece, so that the file is whole
  // however the process ends; a FLAC stream is whole frame by frame without that.
  if (kind == Kind::kWav) sf_->command(file_, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
  ok_ = true;
  return true;
}

void SoundFileWriter::TakeFrames(const int16_t* left_right, size_t frames, unsigned voices) {
  if (!file_) return;
  // The waiting frames belong to the old voice count and must be resampled before voices_ changes.
  // On the first call nothing waits and Resample returns at once.
  if (voices != voices_ || pending_.size() >= kBatchFrames * kChannels) Resample();
  voices_ = voices;
  // A frame lasts one tick per voice, so 100 frames at 32 voices add 3200 ticks. Ticks add up
  // exactly across changes of voice count, where frames would not.
  chip_ticks_ += uint64_t(frames) * voices;
  pending_.insert(pending_.end(), left_right, left_right + frames * kChannels);
}

void SoundFileWriter::Resample() {
  if (pending_.empty()) return;
  // The card's rate is the voice clock divided by the voices, so output over input is rate times
  // voices over the clock.
  const double ratio = double(rate_) * voices_ / pc::kGf1VoiceHz;
  if (!resampler_) resampler_.emplace(ratio);
  resampler_->SetRatio(ratio);
  out_.clear();
  resampler_->Process(pending_.data(), pending_.size() / kChannels, out_);
  pending_.clear();
  Write(out_, UINT64_MAX);
}

// After a failed write nothing more is written: the file keeps what reached it.
void SoundFileWriter::Write(const std::vector<float>& frames, uint64_t limit) {
  if (!ok_) return;
  const size_t n = size_t(std::min<uint64_t>(frames.size() / kChannels, limit - written_));
  pcm_.resize(n * kChannels);
  for (size_t i = 0; i < pcm_.size(); ++i) {
    pcm_[i] = int16_t(std::lrint(std::clamp(frames[i] * 32768.0f, -32768.0f, 32767.0f)));
  }
  const sf_count_t done = n ? sf_->writef_short(file_, pcm_.data(), sf_count_t(n)) : 0;
  if (done != sf_count_t(n)) Fail();
  written_ += uint64_t(std::max<sf_count_t>(done, 0));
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
  const bool closed = sf_->close(file_) == 0;
  file_ = nullptr;
  if (!closed) Fail();
  if (!disk_.Close() && ok_) {
    ok_ = false;
    error_ = std::strerror(errno);
  }
}

void SoundFileWriter::Fail() {
  if (!ok_) return;
  ok_ = false;
  error_ = disk_.WriteError().empty() ? SystemReason(sf_->strerror(file_)) : disk_.WriteError();
}

std::unique_ptr<SoundFileWriter> OpenSoundFile(const Options& options, std::string& error) {
  const bool flac = !options.flac_path.empty();
  // The FLAC path wins when both are given.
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
