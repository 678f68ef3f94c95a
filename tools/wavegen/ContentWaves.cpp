/*
 * Synthesises short sounds from formulas and writes them as mono 16-bit WAV files. ContentWaves
 * pairs each name with a length, a shape function and a seed; Render samples the shape over that
 * length, and WriteContentWaves wraps the samples with BuildWaveFile and saves them. Some shapes
 * have their length built into the formula, so they must change together with the table in
 * ContentWaves.
 */
#include "tools/wavegen/ContentWaves.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kPi = 3.14159265358979323846;

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFFu);
  Put16(out, v >> 16);
}

void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<std::uint8_t>(tag[i]));
  }
}

// A fixed linear congruential generator: noise that is the same on every run.
struct Noise {
  std::uint32_t state;
  // The state wraps modulo 2^32. The upper 24 bits are used because the low bits of such a
  // generator repeat quickly, and they map to -1 up to just below 1.
  double Next() {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / double(1u << 24) * 2.0 - 1.0;
  }
};

std::vector<std::int16_t> Render(double seconds, double (*shape)(double t, Noise& noise),
                                 std::uint32_t seed) {
  const int count = int(seconds * kContentWaveRate);
  std::vector<std::int16_t> samples(std::size_t(count), 0);
  Noise noise{seed};
  for (int i = 0; i < count; ++i) {
    const double t = double(i) / kContentWaveRate;
    // A 5 ms fade at both ends keeps the edges free of clicks.
    const double edge = std::fmin(1.0, std::fmin(t, seconds - t) / 0.005);
    // Shapes may overshoot, as the amplitudes in Hit add up to 1.2. Clamping before scaling to
    // 30000 keeps the sample within 16 bits.
    const double v = std::fmax(-1.0, std::fmin(1.0, shape(t, noise) * edge));
    samples[std::size_t(i)] = std::int16_t(std::lround(v * 30000.0));
  }
  return samples;
}

double Blip(double t, Noise&) { return 0.6 * std::sin(2 * kPi * 1200 * t) * std::exp(-t * 40); }
double Tick(double t, Noise&) { return 0.5 * std::sin(2 * kPi * 800 * t) * std::exp(-t * 90); }
double Click(double t, Noise&) {
  // 900 Hz makes 27 whole periods in 0.03 s and 1400 Hz would make 42, so the switch falls on a
  // zero crossing without a jump.
  const double f = t < 0.03 ? 900 : 1400;
  return 0.6 * std::sin(2 * kPi * f * t) * std::exp(-t * 30);
}
double Sweep(double t, Noise&) {
  // 400 Hz rising to 900 Hz over the quarter second: phase of a linear chirp.
  const double phase = 2 * kPi * (400 * t + 1000 * t * t);
  // The envelope reaches zero at 0.25 s, the length given in ContentWaves; past that it would turn
  // negative and grow.
  return 0.5 * std::sin(phase) * (1.0 - t / 0.25);
}
double Hit(double t, Noise& noise) {
  return (0.7 * noise.Next() + 0.5 * std::sin(2 * kPi * 180 * t)) * std::exp(-t * 28);
}
double HeavyHit(double t, Noise& noise) {
  return (0.5 * noise.Next() + 0.8 * std::sin(2 * kPi * 80 * t)) * std::exp(-t * 12);
}
double Explosion(double t, Noise& noise) {
  const double rumble = 0.6 * std::sin(2 * kPi * (45 + 20 * std::exp(-t * 3)) * t);
  // The noise dies faster than the rumble: after one second their amplitudes are about 0.015 and
  // 0.05.
  return (0.8 * noise.Next() * std::exp(-t * 4) + rumble * std::exp(-t * 2.5));
}

// Loops of the city: every partial has a whole number of periods in the wave's two seconds,
// so the end meets the start.
double Hum(double t, Noise&) {
  return 0.35 * std::sin(2 * kPi * 55 * t) + 0.25 * std::sin(2 * kPi * 110 * t) +
         0.1 * std::sin(2 * kPi * 165 * t) * (0.6 + 0.4 * std::sin(2 * kPi * 0.5 * t));
}
double Wind(double t, Noise& noise) {
  return 0.25 * noise.Next() * (0.7 + 0.3 * std::sin(2 * kPi * 0.5 * t)) +
         0.1 * std::sin(2 * kPi * 220 * t) * (0.5 + 0.5 * std::sin(2 * kPi * t));
}

