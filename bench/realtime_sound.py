#!/usr/bin/env python3
"""What bench/realtime.sh recorded from the sink's monitor (raw 16-bit stereo).

  realtime_sound.py silences RAW RATE
      runs of 5 ms or more of digital silence inside the music: "COUNT (MS ms)"
  realtime_sound.py compare RAW RATE WAV
      the recording against the headless WAV of the same song, resampled to RATE: the
      lowest correlation of its 1 s windows, all at the one alignment found at the start,
      so that a drift or a jump lowers it; and how far the best alignment of the last
      window lies from the first's (drift)
"""
import sys
import wave

import numpy as np

SILENCE_SECONDS = 0.005
WINDOW_SECONDS = 1.0
DRIFT_SEARCH_SECONDS = 0.020


def read_raw(path):
    frames = np.fromfile(path, dtype="<i2")
    return frames[: len(frames) // 2 * 2].reshape(-1, 2).astype(np.float64)


# The card makes 617400 / voices frames a second; the WAV header can only round that.
CARD_RATES = [617400 / voices for voices in range(14, 33)]


def read_wav(path):
    with wave.open(path, "rb") as w:
        assert w.getsampwidth() == 2 and w.getnchannels() == 2, "16-bit stereo expected"
        rate = w.getframerate()
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
    exact = min(CARD_RATES, key=lambda r: abs(r - rate))
    return data.reshape(-1, 2).astype(np.float64), exact if abs(exact - rate) < 1 else rate


def music_span(frames):
    loud = np.flatnonzero(np.any(frames != 0, axis=1))
    return (loud[0], loud[-1] + 1) if len(loud) else (0, 0)


def silences(frames, rate):
    start, end = music_span(frames)
    quiet = np.all(frames[start:end] == 0, axis=1).astype(np.int8)
    edges = np.diff(np.concatenate(([0], quiet, [0])))
    lengths = np.flatnonzero(edges == -1) - np.flatnonzero(edges == 1)
    runs = lengths[lengths >= SILENCE_SECONDS * rate]
    return len(runs), 1000.0 * runs.sum() / rate


def resample(frames, from_rate, to_rate):
    """Band-limited: the spectrum kept up to the lower rate's half, nothing added above."""
    n = len(frames)
    m = int(n * to_rate / from_rate)
    spectrum = np.fft.rfft(frames, axis=0)
    out = np.zeros((m // 2 + 1, frames.shape[1]), dtype=complex)
    keep = min(len(spectrum), len(out))
    out[:keep] = spectrum[:keep]
    return np.fft.irfft(out, m, axis=0) * (m / n)


def best_lag(recorded, reference):
    """Where recorded starts inside reference, by cross-correlation."""
    n = 1 << int(np.ceil(np.log2(len(reference) + len(recorded))))
    spectrum = np.fft.rfft(reference, n) * np.conj(np.fft.rfft(recorded, n))
    scores = np.fft.irfft(spectrum, n)[: len(reference) - len(recorded) + 1]
    return int(np.argmax(scores))


def compare(frames, rate, wav_path):
    reference, wav_rate = read_wav(wav_path)
    reference = resample(reference, wav_rate, rate).sum(axis=1)
    start, end = music_span(frames)
    recorded = frames[start:end].sum(axis=1)
    window = int(WINDOW_SECONDS * rate)
    search = int(DRIFT_SEARCH_SECONDS * rate)
    head = recorded[: 5 * window]
    offset = best_lag(head, reference)
    correlations, lags = [], []
    for at in range(0, len(recorded) - window + 1, window):
        piece = recorded[at : at + window]
        lo = max(0, offset + at - search)
        around = reference[lo : offset + at + window + search]
        if len(around) < window:
            break
        lags.append(lo + best_lag(piece, around) - at)
        matched = reference[offset + at : offset + at + window]
        correlations.append(float(np.corrcoef(piece, matched)[0, 1]) if piece.std() and matched.std() else 1.0)
    drift_ms = 1000.0 * (lags[-1] - lags[0]) / rate
    print(f"{len(correlations)} windows of 1 s: lowest correlation {min(correlations):.4f}, "
          f"windows below 0.99: {sum(c < 0.99 for c in correlations)}, drift {drift_ms:+.1f} ms")


def main():
    what, raw, rate = sys.argv[1], sys.argv[2], int(sys.argv[3])
    frames = read_raw(raw)
    if what == "silences":
        count, ms = silences(frames, rate)
        print(f"{count} ({ms:.0f} ms)")
    else:
        compare(frames, rate, sys.argv[4])


if __name__ == "__main__":
    main()