// The mission's announcements: a rising three-note fanfare, a wailing siren, a falling horn
// and three warning beeps.
double Fanfare(double t, Noise&) {
  const double f = t < 0.2 ? 523.25 : (t < 0.4 ? 659.25 : 783.99);
  // fmod restarts the decay every 0.2 s, so each note is struck anew; the 0.6 s length holds
  // three.
  return 0.5 * std::sin(2 * kPi * f * t) * std::exp(-std::fmod(t, 0.2) * 6);
}
double Siren(double t, Noise&) {
  // 600 Hz swinging by 200 Hz twice a second: the phase of a sine-modulated tone.
  const double phase = 2 * kPi * (600 * t - 200 / (2 * kPi * 2) * std::cos(2 * kPi * 2 * t));
  return 0.45 * std::sin(phase);
}
double Horn(double t, Noise&) {
  // The pitch is the derivative, 220 - 120 * t: 220 Hz at the start and 124 Hz at 0.8 s, where the
  // envelope ends.
  const double phase = 2 * kPi * (220 * t - 60 * t * t);
  return 0.5 * (std::sin(phase) + 0.3 * std::sin(2 * phase)) * (1.0 - t / 0.8);
}
double Beeps(double t, Noise&) {
  // The 0.75 s length holds three beeps. Each starts at a zero crossing and lasts 120 whole
  // periods, so it stops without a jump.
  return std::fmod(t, 0.25) < 0.12 ? 0.5 * std::sin(2 * kPi * 1000 * t) : 0.0;
}

}  // namespace

std::vector<std::uint8_t> BuildWaveFile(int channels, int bitsPerSample, int samplesPerSecond,
                                        const void* samples, std::size_t bytes) {
  const std::uint32_t blockAlign = std::uint32_t(channels * bitsPerSample / 8);
  const std::uint32_t pad = std::uint32_t(bytes & 1u);
  std::vector<std::uint8_t> out;
  PutTag(out, "RIFF");
  // The RIFF size counts what follows its own field: 200 data bytes give 236 in a file of 244. The
  // pad byte is counted here but not in the data chunk's size.
  Put32(out, std::uint32_t(4 + 8 + 16 + 8 + bytes + pad));
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);
  Put16(out, std::uint32_t(channels));
  Put32(out, std::uint32_t(samplesPerSecond));
  Put32(out, std::uint32_t(samplesPerSecond) * blockAlign);
  Put16(out, blockAlign);
  Put16(out, std::uint32_t(bitsPerSample));
  PutTag(out, "data");
  Put32(out, std::uint32_t(bytes));
  const auto* data = static_cast<const std::uint8_t*>(samples);
  // The bytes are copied as they lie in memory, so 16-bit samples must already be little-endian,
  // as WAV expects.
  out.insert(out.end(), data, data + bytes);
  if (pad) {
    out.push_back(0);
  }
  return out;
}

std::vector<SContentWave> ContentWaves() {
  std::vector<SContentWave> waves;
  waves.push_back({"uiHighlightButton", Render(0.06, Blip, 1)});
  waves.push_back({"uiMoveSlider", Render(0.04, Tick, 2)});
  waves.push_back({"uiClickButton", Render(0.08, Click, 3)});
  waves.push_back({"uiNewScreen", Render(0.25, Sweep, 4)});
  waves.push_back({"hit01", Render(0.15, Hit, 5)});
  waves.push_back({"hit02", Render(0.15, Hit, 6)});
  waves.push_back({"hitHeavy01", Render(0.3, HeavyHit, 7)});
  waves.push_back({"explosion01", Render(1.2, Explosion, 8)});
  waves.push_back({"explosion02", Render(1.2, Explosion, 9)});
  waves.push_back({"cityHum", Render(2.0, Hum, 10)});
  waves.push_back({"cityWind", Render(2.0, Wind, 11)});
  waves.push_back({"finishSuccessful01", Render(0.6, Fanfare, 12)});
  waves.push_back({"armyArrives01", Render(1.5, Siren, 13)});
  waves.push_back({"armyArrived01", Render(0.8, Horn, 14)});
  waves.push_back({"army20Seconds01", Render(0.75, Beeps, 15)});
  return waves;
}

bool WriteContentWaves(const std::string& folder, std::string* error) {
  for (const SContentWave& wave : ContentWaves()) {
    const std::vector<std::uint8_t> file = BuildWaveFile(
        1, 16, kContentWaveRate, wave.samples.data(), wave.samples.size() * sizeof(std::int16_t));
    const std::string path = folder + "/" + wave.name + ".wav";
    FILE* f = std::fopen(path.c_str(), "wb");
    const bool written = f != nullptr && std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // fclose runs after a short write too, so the file is not left open. Its own failure counts
    // because buffered data may only be written then.
    if (f != nullptr && std::fclose(f) != 0) {
      *error = "cannot close " + path;
      return false;
    }
    if (!written) {
      *error = "cannot write " + path;
      return false;
    }
  }
  return true;
}
